#include "app/tmainform.h"

#include "app/textlistfile.h"
#include "platform/dialogs.h"
#include "platform/directorylistbox.h"
#include "platform/handlerguard.h"
#include "platform/apperror.h"
#include "platform/pathparts.h"
#include "playback/playerpage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

void TMainForm::FormCreate()
{
    if (QGuiApplication::primaryScreen()->size().width() < 800) {
        ShowMessage(QStringLiteral("Your Screen Resolution is too low, it must be 800x600 or larger.."));
        m_terminateRequested = true;
        return;
    }
    ResetPlayer();
    // An unreadable list file is reported, and start-up goes on without it.
    RunHandler([this] { LoadFavoriteEntries(); });
    RunHandler([this] { RestoreRecentFolder(); });
    RunHandler([this] { PlayCommandLineFile(QCoreApplication::arguments().value(1)); });
    qApp->installEventFilter(this);
    m_hookInstalled = true;
    CentreOnScreen();
}

void TMainForm::RestoreRecentFolder()
{
    const QString recent = AppPath + QStringLiteral("Recent.dat");
    if (QFileInfo(recent).isFile()) {
        const QStringList lines = ReadTextList(recent);
        // An empty Recent.dat counts as a missing one.
        if (!lines.isEmpty()) {
            if (QFileInfo(lines.first()).isDir())
                DirectoryListBox1->setDirectory(lines.first());
            return;
        }
    }
    if (QFileInfo(QDir::homePath()).isDir())
        DirectoryListBox1->setDirectory(QDir::homePath());
}

void TMainForm::PlayCommandLineFile(const QString& argument)
{
    if (argument.isEmpty() || !QFileInfo(argument).isFile())
        return;
    CurrentFLV = argument;
    DirectoryListBox1->setDirectory(FolderPart(argument));
    RefreshList1->trigger();
    PlayFLV();
}

void TMainForm::FormClose()
{
    try {
        WriteTextList(AppPath + QStringLiteral("Recent.dat"), {DirectoryListBox1->directory()});
    } catch (const AppError&) {
        // Shut-down goes on whatever happens to the list file.
    }
    DeletePage(AppPath + QStringLiteral("temp.html"));
    DeletePage(AppPath + QStringLiteral("reset.html"));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    RunHandler([this] { FormClose(); });
    event->accept();
}

void TMainForm::ExitClick()
{
    close();
}
