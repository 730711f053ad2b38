#include "app/tmainform.h"

#include "app/keptvolume.h"

#include "app/shared/textlistfile.h"
#include "platform/base/atomicfile.h"
#include "platform/desktop/dialogs.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/base/fileexists.h"
#include "platform/desktop/handlerguard.h"
#include "platform/base/isurl.h"
#include "platform/base/pathparts.h"
#include "platform/movie/moviesource.h"
#include "playback/playerpage.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

void TMainForm::FormCreate(const QString& commandLineFile)
{
    if (QGuiApplication::primaryScreen()->size().width() < 800) {
        ShowMessage(QStringLiteral("Your Screen Resolution is too low, it must be 800x600 or larger.."));
        m_terminateRequested = true;
        return;
    }
    removeListLeftovers();
    m_keptVolume->load(AppPath + QStringLiteral("Volume.dat"));
    ResetPlayer();
    // An unreadable list file is reported, and start-up goes on without it.
    RunHandler([this] { loadFavoriteEntries(); });
    RunHandler([this] { restoreRecentFolder(); });
    RunHandler([&] { playCommandLineFile(commandLineFile); });
    qApp->installEventFilter(this);
    m_hookInstalled = true;
    centreOnScreen();
}

void TMainForm::removeListLeftovers()
{
    // A list write killed half-way leaves its new file beside the list.
    for (const QLatin1String list : {QLatin1String("Favorites.dat"), QLatin1String("Recent.dat"), QLatin1String("Url.dat")})
        RemoveLeftovers(AppPath + list);
}

void TMainForm::restoreRecentFolder()
{
    const QString recent = AppPath + QStringLiteral("Recent.dat");
    if (IsExistingFile(recent)) {
        const QStringList lines = ReadTextList(recent);
        // An empty Recent.dat counts as a missing one.
        if (!lines.isEmpty()) {
            if (IsExistingFolder(lines.first()))
                DirectoryListBox1->setDirectory(lines.first());
            return;
        }
    }
    if (IsExistingFolder(QDir::homePath()))
        DirectoryListBox1->setDirectory(QDir::homePath());
}

void TMainForm::playCommandLineFile(const QString& argument)
{
    // An address plays as one chosen in the Open FLV URL dialog: the pane
    // stays where it is. One the movie would refuse is passed over, as a
    // missing file is.
    if (IsUrl(argument)) {
        if (MovieLocation(argument).isEmpty())
            return;
        chooseSource(argument);
        PlayFLV();
        return;
    }
    if (!IsExistingFile(argument))
        return;
    // Kept whole: a relative name means another file once the pane or the
    // working folder has moved, and a favourite made of it would be lost.
    const QString source = AbsoluteFilePath(argument);
    chooseSource(source, FolderPart(source));
    DirectoryListBox1->setDirectory(FolderPart(source));
    RefreshList1->trigger();
    PlayFLV();
}

void TMainForm::FormClose()
{
    // Shut-down goes on whatever happens to the list file.
    TryWriteTextList(AppPath + QStringLiteral("Recent.dat"), {DirectoryListBox1->directory()});
    m_keptVolume->flush();
    DeletePage(AppPath + QStringLiteral("temp.html"));
    DeletePage(AppPath + QStringLiteral("reset.html"));
}

void TMainForm::closeEvent(QCloseEvent* event)
{
    m_closed = true;
    RunHandler([this] { FormClose(); });
    event->accept();
}

void TMainForm::ExitClick()
{
    close();
}

void TMainForm::closeOnSessionEnd()
{
    if (!isVisible())
        return;
    // Open modal windows go first, so their nested loops end and the handlers
    // that opened them return.
    while (QWidget* modal = QApplication::activeModalWidget()) {
        modal->close();
        if (QApplication::activeModalWidget() == modal)
            break;
    }
    ExitClick();
}
