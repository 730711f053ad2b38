#include "app/tmainform.h"

#include "platform/desktop/dialogs.h"
#include "platform/base/fileexists.h"
#include "platform/base/programfolder.h"
#include "platform/movie/moviesource.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/playerpage.h"
#include "playback/tfullscreenform.h"

#include <QAction>
#include <QCoreApplication>
#include <QScopedValueRollback>
#include <QThread>

void TMainForm::PlayFLV()
{
    StatusBar1->setPanelText(0, QStringLiteral("Loading.."));
    StatusBar1->setPanelText(1, QString());
    // The pause readies libmpv for the movie of the page written after it, and
    // opens a local file, so its first frame is there as soon as the page is.
    MoviePlayer::prepareLibmpv(MovieLocation(CurrentFLV, m_sourceFolder));
    // A click waiting in the queue may choose another source and play it:
    // the call under way plays that newest choice, once, instead of a second
    // play running inside this one.
    if (m_playBeforePause)
        return;
    {
        const QScopedValueRollback handling(m_playBeforePause, true);
        QCoreApplication::processEvents();
    }
    QThread::msleep(500);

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
    WebBrowser1->setSourceFolder(m_sourceFolder);
    WebBrowser1->Navigate(page);
    StatusBar1->setPanelText(0, QStringLiteral("Now Playing.."));
    StatusBar1->setPanelText(1, CurrentFLV);
    RefreshList1->trigger();
}

void TMainForm::ResetPlayer()
{
    const QString page = AppPath + QStringLiteral("reset.html");
    WritePage(page, BlankPageLines());
    if (IsExistingFile(page)) {
        MainNavigateAllowed = true;
        WebBrowser1->Navigate(page);
    }
    StatusBar1->setPanelText(0, QStringLiteral("Ready.."));
    StatusBar1->setPanelText(1, QString());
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
