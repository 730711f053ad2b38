/*
 * Drives a DirectoryListBox over real folders made in a fresh temporary folder for each test. The
 * list shows the way from "/" down to the current folder, which is selected, and then its
 * subfolders. The tests change the folder by text, mouse and keys, and check entries, selection,
 * signals and the attached FileListBox together. They also cover folders that cannot be entered,
 * where all must stay as it was, and folders too big to read at once, whose subfolders join later
 * through the event loop.
 */
#include "platform/base/apperror.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/filelistbox.h"
#include "platform/widgets/folderitemdelegate.h"
#include "support/unprivileged.h"
#include "support/windowleakcheck.h"

#include <QStandardItem>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The entries' texts from top to bottom, so that a comparison checks their order too.
QStringList Texts(const DirectoryListBox& list)
{
    QStringList texts;
    for (int i = 0; i < list.count(); ++i)
        texts.append(list.item(i)->text());
    return texts;
}

// The full folder behind each entry, in the same order as Texts.
QStringList Folders(const DirectoryListBox& list)
{
    QStringList folders;
    for (int i = 0; i < list.count(); ++i)
        folders.append(list.itemFolder(i));
    return folders;
}

} // namespace

class TestDirectoryListBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void startsAtProcessFolder();
    void deepFolder();
    void folderWithoutSubfolders();
    void rootFolder();
    void texts_data();
    void texts();
    void sameTextDoesNothingButFolderPartChanges();
    void cannotEnter_data();
    void cannotEnter();
    void cannotEnterWithoutPermission();
    void fileListFollows();
    void fileListNotReadAgainForSameFolder();
    void clickEntersFolder();
    void keysEnterFolders();
    void entriesDrawnAsFolderRows();
    void bigFolderSubfoldersJoinWhenRead();
    void newerMoveWinsOverBigFolderStillRead();

