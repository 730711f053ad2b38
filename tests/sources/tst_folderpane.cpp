/*
 * Drives the main window's file list, folder list, open dialog and drag and drop through simulated
 * input, then checks the selection, the source to play, the status panels and the recorded dialog
 * boxes. Tests with a _data slot run once per row of its table. init() starts the program and
 * makes a fresh temporary tree before each run, and cleanup() takes both down, so no test sees
 * another's files. A typical test builds files, points the pane at them with showFolder(),
 * attaches signal spies after that so the setup is not counted, performs one user action and
 * compares the outcome.
 */
#include "app/tmainform.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/filelistbox.h"
#include "platform/base/filenamecodec.h"
#include "platform/movie/moviewidget.h"
#include "platform/base/pathparts.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"
#include "support/unprivileged.h"

#include <QAction>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Asks the system for the encoded bytes of the path, so a name that is not valid UTF-8 is looked
// up exactly as it lies on disk. Links are followed. A folder, or a path stat() cannot reach,
// gives false.
bool FileExistsByBytes(const QString& path)
{
    struct stat info {};
    return ::stat(EncodeFileName(path).constData(), &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

// The folder pane's handlers, the open dialog and dropped files, on a real
// main window over a temporary folder tree.
class TestFolderPane : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void refreshSelectsPlayingName_data();
    void refreshSelectsPlayingName();
    void refreshOfRemovedFolderKeepsList();

    void rightPress_data();
    void rightPress();
    void keyboardOpensPopupAtSelectedEntry_data();
    void keyboardOpensPopupAtSelectedEntry();
    void clickAndArrowKeysPlayEachFileReached();
    void oddNamesReachPlayExactly();
    void fileThatIsNoVideoStillPlays();

    void singleClickEntersFolder_data();
    void singleClickEntersFolder();
    void bigFolderEnteredWhilePlayingIsReadOnce();
    void folderThatCannotBeEntered_data();
    void folderThatCannotBeEntered();

    void drop_data();
    void drop();
    void dropIntoMissingFolderStopsBeforePlaying();
    void dropOfOddNameKeepsItsBytes();

    void openDialogAcceptsTypedNewName();
    void openDialogCancelChangesNothing();
    void openInFolderShownStillRereadsAndRunsChange();
    void openDialogTypedOrPastedAndReturn_data();
    void openDialogTypedOrPastedAndReturn();

private:
    // Usable between init() and cleanup() only, as m_tree is null outside them. The argument must
    // be relative: QTemporaryDir::filePath() returns an empty string for an absolute one.
    QString path(const QString& relative) const { return m_tree->filePath(relative); }
    // Makes missing parents too, and succeeds when the folder exists already, so tests may ask for
    // overlapping paths. A failed QVERIFY here marks the test as failed but returns from this
    // helper alone.
    void makeFolder(const QString& relative) const { QVERIFY(QDir().mkpath(path(relative))); }
    void makeFile(const QString& relative, const QByteArray& content = "x") const;
    // A file whose name need not be UTF-8; removed again in cleanup(), which
    // QTemporaryDir could not do.
    void makeFileByBytes(const QByteArray& fullPath);
    // Panel 0 holds the state text, such as "Now Playing..", and panel 1 the path of what was
    // opened.
    QString status(int panel) const { return m_form->StatusBar1->panelText(panel); }
    // The pane's folder as the handlers would set it, without DirectoryListBox1Change effects.
    void showFolder(const QString& relative) { m_form->DirectoryListBox1->setDirectory(path(relative)); }
    void pretendPlaying(const QString& source);
    // Drags urls onto the main window and drops them there; false when the
    // window refused the drag.
    bool dropOnForm(const QList<QUrl>& urls);
    // The point is in viewport coordinates, so clicks made with it go to list->viewport(), or are
    // mapped first when they are sent to the window.
    QPoint rowCentre(ClickListBox* list, int row) const;
    int folderRow(const QString& folder) const;
    // Runs answer on OpenDialog1 once it shows, then OpenFLVClick.
    void openWithDialog(const std::function<void(QFileDialog*)>& answer);
    // Korvalo's windows on screen besides the main window, popups included.
    QStringList otherShownWindows() const;

    // The folders and files the pane shows, apart from the program's folder.
    std::unique_ptr<QTemporaryDir> m_tree;
    // Full paths as raw bytes, one for each file makeFileByBytes() created in the current test.
    QList<QByteArray> m_rawFiles;
};

// The window has to be exposed before a test starts, because the tests click into it, give it
// focus and read where its popup menu lands.
void TestFolderPane::init()
{
    // The tree is made only after the program has started. If either step fails, the function
    // leaves before m_form is used.
    if (!startProgram() || !MakeTemporaryFolder(m_tree))
        return;
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestFolderPane::cleanup()
{
    // The order inside matters: the raw-named files are unlinked by their bytes first, so that
    // resetting m_tree afterwards finds just names it can delete. The list is emptied as well,
    // since the same test object serves the next test.
    finishProgram([this] {
        for (const QByteArray& file : std::as_const(m_rawFiles))
            ::unlink(file.constData());
        m_rawFiles.clear();
        m_tree.reset();
    });
}

// The parent folder must exist, as QFile does not create it. An existing file is overwritten. The
// data is flushed when the QFile goes out of scope, so the file is complete once this returns.
void TestFolderPane::makeFile(const QString& relative, const QByteArray& content) const
{
    QFile file(path(relative));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

void TestFolderPane::makeFileByBytes(const QByteArray& fullPath)
{
    // The POSIX call takes the name as bytes. Going through QFile would need a QString first, and
    // a byte such as 0xff need not survive that conversion.
    const int fd = ::open(fullPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    QVERIFY(fd >= 0);
    ::close(fd);
    // Noted only once the file exists, so cleanup() has nothing to unlink for a creation that
    // failed.
    m_rawFiles.append(fullPath);
}

// Puts the form into the playing state without a click or an open, so source need not exist on
// disk. Tests use it to see what a folder change does while something plays.
void TestFolderPane::pretendPlaying(const QString& source)
{
    m_form->CurrentFLV = source;
    m_form->showStatus(QStringLiteral("Now Playing.."), true);
}

// Sends the two events straight to the form, with no real pointer involved. Both refer to the same
// local mime data, which therefore has to outlive the second sendEvent().
bool TestFolderPane::dropOnForm(const QList<QUrl>& urls)
{
    QMimeData mime;
    mime.setUrls(urls);
    QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    // Starts out refused, so that isAccepted() below reports the form's own decision and not a
    // default.
    enter.ignore();
    QCoreApplication::sendEvent(m_form.get(), &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(m_form.get(), &drop);
    return true;
}

QPoint TestFolderPane::rowCentre(ClickListBox* list, int row) const
{
    return list->entryRect(row).center();
}

// Compares full folder paths, not the labels on screen. Gives -1 when the folder has no row, which
// callers check before clicking where a missing row would otherwise be hard to tell from a failed
// click.
int TestFolderPane::folderRow(const QString& folder) const
{
    for (int row = 0; row < m_form->DirectoryListBox1->count(); ++row) {
        if (m_form->DirectoryListBox1->itemFolder(row) == folder)
            return row;
    }
    return -1;
}

void TestFolderPane::openWithDialog(const std::function<void(QFileDialog*)>& answer)
{
    QFileDialog* dialog = m_form->OpenDialog1;
    // Must be in place before the action is triggered, since the dialog is answered while
    // trigger() is still running. The answer runs inside that call, so it may capture the test's
    // locals by reference, and the results can be compared once this function returns.
    ModalHelper answered(dialog, [&] { answer(dialog); });
    m_form->OpenFLV->trigger();
    QVERIFY2(answered.failure().isEmpty(), qPrintable(answered.failure()));
}

// Each entry is a line for a failure message: class name, object name and the parent's object
// name, or "none". Hidden windows are skipped because Qt lists top-level widgets whether or not
// they are on screen.
QStringList TestFolderPane::otherShownWindows() const
{
    QStringList shown;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window != m_form.get())
            shown << QString::fromLatin1(window->metaObject()->className()) + " " + window->objectName() + " of "
                    + (window->parent() ? window->parent()->objectName() : QStringLiteral("none"));
    }
    return shown;
}

// An empty "selected" means that no entry is selected after the refresh. "playing" is handed to
// showStatus() as its second argument.
void TestFolderPane::refreshSelectsPlayingName_data()
{
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("source");
    QTest::addColumn<bool>("playing");
    QTest::addColumn<QString>("selected");

    const QStringList clips{"a.flv", "clip.flv", "z.flv"};
    // "@" stands for the other folder, where the playing file lies.
    QTest::newRow("same name in another folder") << clips << "@/clip.flv" << true << "clip.flv";
    // "!" stands for the folder the pane shows.
    QTest::newRow("same name in the folder shown") << clips << "!/clip.flv" << true << "clip.flv";
    // Matching is case-sensitive: "clip.flv" does not pick "Clip.flv".
    QTest::newRow("other letter case") << QStringList{"a.flv", "Clip.flv"} << "@/clip.flv" << true << "";
    // Names are compared untrimmed, so the one trailing blank is enough to prevent a match.
    QTest::newRow("trailing blank differs") << clips << "@/clip.flv " << true << "";
    // An address is not matched by its last part, although that part equals an entry in the list.
    QTest::newRow("url with the same name") << clips << "http://127.0.0.1:9/clip.flv" << true << "";
    QTest::newRow("status panel empty") << clips << "@/clip.flv" << false << "";
    QTest::newRow("nothing chosen") << clips << "" << true << "";
}

void TestFolderPane::refreshSelectsPlayingName()
{
    QFETCH(QStringList, shown);
    QFETCH(QString, source);
    QFETCH(bool, playing);
    QFETCH(QString, selected);

    makeFolder("shown");
    makeFolder("other");
    for (const QString& name : shown)
        makeFile("shown/" + name);
    showFolder("shown");
    // Starts with an entry selected, so an expected empty selection proves that the refresh
    // cleared it.
    m_form->FileListBox1->setItemIndex(0);
    // A file added since the list was read shows after the refresh.
    makeFile("shown/late.flv");

    // "@/clip.flv" becomes the path of clip.flv in "other". That file is never created there, so a
    // match rests on the name alone.
    m_form->CurrentFLV = QString(source).replace("@", path("other")).replace("!", path("shown"));
    m_form->showStatus(QString(), playing);
    // Read back after showStatus() and compared after the refresh, which must leave the panel as
    // it found it.
    const QString shownStatus = status(0);
    m_form->RefreshList1->trigger();

    QVERIFY(m_form->FileListBox1->itemTexts().contains("late.flv"));
    const int index = m_form->FileListBox1->itemIndex();
    // With no selection the index is -1, which is turned into an empty string here instead of
    // being passed to itemText().
    QCOMPARE(index >= 0 ? m_form->FileListBox1->itemText(index) : QString(), selected);
    QCOMPARE(status(0), shownStatus);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::refreshOfRemovedFolderKeepsList()
{
    makeFolder("gone");
    makeFile("gone/a.flv");
    makeFile("gone/b.flv");
    showFolder("gone");
    // The second entry is chosen because index 1 can be told apart both from a reset to the first
    // row and from no selection.
    m_form->FileListBox1->setItemIndex(1);
    QVERIFY(QDir(path("gone")).removeRecursively());

    m_form->RefreshList1->trigger();

    // Comparing the whole list also proves that the error is reported once and not repeated by a
    // second read.
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot open folder %1: No such file or directory.").arg(path("gone"))});
    QCOMPARE(m_form->FileListBox1->itemTexts(), QStringList({"a.flv", "b.flv"}));
    QCOMPARE(m_form->FileListBox1->itemIndex(), 1);
}

void TestFolderPane::rightPress_data()
{
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("popup");

    QTest::newRow("right press on an entry") << Qt::RightButton << 1 << 1 << true;
    // The folder holds two files, so with 16-pixel rows the entries end at y = 32, while row 5 is
    // pressed at 5 * 16 + 8 = 88. A press on the empty area clears the selection and still opens
    // the menu.
    QTest::newRow("right press below the last entry") << Qt::RightButton << 5 << -1 << true;
    // The test selects entry 0 beforehand, so 0 here means that the press changed nothing.
    QTest::newRow("middle press on an entry") << Qt::MiddleButton << 1 << 0 << false;
}

void TestFolderPane::rightPress()
{
    QFETCH(Qt::MouseButton, button);
    QFETCH(int, row);
    QFETCH(int, selected);
    QFETCH(bool, popup);

    makeFolder("shown");
    makeFile("shown/a.flv");
    makeFile("shown/b.flv");
    showFolder("shown");
    FileListBox* list = m_form->FileListBox1;
    list->setItemIndex(0);
    // The opposite of what the press should leave, so a popup that never
    // updates the entry is caught.
    const bool enabledBefore = selected < 0;
    m_form->AddToFavorites2->setEnabled(enabledBefore);

    QStringList seenAtPopup;
    // Captures the state at the moment the menu is about to show; checking afterwards could not
    // tell whether the update came too late. A press on row 1 records "1" and "1", a press on the
    // empty area "-1" and "0".
    connect(m_form->PopupMenu1, &QMenu::aboutToShow, this, [&] {
        seenAtPopup << QString::number(list->itemIndex()) << QString::number(m_form->AddToFavorites2->isEnabled());
    });
    const QPoint at(list->viewport()->width() / 2, row * 16 + 8);
    // The release is sent at the end of the test, so the checks in between prove that the press
    // alone selects and opens the menu.
    QTest::mousePress(list->viewport(), button, {}, at);

    QCOMPARE(list->itemIndex(), selected);
    // Selecting with the right or middle button must not start playing.
    QCOMPARE(m_form->CurrentFLV, QString());
    QCOMPARE(status(0), QString());
    QCOMPARE(m_form->PopupMenu1->isVisible(), popup);
    if (popup) {
        // The menu opened with the new selection and the entry already set,
        // at the pointer.
        QCOMPARE(seenAtPopup, QStringList({QString::number(selected), QString::number(selected >= 0)}));
        QCOMPARE(m_form->AddToFavorites2->isEnabled(), selected >= 0);
        QCOMPARE(m_form->PopupMenu1->pos(), list->viewport()->mapToGlobal(at));
        QVERIFY(m_form->RefreshList1->isEnabled());
        m_form->PopupMenu1->close();
    } else {
        QCOMPARE(m_form->AddToFavorites2->isEnabled(), enabledBefore);
    }
    QTest::mouseRelease(list->viewport(), button, {}, at);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::keyboardOpensPopupAtSelectedEntry_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("popup");

    QTest::newRow("Menu key on an entry") << int(Qt::Key_Menu) << Qt::KeyboardModifiers() << 2 << true;
    QTest::newRow("Menu key, nothing selected") << int(Qt::Key_Menu) << Qt::KeyboardModifiers() << -1 << true;
    QTest::newRow("Shift+F10 on an entry") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier) << 1 << true;
    QTest::newRow("F10 alone") << int(Qt::Key_F10) << Qt::KeyboardModifiers() << 1 << false;
    // Further modifiers count: Shift+F10 opens the menu, but with Ctrl added it does not.
    QTest::newRow("Ctrl+Shift+F10") << int(Qt::Key_F10) << Qt::KeyboardModifiers(Qt::ShiftModifier | Qt::ControlModifier) << 1 << false;
}

void TestFolderPane::keyboardOpensPopupAtSelectedEntry()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(int, selected);
    QFETCH(bool, popup);

    makeFolder("shown");
    for (const char* name : {"a.flv", "b.flv", "c.flv"})
        makeFile(QStringLiteral("shown/") + name);
    showFolder("shown");
    FileListBox* list = m_form->FileListBox1;
    // An index of -1 leaves the list without a selection.
    list->setItemIndex(selected);
    list->setFocus();
    // Set to the opposite of what an opened menu should show, so the later check fails if the
    // entry is not updated.
    m_form->AddToFavorites2->setEnabled(selected < 0);
    QTest::keyClick(list, Qt::Key(key), modifiers);

    QCOMPARE(m_form->PopupMenu1->isVisible(), popup);
    // The keys neither move the selection nor play.
    QCOMPARE(list->itemIndex(), selected);
    QCOMPARE(m_form->CurrentFLV, QString());
    if (!popup)
        return;
    QCOMPARE(m_form->AddToFavorites2->isEnabled(), selected >= 0);
    // Beside the selected entry, or at the list's top-left corner without one.
    const QRect entry = selected >= 0 ? list->entryRect(selected) : QRect(0, 0, 1, 1);
    const QRect shownAt(list->viewport()->mapToGlobal(entry.topLeft()), entry.size());
    const QPoint menuAt = m_form->PopupMenu1->geometry().topLeft();
    // QRect::bottom() and right() are the last pixels inside, so adding 1 admits a menu that
    // starts just past the entry. An entry at y = 32 with height 16 has bottom 47, and a menu top
    // from 32 to 48 passes.
    QVERIFY2(menuAt.y() >= shownAt.top() && menuAt.y() <= shownAt.bottom() + 1
                 && menuAt.x() >= shownAt.left() && menuAt.x() <= shownAt.right() + 1,
             qPrintable(QStringLiteral("menu at %1,%2; entry at %3,%4 %5x%6")
                            .arg(menuAt.x()).arg(menuAt.y()).arg(shownAt.x()).arg(shownAt.y())
                            .arg(shownAt.width()).arg(shownAt.height())));
    m_form->PopupMenu1->close();
}

void TestFolderPane::clickAndArrowKeysPlayEachFileReached()
{
    makeFolder("shown");
    for (const char* name : {"a.flv", "b.flv", "c.flv"})
        makeFile(QStringLiteral("shown/") + name);
    showFolder("shown");
    FileListBox* list = m_form->FileListBox1;
    list->setFocus();

    QStringList played;
    // Each play brings a refresh, so this records one name per play. A file played twice for a
    // single click or key would appear twice in the list and fail the comparison below.
    connect(m_form->RefreshList1, &QAction::triggered, this, [&] {
        if (m_form->somethingPlaying())
            played << FileNamePart(m_form->CurrentFLV);
    });
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));
    QCOMPARE(m_form->CurrentFLV, path("shown/a.flv"));
    QCOMPARE(status(1), path("shown/a.flv"));
    QCOMPARE(list->itemIndex(), 0);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(m_form->CurrentFLV, path("shown/b.flv"));
    QCOMPARE(list->itemIndex(), 1);
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(m_form->CurrentFLV, path("shown/c.flv"));
    QCOMPARE(list->itemIndex(), 2);
    QCOMPARE(status(0), QStringLiteral("Now Playing.."));
    QCOMPARE(played, QStringList({"a.flv", "b.flv", "c.flv"}));
    // The pane stayed where it was.
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("shown"));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::oddNamesReachPlayExactly()
{
    makeFolder("shown");
    // The bytes 0xff and 0xfe never occur in valid UTF-8, and the line break must also pass
    // through the list unchanged.
    const QByteArray rawName("bad\xff\xfe name\nline.flv");
    makeFileByBytes(QFile::encodeName(path("shown")) + "/" + rawName);
    makeFile("shown/a.flv");
    showFolder("shown");
    FileListBox* list = m_form->FileListBox1;
    // The list holds decoded names, so the raw name is decoded the same way to find its row.
    const int row = list->itemTexts().indexOf(DecodeFileName(rawName));
    QVERIFY(row >= 0);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, row));

    // Compared as bytes: the name went from disk to text through the list and has to encode back
    // to exactly what was created.
    QCOMPARE(EncodeFileName(m_form->CurrentFLV), QFile::encodeName(path("shown")) + "/" + rawName);
    QVERIFY(FileExistsByBytes(m_form->CurrentFLV));
    QCOMPARE(status(1), m_form->CurrentFLV);
    QVERIFY(m_form->WebBrowser1->movie());
    QCOMPARE(m_form->WebBrowser1->movie()->source(), m_form->CurrentFLV);
    // The refresh after playing finds the odd name again.
    QCOMPARE(list->itemIndex(), row);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::fileThatIsNoVideoStillPlays()
{
    makeFolder("shown");
    makeFile("shown/notes.flv", "these are notes, not a movie\n");
    showFolder("shown");
    FileListBox* list = m_form->FileListBox1;

    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 0));

    QCOMPARE(status(0), QStringLiteral("Now Playing.."));
    QCOMPARE(status(1), path("shown/notes.flv"));
    QVERIFY(m_form->WebBrowser1->movie());
    // The movie reports its message some time after the click, so the test waits up to 10 seconds
    // for it. The problem is told there and not in a dialog box, as the last check confirms.
    QTRY_VERIFY_WITH_TIMEOUT(!m_form->WebBrowser1->movie()->message().isEmpty(), 10000);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::singleClickEntersFolder_data()
{
    QTest::addColumn<bool>("playing");
    QTest::newRow("nothing playing") << false;
    QTest::newRow("something playing") << true;
}

