/*
 * Answers the desktop's media controls from whichever movie ScreenMovie says is on screen, and
 * passes their commands to that movie or to the main window. Changes in the movie, the window
 * shown or the file list all arrive at refresh(), which renumbers the track if needed, updates the
 * screen saver hold and tells the MPRIS service to look again. The getters keep no copy of the
 * movie's state: they ask player() on each call and have an answer ready for null. Commands that
 * start another movie are queued through playInMainWindow(), so they run after the desktop's call
 * has returned.
 */
#include "app/desktopplayback.h"

#include "app/buildinfo.h"
#include "app/screenmovie.h"
#include "app/tmainform.h"
#include "platform/base/isurl.h"
#include "platform/base/pathparts.h"
#include "platform/desktop/handlerguard.h"
#include "platform/desktop/mprisservice.h"
#include "platform/desktop/screensaverinhibitor.h"
#include "platform/movie/moviesource.h"
#include "platform/movie/movieplayer.h"
#include "platform/pagehost/webbrowser.h"
#include "platform/widgets/filelistbox.h"
#include "playback/tfullscreenform.h"

#include <QUrl>

#include <cmath>

namespace {

MprisIdentity KorvaloIdentity()
{
    return {
        .name = QStringLiteral("korvalo"),
        .identity = QStringLiteral("Korvalo"),
        .desktopEntry = QLatin1String(KorvaloAppId),
        .uriSchemes = {"file", "http", "https", "ftp", "rtmp", "rtmps"},
        .mimeTypes = {"video/x-flv", "video/flv", "application/x-flash-video"},
    };
}

} // namespace