private:
    QString path(const QString& name) const { return m_dir->path() + '/' + name; }
    void makeFolders(const QStringList& names) const
    {
        // A failed check here ends only this helper; the failure is recorded, but the calling test
        // goes on.
        for (const QString& name : names)
            QVERIFY2(QDir().mkpath(path(name)), qPrintable(name));
    }
    // Leaves an empty file, closed when the QFile goes out of scope.
    void makeFile(const QString& name) const
    {
        QFile file(path(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    // A folder too big to be read at once, with three subfolders.
    void makeBigFolder(const QString& name) const
    {
        // Made out of order, so that the sorted result cannot come from the order of creation.
        makeFolders({name + "/zeta", name + "/Alpha", name + "/mid"});
        // That many files plus the three subfolders puts the folder above the limit.
        for (qsizetype i = 0; i < BackgroundListing::ReadAtOnceEntries; ++i)
            makeFile(name + "/file " + QString::number(i));
    }
    // The entries "/" and each folder down to the temporary folder itself.
    QStringList entriesDownToTemp() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<DirectoryListBox> m_list;
    WindowLeakCheck m_windows;
};

void TestDirectoryListBox::init()
{
    // Started before the list exists, so windows that the list opens are noticed.
    m_windows.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_list = std::make_unique<DirectoryListBox>();
}

void TestDirectoryListBox::cleanup()
{
    // The list goes before the folder it shows, and both before the check, so the list itself does
    // not count as a window left over.
    m_list.reset();
    m_dir.reset();
    QVERIFY(m_windows.noneLeft());
}

QStringList TestDirectoryListBox::entriesDownToTemp() const
{
    // "/tmp/x" gives "/", "tmp", "x"; skipping empty parts drops the piece before the first slash.
    return QStringList{"/"} + m_dir->path().split('/', Qt::SkipEmptyParts);
}

// A new list needs no setDirectory call: it stands at the process's current folder with that entry
// selected.
void TestDirectoryListBox::startsAtProcessFolder()
{
    QCOMPARE(m_list->directory(), QDir::currentPath());
    QCOMPARE(m_list->itemFolder(m_list->itemIndex()), QDir::currentPath());
}

void TestDirectoryListBox::deepFolder()
{
    // Of these, ".hidden" must not show, nor "deeper", which is one level too low, nor "other",
    // which lies beside b.
    makeFolders({"a/b/zeta", "a/b/Alpha", "a/b/beta", "a/b/.hidden", "a/b/beta/deeper", "a/other"});
    makeFile("a/b/file.flv");
    // A link to a folder is listed like a folder; the dangling one and the plain file are not.
    QVERIFY(QFile::link(path("a/other"), path("a/b/linked")));
    QVERIFY(QFile::link(path("a/nothing"), path("a/b/dangling")));

    const QString current = path("a/b");
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);
    m_list->setDirectory(current);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(m_list->directory(), current);

    const QStringList down = entriesDownToTemp() + QStringList{"a", "b"};
    const QStringList subfolders{"Alpha", "beta", "linked", "zeta"};
    QCOMPARE(Texts(*m_list), down + subfolders);
    // The current folder is the last entry of the way, just above its first subfolder.
    QCOMPARE(m_list->itemIndex(), down.size() - 1);

    QStringList folders{"/"};
    QString folder;
    // Each pass lengthens the path by one name: "/tmp", then "/tmp/x" and so on. The root is
    // skipped, as it would double the first slash.
    for (const QString& name : down.mid(1))
        folders.append(folder += '/' + name);
    for (const QString& name : subfolders)
        folders.append(current + '/' + name);
    QCOMPARE(Folders(*m_list), folders);
}

void TestDirectoryListBox::folderWithoutSubfolders()
{
    makeFolders({"empty"});
    makeFile("empty/clip.flv");
    m_list->setDirectory(path("empty"));
    QCOMPARE(Texts(*m_list), entriesDownToTemp() << "empty");
    // With nothing below it, the selected folder is also the last entry.
    QCOMPARE(m_list->itemIndex(), m_list->count() - 1);
    QCOMPARE(m_list->itemFolder(m_list->count() - 1), path("empty"));
}

void TestDirectoryListBox::rootFolder()
{
    m_list->setDirectory("/");
    QCOMPARE(m_list->directory(), QString("/"));
    QCOMPARE(m_list->itemIndex(), 0);
    QCOMPARE(m_list->itemFolder(0), QString("/"));

    QStringList expected = QDir("/").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    expected.erase(std::remove_if(expected.begin(), expected.end(), [](const QString& name) { return name.startsWith('.'); }),
                   expected.end());
    QStringList subfolders = Texts(*m_list).mid(1);
    // Relies on the machine having a /tmp folder.
    QVERIFY(subfolders.contains("tmp"));
    for (int i = 1; i < m_list->count(); ++i)
        QCOMPARE(m_list->itemFolder(i), "/" + m_list->item(i)->text());
    // Both sides are sorted, so this test compares only which names appear, not their order.
    std::sort(expected.begin(), expected.end());
    std::sort(subfolders.begin(), subfolders.end());
    QCOMPARE(subfolders, expected);
}

void TestDirectoryListBox::texts_data()
{
    // Left empty, the list stays at the process's folder before the text is set.
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("folder");

    QTest::newRow("trailing slash dropped") << "" << "a/b/" << "a/b";
    QTest::newRow("doubled slashes") << "" << "a//b" << "a/b";
    QTest::newRow("dot and dot-dot") << "" << "a/./b/../b/c/.." << "a/b";
    QTest::newRow("relative below current") << "a" << "@b" << "a/b";
    QTest::newRow("relative dot-dot") << "a/b/c" << "@.." << "a/b";
    // From a/b/c two steps up lead to a, and from there down into a/a.
    QTest::newRow("relative dot-dot twice") << "a/b/c" << "@../../a" << "a/a";
}

void TestDirectoryListBox::texts()
{
    // "@" marks a text given without the temporary folder in front.
    QFETCH(QString, start);
    QFETCH(QString, text);
    QFETCH(QString, folder);
    makeFolders({"a/b/c", "a/a"});
    if (!start.isEmpty())
        m_list->setDirectory(path(start));
    // A relative text counts from the folder the list shows, not from the process's: "b" with the
    // list at a means a/b.
    m_list->setDirectory(text.startsWith('@') ? text.mid(1) : path(text));
    QCOMPARE(m_list->directory(), path(folder));
    QCOMPARE(m_list->itemFolder(m_list->itemIndex()), path(folder));
}

void TestDirectoryListBox::sameTextDoesNothingButFolderPartChanges()
{
    makeFolders({"v/sub"});
    m_list->setDirectory(path("v"));
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);

    m_list->setDirectory(path("v"));
    // An empty text is ignored just like the folder already shown.
    m_list->setDirectory(QString());
    QCOMPARE(changes.count(), 0);

    // The text differs by its slash, so the move is made and signalled although the folder stays
    // the same.
    m_list->setDirectory(path("v/"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(m_list->directory(), path("v"));
    // Signalled again: directory() gives the folder without the slash, so "v/" differs from it
    // each time.
    m_list->setDirectory(path("v/"));
    QCOMPARE(changes.count(), 2);
}

void TestDirectoryListBox::cannotEnter_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("reason");

    // The message names the folder without the trailing slash that was typed.
    QTest::newRow("missing") << "usb/" << "usb" << "No such file or directory";
    QTest::newRow("missing below a file") << "clip.flv/x" << "clip.flv/x" << "Not a directory";
    QTest::newRow("a file") << "clip.flv" << "clip.flv" << "Not a directory";
    QTest::newRow("link loop") << "loop" << "loop" << "Too many levels of symbolic links";
}

void TestDirectoryListBox::cannotEnter()
{
    QFETCH(QString, name);
    QFETCH(QString, folder);
    QFETCH(QString, reason);
    makeFolders({"shown/sub"});
    makeFile("clip.flv");
    makeFile("shown/a.flv");
    // The link points to its own name, so following it never ends.
    QVERIFY(QFile::link("loop", path("loop")));
    FileListBox files;
    m_list->setFileList(&files);
    m_list->setDirectory(path("shown"));
    const QStringList entries = Texts(*m_list);
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);

    try {
        m_list->setDirectory(path(name));
        // Reached only if setDirectory did not throw; it fails the test and leaves the function.
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot open folder %1: %2").arg(path(folder), reason));
    }
    QCOMPARE(changes.count(), 0);
    QCOMPARE(m_list->directory(), path("shown"));
    QCOMPARE(Texts(*m_list), entries);
    // The last entry is "sub", so the selected "shown" is the one before it.
    QCOMPARE(m_list->itemIndex(), entries.size() - 2);
    QCOMPARE(files.directory(), path("shown"));
    QCOMPARE(files.itemTexts(), QStringList{"a.flv"});
}