// Entering a folder brings a refresh only while something plays. The refresh then selects
// "clip.flv" at index 0 because the playing file has that name, though it belongs to another
// folder. With nothing playing the list is filled and no entry is selected.
void TestFolderPane::singleClickEntersFolder()
{
    QFETCH(bool, playing);
    makeFolder("shown/sub");
    makeFile("shown/sub/clip.flv");
    makeFile("shown/sub/other.flv");
    showFolder("shown");
    if (playing)
        pretendPlaying(path("elsewhere/clip.flv"));
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    DirectoryListBox* folders = m_form->DirectoryListBox1;
    // The row is looked up because the list also holds a row for the folder shown itself.
    const int row = folderRow(path("shown/sub"));
    QVERIFY(row >= 0);

    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, rowCentre(folders, row));

    QCOMPARE(folders->directory(), path("shown/sub"));
    QCOMPARE(m_form->FileListBox1->itemTexts(), QStringList({"clip.flv", "other.flv"}));
    QCOMPARE(refreshed.count(), playing ? 1 : 0);
    const int selected = m_form->FileListBox1->itemIndex();
    QCOMPARE(selected, playing ? 0 : -1);
    QCOMPARE(m_form->CurrentFLV, playing ? path("elsewhere/clip.flv") : QString());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::bigFolderEnteredWhilePlayingIsReadOnce()
{
    makeFolder("shown/big");
    // Ten entries more than ReadAtOnceEntries, so the list goes through its reading state instead
    // of being filled at once.
    const int files = int(BackgroundListing::ReadAtOnceEntries) + 10;
    // Padding to five digits makes name order equal number order. i = 4000 gives "clip 04000.flv",
    // the name pretended to be playing below, so the folder needs more than 4000 files for the
    // test to find it.
    for (int i = 0; i < files; ++i)
        makeFile(QStringLiteral("shown/big/clip %1.flv").arg(i, 5, 10, QLatin1Char('0')), {});
    showFolder("shown");
    pretendPlaying(path("elsewhere/clip 04000.flv"));
    FileListBox* list = m_form->FileListBox1;
    // The spies are attached once "shown" has been listed, so the counts cover the click alone.
    QSignalSpy started(list, &FileListBox::readingStarted);
    QSignalSpy landed(list, &FileListBox::namesLanded);
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    DirectoryListBox* folders = m_form->DirectoryListBox1;

    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, rowCentre(folders, folderRow(path("shown/big"))));

    // The move reads the folder, and the refresh it brings lets that read stand.
    QCOMPARE(folders->directory(), path("shown/big"));
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(started.count(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!list->isReading(), 20000);
    QCOMPARE(landed.count(), 1);
    QCOMPARE(list->count(), files);
    QCOMPARE(list->selectedFilePath(), path("shown/big/clip 04000.flv"));
    // The selected entry lies thousands of rows down, so it is inside the viewport only if the
    // list scrolled to it.
    QVERIFY(list->viewport()->rect().contains(list->entryRect(list->itemIndex())));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::folderThatCannotBeEntered_data()
{
    QTest::addColumn<bool>("removed");
    QTest::addColumn<QString>("reason");
    QTest::newRow("removed since listed") << true << "No such file or directory";
    // The reasons are the system's English error texts, as they appear at the end of the message.
    QTest::newRow("no read permission") << false << "Permission denied";
}

void TestFolderPane::folderThatCannotBeEntered()
{
    QFETCH(bool, removed);
    QFETCH(QString, reason);
    // QTemporaryDir makes its folder for the owner alone. Opening it to others lets the click made
    // under EffectivelyUnprivileged still reach the folders inside, so that the refusal comes from
    // "sub" and not from the tree's top.
    QCOMPARE(::chmod(QFile::encodeName(m_tree->path()).constData(), 0755), 0);
    makeFolder("shown/sub");
    makeFile("shown/a.flv");
    showFolder("shown");
    const QString sub = path("shown/sub");
    if (removed)
        QVERIFY(QDir(sub).removeRecursively());
    else
        QCOMPARE(::chmod(QFile::encodeName(sub).constData(), 0311), 0);
    // Mode 0311 set above leaves the owner write and search rights but no read right, so the
    // folder exists and can be passed through, yet not listed.
    DirectoryListBox* folders = m_form->DirectoryListBox1;
    const int row = folderRow(sub);
    QVERIFY(row >= 0);

    {
        // Root is not held back by permission bits, so the click runs with reduced rights. The
        // block ends right after it because the chmod() that follows needs the owner's or root's
        // rights.
        EffectivelyUnprivileged unprivileged;
        QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, rowCentre(folders, row));
    }
    // Done before the comparisons, since a failing one returns at once and would leave the folder
    // unreadable for the removal of the tree.
    if (!removed)
        ::chmod(QFile::encodeName(sub).constData(), 0755);

    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot open folder %1: %2.").arg(sub, reason)});
    QCOMPARE(folders->directory(), path("shown"));
    QCOMPARE(m_form->FileListBox1->itemTexts(), QStringList{"a.flv"});
    // The folder shown is the one highlighted, not the one refused.
    QCOMPARE(folders->itemIndex(), folderRow(path("shown")));
}

