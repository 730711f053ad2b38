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
#include "platform/movie/moviewidget.h"
#include "platform/pagehost/webbrowser.h"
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
    m_screenMovie->follow(*mainForm.WebBrowser1);
    m_screenMovie->follow(*fullScreenForm.WebBrowser1);
    m_mpris = new MprisService(*this, KorvaloIdentity(), this);
    connect(m_screenMovie, &ScreenMovie::changed, this, &DesktopPlayback::refresh);
    connect(m_screenMovie, &ScreenMovie::seeked, m_mpris, &MprisService::seeked);
    refresh();
}

DesktopPlayback::~DesktopPlayback() = default;

QString DesktopPlayback::busName() const
{
    return m_mpris->busName();
}

void DesktopPlayback::refresh()
{
    MovieWidget* shown = movie();
    if (shown != m_trackMovie) {
        m_trackMovie = shown;
        m_track = shown ? ++m_tracksShown : 0;
    }
    m_inhibitor->hold(m_screenMovie->picturePlays());
    m_mpris->update();
}

MovieWidget* DesktopPlayback::movie() const
{
    return m_screenMovie->movie();
}

DesktopPlayback::Status DesktopPlayback::status() const
{
    const MovieWidget* shown = movie();
    if (!shown || !shown->message().isEmpty() || shown->player().isAtEnd())
        return Status::Stopped;
    return shown->player().isPlaying() ? Status::Playing : Status::Paused;
}

QString DesktopPlayback::trackTitle() const
{
    const MovieWidget* shown = movie();
    if (!shown)
        return {};
    if (IsUrl(shown->source()))
        return QUrl(shown->source()).fileName();
    return FileNamePart(shown->source());
}

QString DesktopPlayback::trackUrl() const
{
    const MovieWidget* shown = movie();
    if (!shown)
        return {};
    if (IsUrl(shown->source()))
        return shown->source();
    return QUrl::fromLocalFile(shown->location()).toString(QUrl::FullyEncoded);
}

double DesktopPlayback::trackLength() const
{
    const MovieWidget* shown = movie();
    return shown ? shown->duration() : 0;
}

double DesktopPlayback::position() const
{
    const MovieWidget* shown = movie();
    return shown ? shown->position() : 0;
}

double DesktopPlayback::volume() const
{
    const MovieWidget* shown = movie();
    return shown ? shown->player().volume() / 100.0 : 1;
}

bool DesktopPlayback::canPlay() const
{
    const MovieWidget* shown = movie();
    return shown && shown->message().isEmpty();
}

bool DesktopPlayback::canSeek() const
{
    return canPlay() && trackLength() > 0;
}

void DesktopPlayback::play()
{
    if (!canPlay())
        return;
    MoviePlayer& player = movie()->player();
    if (player.isAtEnd())
        player.seek(0);
    player.setPaused(false);
}

void DesktopPlayback::pause()
{
    if (canPlay())
        movie()->player().setPaused(true);
}

void DesktopPlayback::stop()
{
    if (m_fullScreenForm.isVisible())
        m_fullScreenForm.close();
    else if (m_mainForm.WebBrowser1->movie())
        m_mainForm.ResetPlayer();
}

void DesktopPlayback::seekTo(double seconds)
{
    if (canSeek())
        movie()->seek(seconds);
}

void DesktopPlayback::setVolume(double volume)
{
    if (canPlay())
        movie()->setVolume(int(std::lround(volume * 100)));
}

QString DesktopPlayback::openUri(const QString& uri)
{
    if (!IsUrl(uri))
        return QStringLiteral("%1 is not an address").arg(uri);
    if (MovieLocation(uri).isEmpty())
        return QStringLiteral("%1 addresses are not played").arg(uri.left(uri.indexOf(QLatin1String("://"))));
    // As an address opened in the Open FLV URL dialog, the folder pane left
    // where it is; after the caller has its answer.
    const auto play = [this, uri] {
        m_mainForm.chooseSource(uri);
        RunHandler([this] { m_mainForm.PlayFLV(); });
    };
    // A full-screen window goes first; the main window plays once the code
    // that showed it has gone on, so no second one opens inside it.
    if (m_fullScreenForm.isVisible()) {
        connect(&m_fullScreenForm, &TFullScreenForm::modalEnded, this, play,
                Qt::ConnectionType(Qt::QueuedConnection | Qt::SingleShotConnection));
        QMetaObject::invokeMethod(&m_fullScreenForm, &QWidget::close, Qt::QueuedConnection);
    } else {
        QMetaObject::invokeMethod(this, play, Qt::QueuedConnection);
    }
    return {};
}

void DesktopPlayback::raise()
{
    m_mainForm.setWindowState(m_mainForm.windowState() & ~Qt::WindowMinimized);
    m_mainForm.show();
    m_mainForm.raise();
    m_mainForm.activateWindow();
}

void DesktopPlayback::quit()
{
    m_mainForm.closeOnSessionEnd();
}
