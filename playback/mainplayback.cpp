#include "app/tmainform.h"

#include "platform/desktop/dialogs.h"
#include "platform/base/fileexists.h"
#include "platform/base/programfolder.h"
#include "platform/movie/moviesource.h"
#include "platform/movie/movieplayer.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/playerpage.h"
#include "playback/tfullscreenform.h"

#include <QAction>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace {

// Readies libmpv, and a local file's first frame, before the movie's page.
constexpr std::chrono::milliseconds PlayPause(500);

} // namespace

void TMainForm::PlayFLV()
{
    showStatus(QStringLiteral("Loading.."), false);
    // The pause readies libmpv for the movie of the page written after it, and
    // opens a local file, so its first frame is there as soon as the page is.
    MoviePlayer::prepareLibmpv(MovieLocation(CurrentFLV, m_state.sourceFolder));
    // A play chosen while another waits out its pause takes its place: the
    // newest choice plays, a pause after it was made.
    if (m_playPause) {
        m_playPause->start();
        return;
    }
    if (!waitOutPlayPause())
        return;

    const QString page = AppPath + QStringLiteral("temp.html");
    WritePage(page, PlayerPageLines(CurrentFLV));
    if (!IsExistingFile(page)) {
        ShowMessage(QStringLiteral("Unable To Load FLV File.."));
        // Every movie would fail alike while Korvalo's own folder takes no
        // file: the user is told which folder and why.
        if (const QString failure = FolderWriteFailure(AppPath); !failure.isEmpty())
            ShowErrorBox(QStringLiteral("Cannot write to folder %1: %2").arg(AppPath, failure));
        StatusBar1->setPanelText(0, QStringLiteral("Ready.."));
        return;
    }
    if (AlwaysPlayFullScreen->isChecked()) {
        ResetPlayer();
        m_fullScreenForm->showModal();
        return;
    }
    MainNavigateAllowed = true;
    WebBrowser1->Navigate(page);
    showStatus(QStringLiteral("Now Playing.."), true);
    RefreshList1->trigger();
}

bool TMainForm::waitOutPlayPause()
{
    // The window goes on painting and taking input meanwhile: a choice made
    // in the pause, a menu or a dialog is not held up by it.
    QEventLoop loop;
    QTimer pause;
    pause.setSingleShot(true);
    pause.setInterval(PlayPause);
    connect(&pause, &QTimer::timeout, &loop, &QEventLoop::quit);
    m_playPause = &pause;
    m_playCalledOff = false;
    pause.start();
    loop.exec();
    m_playPause = nullptr;
    return !m_playCalledOff && !m_closed;
}

void TMainForm::ResetPlayer()
{
    // Stopped or played elsewhere while a play waited: it does not come after.
    if (m_playPause)
        m_playCalledOff = true;
    const QString page = AppPath + QStringLiteral("reset.html");
    WritePage(page, BlankPageLines());
    if (IsExistingFile(page)) {
        MainNavigateAllowed = true;
        WebBrowser1->Navigate(page);
    }
    showStatus(QStringLiteral("Ready.."), false);
}

void TMainForm::showStatus(const QString& status, bool playing)
{
    StatusBar1->setPanelText(0, status);
    StatusBar1->setPanelText(1, playing ? CurrentFLV : QString());
    m_state.playing = playing;
}

void TMainForm::WebBrowser1BeforeNavigate2(const QString& /*url*/, bool& cancel)
{
    cancel = !MainNavigateAllowed;
}

void TMainForm::WebBrowser1DocumentComplete(const QString& /*url*/)
{
    MainNavigateAllowed = false;
    DeletePage(AppPath + QStringLiteral("temp.html"));
    DeletePage(AppPath + QStringLiteral("reset.html"));
}