void TestFolderPane::drop_data()
{
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<int>("played");

    // Names are made as files under media/ and dropped as file URLs; "http"
    // entries are dropped as they are. played: the index of the entry that
    // plays, -1 for none.
    QTest::newRow("upper-case extension") << QStringList{"MOVIE.FLV"} << 0;
    QTest::newRow("mixed case, first of three") << QStringList{"a.Flv", "b.txt", "c.flv"} << 0;
    QTest::newRow("blank in the name") << QStringList{"my movie.flv"} << 0;
    // Only the last extension counts, which is "txt" here.
    QTest::newRow("extension after flv") << QStringList{"movie.flv.txt"} << -1;
    QTest::newRow("no extension") << QStringList{"movie"} << -1;
    QTest::newRow("dot in the folder only") << QStringList{"x.flv/movie"} << -1;
    // The first entry alone decides. b.flv is not tried after a.txt, although it could play.
    QTest::newRow("three, the first not FLV") << QStringList{"a.txt", "b.flv", "c.flv"} << -1;
    // An address in first place stops the drop as well, even with a playable file behind it.
    QTest::newRow("first one an address") << QStringList{"http://127.0.0.1:9/a.flv", "b.flv"} << -1;
}

void TestFolderPane::drop()
{
    QFETCH(QStringList, dropped);
    QFETCH(int, played);

    makeFolder("shown");
    showFolder("shown");
    QList<QUrl> urls;
    QStringList paths;
    for (const QString& entry : dropped) {
        if (entry.startsWith("http")) {
            urls << QUrl(entry);
            paths << entry;
            continue;
        }
        // Takes the folder part of the entry, so "x.flv/movie" first gets a folder media/x.flv and
        // then the file movie in it.
        makeFolder(QFileInfo("media/" + entry).path());
        makeFile("media/" + entry);
        urls << QUrl::fromLocalFile(path("media/" + entry));
        // Kept in step with urls, so that "played" can index the path expected to play.
        paths << path("media/" + entry);
    }
    QSignalSpy changed(m_form->DirectoryListBox1, &DirectoryListBox::directoryChanged);

    // The form accepts the drag in every row, including those that play nothing; that choice is
    // made at the drop.
    QVERIFY(dropOnForm(urls));

    if (played >= 0) {
        const QString source = paths.at(played);
        QCOMPARE(m_form->CurrentFLV, source);
        QCOMPARE(m_form->DirectoryListBox1->directory(), QFileInfo(source).path());
        QCOMPARE(changed.count(), 1);
        QCOMPARE(status(0), QStringLiteral("Now Playing.."));
        QCOMPARE(status(1), source);
        // The refresh after playing has selected the dropped file in its own folder.
        QCOMPARE(m_form->FileListBox1->itemText(m_form->FileListBox1->itemIndex()), QFileInfo(source).fileName());
    } else {
        QCOMPARE(m_form->CurrentFLV, QString());
        QCOMPARE(m_form->DirectoryListBox1->directory(), path("shown"));
        QCOMPARE(changed.count(), 0);
        QCOMPARE(status(0), QString());
    }
    QVERIFY(m_dialogs->boxes().isEmpty());
}