void TestDirectoryListBox::cannotEnterWithoutPermission()
{
    // QTemporaryDir lets only its owner in; without this the unprivileged attempt would already
    // fail above the locked folder.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    makeFolders({"shown", "locked/sub"});
    makeFile("locked/a.flv");
    // Execute without read for others: the folder can be passed through but its entries cannot be
    // listed.
    QCOMPARE(::chmod(QFile::encodeName(path("locked")).constData(), 0311), 0);
    m_list->setDirectory(path("shown"));
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);

    QString message;
    {
        // The file system does not hold root to the read bits, so the attempt is made in this
        // scope. It closes before the folder is unlocked and the results are compared.
        EffectivelyUnprivileged unprivileged;
        try {
            m_list->setDirectory(path("locked"));
        } catch (const AppError& error) {
            message = error.message();
        }
    }
    ::chmod(QFile::encodeName(path("locked")).constData(), 0755);
    // Had no error been raised, the message would still be empty and fail here.
    QCOMPARE(message, QStringLiteral("Cannot open folder %1: Permission denied").arg(path("locked")));
    QCOMPARE(m_list->directory(), path("shown"));
    QCOMPARE(changes.count(), 0);
}

void TestDirectoryListBox::fileListFollows()
{
    makeFolders({"one", "two"});
    makeFile("one/a.flv");
    makeFile("two/b.flv");
    m_list->setDirectory(path("one"));
    FileListBox files;
    // Attaching is enough to bring the file list to the folder already shown.
    m_list->setFileList(&files);
    QCOMPARE(files.directory(), path("one"));
    QCOMPARE(files.itemTexts(), QStringList{"a.flv"});

    QStringList seenInChange;
    // Notes the files at the moment of the signal: a listener must already find those of the new
    // folder.
    connect(m_list.get(), &DirectoryListBox::directoryChanged, this, [&] { seenInChange = files.itemTexts(); });
    m_list->setDirectory(path("two"));
    QCOMPARE(files.directory(), path("two"));
    QCOMPARE(seenInChange, QStringList{"b.flv"});
}

void TestDirectoryListBox::fileListNotReadAgainForSameFolder()
{
    makeFolders({"one"});
    makeFile("one/a.flv");
    m_list->setDirectory(path("one"));
    FileListBox files;
    m_list->setFileList(&files);
    files.setItemIndex(0);
    // Added after the file list was read, so it would appear if the folder were read again.
    makeFile("one/b.flv");
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);

    // The slash gets past the check for the same text, so the signal comes, yet the file list
    // keeps its entries and selection.
    m_list->setDirectory(path("one/"));
    QCOMPARE(changes.count(), 1);
    QCOMPARE(files.itemTexts(), QStringList{"a.flv"});
    QCOMPARE(files.itemIndex(), 0);
}