DesktopPlayback::DesktopPlayback(TMainForm& mainForm, TFullScreenForm& fullScreenForm)
    : m_mainForm(mainForm),
      m_fullScreenForm(fullScreenForm),
      m_screenMovie(new ScreenMovie(this)),
      m_inhibitor(new ScreenSaverInhibitor(QStringLiteral("Korvalo"), QStringLiteral("Playing a movie"), this))
{
    // The order matters: ScreenMovie prefers the browser followed last, so a visible full-screen
    // movie wins over the main window's. follow() also emits changed(), which must not reach
    // refresh() while m_mpris is unset; hence the connections come later and the constructor ends
    // with its own refresh().
    m_screenMovie->follow(*mainForm.WebBrowser1);
    m_screenMovie->follow(*fullScreenForm.WebBrowser1);
    m_mpris = new MprisService(*this, KorvaloIdentity(), this);
    connect(m_screenMovie, &ScreenMovie::changed, this, &DesktopPlayback::refresh);
    connect(m_screenMovie, &ScreenMovie::seeked, m_mpris, &MprisService::seeked);
    // Next and previous follow the file list: its names and its selection.
    FileListBox* list = mainForm.FileListBox1;
    for (auto change : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(list->model(), change, this, &DesktopPlayback::refresh);
    connect(list->model(), &QAbstractItemModel::modelReset, this, &DesktopPlayback::refresh);
    connect(list->model(), &QAbstractItemModel::layoutChanged, this, &DesktopPlayback::refresh);
    connect(list->selectionModel(), &QItemSelectionModel::selectionChanged, this, &DesktopPlayback::refresh);
    refresh();
}

DesktopPlayback::~DesktopPlayback() = default;

QString DesktopPlayback::busName() const
{
    return m_mpris->busName();
}

void DesktopPlayback::refresh()
{
    MoviePlayer* shown = player();
    // A movie coming on screen gets a fresh number even if it was shown before: main window 1,
    // full screen 2, back in the main window 3. The QPointer clears itself when its movie is
    // deleted, so a new movie at the same memory address is still seen as new.
    if (shown != m_trackMovie) {
        m_trackMovie = shown;
        m_track = shown ? ++m_tracksShown : 0;
    }
    m_inhibitor->hold(m_screenMovie->picturePlays());
    m_mpris->update();
}

MoviePlayer* DesktopPlayback::player() const
{
    return m_screenMovie->player();
}

DesktopPlayback::Status DesktopPlayback::status() const
{
    const MoviePlayer* shown = player();
    // A movie with a message or at its end counts as stopped, not paused. At the end canPlay() can
    // still be true, since play() starts again from the beginning.
    if (!shown || !shown->message().isEmpty() || shown->isAtEnd())
        return Status::Stopped;
    return shown->isPlaying() ? Status::Playing : Status::Paused;
}

QString DesktopPlayback::trackTitle() const
{
    const MoviePlayer* shown = player();
    if (!shown)
        return {};
    if (IsUrl(shown->source()))
        return QUrl(shown->source()).fileName();
    return FileNamePart(shown->source());
}

QString DesktopPlayback::trackUrl() const
{
    const MoviePlayer* shown = player();
    if (!shown)
        return {};
    if (IsUrl(shown->source()))
        return shown->source();
    return QUrl::fromLocalFile(shown->location()).toString(QUrl::FullyEncoded);
}

double DesktopPlayback::trackLength() const
{
    const MoviePlayer* shown = player();
    return shown ? shown->duration() : 0;
}

double DesktopPlayback::position() const
{
    const MoviePlayer* shown = player();
    return shown ? shown->position() : 0;
}

double DesktopPlayback::volume() const
{
    const MoviePlayer* shown = player();
    // The movie counts in percent, the control interface in fractions: 80 becomes 0.8. Full volume
    // is reported while no movie is shown.
    return shown ? shown->volume() / 100.0 : 1;
}

bool DesktopPlayback::canPlay() const
{
    const MoviePlayer* shown = player();
    return shown && shown->message().isEmpty();
}

bool DesktopPlayback::canSeek() const
{
    // A length of zero, as without a movie, gives no range to seek in.
    return canPlay() && trackLength() > 0;
}

int DesktopPlayback::listedRow() const
{
    const FileListBox& list = *m_mainForm.FileListBox1;
    const int row = list.itemIndex();
    // The selection alone is not enough: it must still be the movie chosen last. Otherwise next
    // and previous would count from an unrelated entry.
    if (row < 0 || m_mainForm.CurrentFLV.isEmpty() || list.filePath(row) != m_mainForm.CurrentFLV)
        return -1;
    return row;
}

bool DesktopPlayback::canGoNext() const
{
    const int row = listedRow();
    // Both tests are needed: with listedRow() at -1, row + 1 is 0 and would pass the second one in
    // a list that has entries.
    return row >= 0 && row + 1 < m_mainForm.FileListBox1->count();
}

bool DesktopPlayback::canGoPrevious() const
{
    return listedRow() > 0;
}

void DesktopPlayback::step(int by)
{
    const int row = listedRow();
    // There is no wrapping round: in a list of three, next from row 2 would be row 3 and does
    // nothing.
    if (row < 0 || row + by < 0 || row + by >= m_mainForm.FileListBox1->count())
        return;
    // The entry is named now: the list may be read again before it plays.
    const QString name = m_mainForm.FileListBox1->itemText(row + by);
    playInMainWindow([this, name] {
        FileListBox& list = *m_mainForm.FileListBox1;
        list.chooseItem(int(list.itemTexts().indexOf(name)));
    });
}

void DesktopPlayback::play()
{
    if (!canPlay())
        return;
    MoviePlayer* shown = player();
    // Unpausing at the end would leave nothing to play, so the movie is rewound first.
    if (shown->isAtEnd())
        shown->seek(0);
    shown->setPaused(false);
}

void DesktopPlayback::pause()
{
    if (canPlay())
        player()->setPaused(true);
}

void DesktopPlayback::stop()
{
    // In full screen, stopping means leaving it; the main window's movie is not reset in the same
    // call.
    if (m_fullScreenForm.isVisible())
        m_fullScreenForm.close();
    else if (m_mainForm.WebBrowser1->player())
        m_mainForm.ResetPlayer();
}

void DesktopPlayback::seekTo(double seconds)
{
    if (canSeek())
        player()->seek(seconds);
}

void DesktopPlayback::setVolume(double volume)
{
    // Rounded, not cut: 0.29 * 100 is slightly below 29 in floating point and would otherwise
    // become 28.
    if (canPlay())
        player()->setVolume(int(std::lround(volume * 100)));
}

QString DesktopPlayback::openUri(const QString& uri)
{
    // The text returned is the reason for refusing; an empty one means the request was queued, not
    // that the movie has started.
    if (!IsUrl(uri))
        return QStringLiteral("%1 is not an address").arg(uri);
    if (MovieLocation(uri).isEmpty())
        return QStringLiteral("%1 addresses are not played").arg(uri.left(uri.indexOf(QLatin1String("://"))));
    // As an address opened in the Open FLV URL dialog, the folder pane left
    // where it is.
    playInMainWindow([this, uri] {
        m_mainForm.chooseSource(uri);
        RunHandler([this] { m_mainForm.PlayFLV(); });
    });
    return {};
}

void DesktopPlayback::playInMainWindow(const std::function<void()>& play)
{
    // After the caller has its answer. A full-screen window goes first; the
    // main window plays once the code that showed it has gone on, so no
    // second one opens inside it.
    if (m_fullScreenForm.isVisible()) {
        // Connected before the close is queued, so the end of the window cannot be missed.
        // Single-shot, or each later full-screen window would start this movie again when it
        // ended.
        connect(&m_fullScreenForm, &TFullScreenForm::modalEnded, this, play,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QMetaObject::invokeMethod(&m_fullScreenForm, &QWidget::close, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(this, play, Qt::QueuedConnection);
    }
}

void DesktopPlayback::raise()
{
    // Clears just the minimized bit, so a maximized or full-screen state survives.
    m_mainForm.setWindowState(m_mainForm.windowState() & ~Qt::WindowMinimized);
    m_mainForm.show();
    m_mainForm.raise();
    m_mainForm.activateWindow();
}

void DesktopPlayback::quit()
{
    // Takes the session-end route because it closes open modal windows before the main one.
    m_mainForm.closeOnSessionEnd();
}