// The results show the order of the handler's steps: the source is already set when the folder
// change fails, and the status is not yet written. The pane keeps the folder it had.
void TestFolderPane::dropIntoMissingFolderStopsBeforePlaying()
{
    makeFolder("shown");
    showFolder("shown");
    const QString source = path("gone/clip.flv");
    QVERIFY(dropOnForm({QUrl::fromLocalFile(source)}));

    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot open folder %1: No such file or directory.").arg(path("gone"))});
    QCOMPARE(m_form->CurrentFLV, source);
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("shown"));
    QCOMPARE(status(0), QString());
}

void TestFolderPane::dropOfOddNameKeepsItsBytes()
{
    makeFolder("media");
    const QByteArray rawPath = QFile::encodeName(path("media")) + "/odd\xff\nname.FLV";
    makeFileByBytes(rawPath);
    // The bytes are percent-encoded by hand, with "/" left as it is, so 0xff and the line break
    // travel as %FF and %0A. Building the URL from a QString would first need the name as text.
    QVERIFY(dropOnForm({QUrl::fromEncoded("file://" + rawPath.toPercentEncoding("/"))}));

    QCOMPARE(EncodeFileName(m_form->CurrentFLV), rawPath);
    QVERIFY(FileExistsByBytes(m_form->CurrentFLV));
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("media"));
    QCOMPARE(status(1), m_form->CurrentFLV);
    QCOMPARE(m_form->FileListBox1->itemIndex(), 0);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