void TestDirectoryListBox::clickEntersFolder()
{
    makeFolders({"top/first", "top/second/inner"});
    m_list->setDirectory(path("top"));
    m_list->resize(163, 400);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    // The click itself only gives a signal; it is this connection that enters the folder.
    connect(m_list.get(), &DirectoryListBox::entryClicked, m_list.get(), &DirectoryListBox::openCurrent);
    QSignalSpy clicks(m_list.get(), &DirectoryListBox::entryClicked);
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);

    // Looked up by text, since its row depends on how deep the temporary folder lies.
    const int second = Texts(*m_list).indexOf("second");
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->entryRect(second).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(changes.count(), 1);
    QCOMPARE(m_list->directory(), path("top/second"));
    QCOMPARE(Texts(*m_list).last(), QString("inner"));

    // A click on the root entry goes all the way up.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->entryRect(0).center());
    QCOMPARE(m_list->directory(), QString("/"));
    QCOMPARE(changes.count(), 2);

    // A right press neither selects nor clicks.
    m_list->setDirectory(path("top"));
    QTest::mouseClick(m_list->viewport(), Qt::RightButton, {}, m_list->entryRect(0).center());
    QCOMPARE(m_list->directory(), path("top"));
    // Still the two left clicks from before.
    QCOMPARE(clicks.count(), 2);
}

void TestDirectoryListBox::keysEnterFolders()
{
    makeFolders({"top/first/inner", "top/second"});
    m_list->setDirectory(path("top"));
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    m_list->setFocus();
    // Keys go the same way as clicks: moving the selection gives entryClicked, and the connection
    // enters the entry.
    connect(m_list.get(), &DirectoryListBox::entryClicked, m_list.get(), &DirectoryListBox::openCurrent);

    QTest::keyClick(m_list.get(), Qt::Key_Down);
    QCOMPARE(m_list->directory(), path("top/first"));
    // After the first key "first" is selected, with its own subfolder "inner" next below it.
    QTest::keyClick(m_list.get(), Qt::Key_Down);
    QCOMPARE(m_list->directory(), path("top/first/inner"));
    QTest::keyClick(m_list.get(), Qt::Key_Up);
    QCOMPARE(m_list->directory(), path("top/first"));
}

void TestDirectoryListBox::entriesDrawnAsFolderRows()
{
    // The rows' 16-pixel height is the shared delegate's, tested on its own.
    QVERIFY(qobject_cast<FolderItemDelegate*>(m_list->itemDelegate()));
    QCOMPARE(m_list->spacing(), 0);
}

void TestDirectoryListBox::bigFolderSubfoldersJoinWhenRead()
{
    makeBigFolder("big");
    FileListBox files;
    m_list->setFileList(&files);
    QSignalSpy changes(m_list.get(), &DirectoryListBox::directoryChanged);

    m_list->setDirectory(path("big"));
    // The folder and the way to it show at once, selected; the file list
    // has moved too.
    QCOMPARE(changes.count(), 1);
    // No events have run since the move, so the subfolders cannot have joined yet.
    QVERIFY(m_list->isReading());
    const QStringList way = entriesDownToTemp() + QStringList{"big"};
    QCOMPARE(Texts(*m_list), way);
    QCOMPARE(m_list->itemIndex(), way.size() - 1);
    QCOMPARE(files.directory(), path("big"));

    // The waiting runs the event loop, which the names need to arrive.
    QTRY_VERIFY_WITH_TIMEOUT(!m_list->isReading(), 20000);
    QCOMPARE(Texts(*m_list), way + QStringList({"Alpha", "mid", "zeta"}));
    QCOMPARE(Folders(*m_list).last(), path("big/zeta"));
    // The subfolders are put after the way, so the selected row keeps its number.
    QCOMPARE(m_list->itemIndex(), way.size() - 1);
    QCOMPARE(m_list->directory(), path("big"));
    // The late arrival is not a second change of folder.
    QCOMPARE(changes.count(), 1);
}

void TestDirectoryListBox::newerMoveWinsOverBigFolderStillRead()
{
    makeBigFolder("big");
    makeFolders({"small/only"});
    m_list->setDirectory(path("big"));
    // Without running events, the big folder's read ends and its names wait
    // in the queue to land.
    QVERIFY(m_list->waitForThreadIdle(20000));
    m_list->setDirectory(path("small"));
    // The move to the small folder ends the reading state at once, although the big folder's
    // result may still be queued.
    QVERIFY(!m_list->isReading());
    // Delivers whatever is still queued; had the old result counted, Alpha, mid and zeta would
    // join the small folder's entries.
    QCoreApplication::sendPostedEvents();
    QCOMPARE(Texts(*m_list), entriesDownToTemp() + QStringList({"small", "only"}));
    QCOMPARE(m_list->directory(), path("small"));
}

QTEST_MAIN(TestDirectoryListBox)
#include "tst_directorylistbox.moc"