// The typed file does not exist, and the dialog passes its path on all the same. The form moves to
// the folder, marks the path as playing and does not create the file.
void TestFolderPane::openDialogAcceptsTypedNewName()
{
    makeFolder("shown");
    makeFolder("other");
    makeFile("other/there.flv");
    showFolder("shown");
    const QString typed = path("other/typed.flv");

    QString startFolder;
    openWithDialog([&](QFileDialog* dialog) {
        startFolder = dialog->directory().absolutePath();
        // "fileNameEdit" is the object name of the name box in Qt's own dialog. A native dialog
        // has no such child widget.
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        edit->setText(typed);
        QTest::keyClick(edit, Qt::Key_Return);
    });

    QCOMPARE(startFolder, path("shown"));
    QCOMPARE(m_form->CurrentFLV, typed);
    QVERIFY(!QFile::exists(typed));
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("other"));
    QCOMPARE(m_form->FileListBox1->itemTexts(), QStringList{"there.flv"});
    QCOMPARE(status(0), QStringLiteral("Now Playing.."));
    QCOMPARE(status(1), typed);
    QVERIFY(m_dialogs->boxes().isEmpty());

    // The next time, the dialog offers the path chosen last; cancelling it
    // changes nothing.
    showFolder("shown");
    QString offeredFolder;
    QString offeredName;
    openWithDialog([&](QFileDialog* dialog) {
        offeredFolder = dialog->directory().absolutePath();
        offeredName = dialog->findChild<QLineEdit*>("fileNameEdit")->text();
        dialog->reject();
    });
    QCOMPARE(offeredFolder, path("other"));
    QCOMPARE(offeredName, QStringLiteral("typed.flv"));
    QCOMPARE(m_form->CurrentFLV, typed);
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("shown"));
}

void TestFolderPane::openDialogCancelChangesNothing()
{
    makeFolder("shown");
    makeFile("shown/a.flv");
    showFolder("shown");
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);

    openWithDialog([&](QFileDialog* dialog) {
        // A file is picked before cancelling, so the test covers a dialog that has a choice to
        // discard.
        dialog->selectFile(path("shown/a.flv"));
        dialog->reject();
    });

    QCOMPARE(m_form->CurrentFLV, QString());
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("shown"));
    QCOMPARE(refreshed.count(), 0);
    QCOMPARE(status(0), QString());
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::openInFolderShownStillRereadsAndRunsChange()
{
    makeFolder("shown");
    makeFile("shown/a.flv");
    showFolder("shown");
    // Created after the folder was listed, so it can appear in the pane only if the folder is read
    // again.
    makeFile("shown/late.flv");
    pretendPlaying(path("elsewhere/a.flv"));
    QSignalSpy changed(m_form->DirectoryListBox1, &DirectoryListBox::directoryChanged);
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);

    openWithDialog([&](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        edit->setText(path("shown/late.flv"));
        QTest::keyClick(edit, Qt::Key_Return);
    });

    // The folder part ends with "/", so the pane takes it as a change of
    // folder even though it shows that folder already.
    QCOMPARE(changed.count(), 1);
    // Once from the change (something was playing), once from the open, once
    // after playing.
    QCOMPARE(refreshed.count(), 3);
    QCOMPARE(m_form->DirectoryListBox1->directory(), path("shown"));
    QCOMPARE(m_form->FileListBox1->itemTexts(), QStringList({"a.flv", "late.flv"}));
    QCOMPARE(m_form->FileListBox1->itemIndex(), 1);
    QCOMPARE(m_form->CurrentFLV, path("shown/late.flv"));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestFolderPane::openDialogTypedOrPastedAndReturn_data()
{
    // What reaches the dialog's name box, as keys (the dialog's suggestions
    // showing as they come) or pasted; "@" stands for the test's folder.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("pasted");
    // Relative to the temporary tree. In "typed", "|" is not a key: it marks where the test waits
    // for the suggestions. "clip-o|ne.flv" sends "clip-o", waits for the popup, then sends
    // "ne.flv".
    QTest::addColumn<QString>("opened");

    QTest::newRow("name with suggestions") << "clip-o|ne.flv" << false << "shown/clip-one.flv";
    QTest::newRow("full path into the folder shown") << "@/shown/clip-t|wo.flv" << false << "shown/clip-two.flv";
    // Qt's dialog keeps the folder itself selected beside the file when the
    // folder is the only entry of its parent.
    QTest::newRow("full path into a folder alone in its parent") << "@/alone/v/clip-t|wo.flv" << false
                                                                   << "alone/v/clip-two.flv";
    QTest::newRow("full path into another folder") << "@/other/th|ere.flv" << false << "other/there.flv";
    QTest::newRow("full path pasted, folder shown") << "@/shown/clip-two.flv" << true << "shown/clip-two.flv";
    QTest::newRow("full path pasted, another folder") << "@/other/there.flv" << true << "other/there.flv";
}

void TestFolderPane::openDialogTypedOrPastedAndReturn()
{
    QFETCH(QString, typed);
    QFETCH(bool, pasted);
    QFETCH(QString, opened);
    makeFolder("shown");
    makeFolder("other");
    makeFolder("alone/v");
    // Every folder a test opens from holds exactly two files. The wait for the dialog's listing
    // counts on that number, and so does the click on the other file at the end.
    for (const char* name : {"shown/clip-one.flv", "shown/clip-two.flv", "other/there.flv", "other/zz.flv",
                             "alone/v/clip-one.flv", "alone/v/clip-two.flv"})
        makeFile(name);
    // The pane's folder is also the one the dialog starts in.
    showFolder(opened.startsWith("alone") ? "alone/v" : "shown");
    typed.replace("@", m_tree->path());

    bool suggested = false;
    bool openEnabled = false;
    openWithDialog([&](QFileDialog* dialog) {
        auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit");
        QVERIFY(edit);
        dialog->activateWindow();
        QTRY_VERIFY(edit->hasFocus());
        QWindow* window = dialog->windowHandle();
        // The suggestions come from the folder's listing, read in the background.
        auto* files = dialog->findChild<QAbstractItemView*>("listView");
        QVERIFY(files);
        // Typing before both files are listed could leave the dialog with nothing to suggest.
        QTRY_COMPARE(files->model()->rowCount(files->rootIndex()), 2);
        // Keys go where the desktop sends them: to the suggestions once
        // they show.
        if (pasted) {
            QGuiApplication::clipboard()->setText(typed);
            QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        } else {
            const qsizetype mark = typed.indexOf('|');
            for (const QChar c : typed.left(mark))
                QTest::keyClick(window, c.toLatin1());
            QTRY_VERIFY(QApplication::activePopupWidget());
            // Reached only if the popup came. A failed wait returns from this lambda alone, so the
            // flag carries the result out to the check after the dialog.
            suggested = true;
            for (const QChar c : typed.mid(mark + 1))
                QTest::keyClick(window, c.toLatin1());
        }
        auto* box = dialog->findChild<QDialogButtonBox*>();
        // Read before Return, while the dialog is still open. The chain of tests gives false when
        // the box or its Open button is missing.
        openEnabled = box && box->button(QDialogButtonBox::Open) && box->button(QDialogButtonBox::Open)->isEnabled();
        QTest::keyClick(window, Qt::Key_Return);
        // A dialog that did not take the name is closed by the helper.
    });

    QVERIFY(pasted || suggested);
    QVERIFY(openEnabled);
    QCOMPARE(m_form->CurrentFLV, path(opened));
    QCOMPARE(status(1), path(opened));
    // Nothing of the dialog is left on screen to take the next click.
    QVERIFY2(otherShownWindows().isEmpty(), qPrintable("still shown: " + otherShownWindows().join(", ")));
    QVERIFY(!QApplication::activePopupWidget());

    // The next click, sent to the main window as the desktop sends it, plays
    // the other file of the list.
    FileListBox* list = m_form->FileListBox1;
    // Picks the row that was not opened: with clip-two.flv opened, row 0 holds clip-one.flv and is
    // clicked.
    const int other = list->itemText(0) == FileNamePart(opened) ? 1 : 0;
    // The click goes to the window and not to the list, so the point is converted from viewport to
    // main window coordinates. A popup left open by the dialog could then catch it, which a click
    // sent directly to the list would not reveal.
    const QPoint at = list->viewport()->mapTo(m_form.get(), rowCentre(list, other));
    QTest::mouseClick(m_form->windowHandle(), Qt::LeftButton, {}, at);
    QCOMPARE(m_form->CurrentFLV, FolderPart(path(opened)) + list->itemText(other));
    QCOMPARE(list->itemIndex(), other);
    QVERIFY(m_dialogs->boxes().isEmpty());
}

// Supplies main() with a QApplication and runs the private slots as tests. The moc file is
// included after it because the class with Q_OBJECT is defined in this source file and not in a
// header.
QTEST_MAIN(TestFolderPane)
#include "tst_folderpane.moc"
