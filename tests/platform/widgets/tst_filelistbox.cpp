/*
 * Tests a list of a folder's FLV files: which names it takes and in what order, how selection and
 * clicks relate, and how it reads folders. A small folder is read inside setDirectory() or
 * reread(); one with many entries is read by a worker thread, whose names land later through the
 * event loop. Tests of the second kind therefore wait with waitForLanding(), or hold the event
 * loop still with waitForThreadIdle() and then deliver what was posted. Files are made with system
 * calls in a temporary folder that each test gets anew.
 */
#include "platform/base/apperror.h"
#include "platform/widgets/filelistbox.h"
#include "platform/base/filenamecodec.h"
#include "platform/widgets/folderitemdelegate.h"
#include "platform/folders/wholefolder.h"
#include "support/windowleakcheck.h"

#include <QHelpEvent>
#include <QToolTip>
#include <QtTest>

#include <QDirIterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

class TestFileListBox : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void listsFlvFilesSortedIgnoringCase();
    void filePaths_data();
    void filePaths();
    void rereadClearsSelectionAndSeesNewFiles();
    void selectingFromCodeNeverClicks();
    void arrowKeysClickEachEntryReached();
    void mouseClickOnEntryClicks();
    void rightPressReportsButtonAndLeavesSelection();
    void itemAtPos();
    void entriesDrawnAsFolderRows();
    void nameCutShortShowsWholeAsTooltip();
    void oddNamesStayPlayable();
    void removedFolderKeepsEntries();
    void unreadableFolderKeepsShownFolder();
    void bigFolderLandsInOrder();
    void newerRequestWins_data();
    void newerRequestWins();
    void selectionAskedWhileReadingAppliesWhenLanded_data();
    void selectionAskedWhileReadingAppliesWhenLanded();
    void rereadWhileReadingReadsOnce();
    void rereadOfBigFolderKeepsNamesUntilLanded();
    void removedBigFolderFailsAtOnceWhileReading();
    void destroyedWhileReadingLeavesNoThread();

private:
    QString path(const QString& name) const { return m_dir->path() + '/' + name; }
    // Joins bytes rather than a QString, so tests can make names that are not valid text in the
    // file system's encoding.
    QByteArray bytePath(const QByteArray& name) const { return QFile::encodeName(m_dir->path()) + '/' + name; }
    void makeFile(const QByteArray& name) const
    {
        const int fd = ::open(bytePath(name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY2(fd >= 0, name.constData());
        ::close(fd);
    }
    void makeFiles(const QList<QByteArray>& names) const
    {
        for (const QByteArray& name : names)
            makeFile(name);
    }
    // A shown list of the five files a.flv .. e.flv.
    void showFive();
    // A folder too big to be read at once: "clip 00000.flv" and on, every
    // third name in capitals, and as many other files.
    QString makeBigFolder(const QString& name, int flvFiles) const;
    // Waits until the worker's names have landed.
    bool waitForLanding() const { return QTest::qWaitFor([&] { return !m_list->isReading(); }, 20000); }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<FileListBox> m_list;
    WindowLeakCheck m_windows;
};

void TestFileListBox::init()
{
    m_windows.start();
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_list = std::make_unique<FileListBox>();
}

void TestFileListBox::cleanup()
{
    // The list has to be gone before the window check, and it goes before the folder it reads.
    m_list.reset();
    m_dir.reset();
    QVERIFY(m_windows.noneLeft());
}

void TestFileListBox::showFive()
{
    makeFiles({"a.flv", "b.flv", "c.flv", "d.flv", "e.flv"});
    m_list->setDirectory(m_dir->path());
    // Five rows of 16 pixels take 80 of the 250, which leaves blank space below the last entry for
    // the tests that click or probe there.
    m_list->resize(163, 250);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
}

void TestFileListBox::listsFlvFilesSortedIgnoringCase()
{
    makeFiles({"c.Flv", "B.FLV", "a.flv", "d.flv.txt", "e.mp4", ".hidden.flv", "Clip.flv", "clip.flv"});
    // A folder called x.flv and a link to nothing must be left out, while a link to a real file
    // counts as one. Together with the wrong endings and the hidden file, five of the eleven
    // entries fall away.
    QCOMPARE(::mkdir(bytePath("x.flv").constData(), 0755), 0);
    QCOMPARE(::symlink("a.flv", bytePath("link.flv").constData()), 0);
    QCOMPARE(::symlink("nothing.flv", bytePath("dangling.flv").constData()), 0);

    m_list->setDirectory(m_dir->path());
    QCOMPARE(m_list->directory(), m_dir->path());
    // Clip.flv and clip.flv are equal when case is ignored, so a second rule is needed to fix
    // their order: the capital comes first.
    QCOMPARE(m_list->itemTexts(), (QStringList{"a.flv", "B.FLV", "c.Flv", "Clip.flv", "clip.flv", "link.flv"}));
    QCOMPARE(m_list->count(), 6);
    QCOMPARE(m_list->itemIndex(), -1);
    QVERIFY(!m_list->model()->index(0, 0).data(Qt::DecorationRole).value<QIcon>().isNull());
}

void TestFileListBox::filePaths_data()
{
    QTest::addColumn<QString>("suffix");
    QTest::newRow("folder without slash") << "";
    QTest::newRow("folder with slash") << "/";
}

void TestFileListBox::filePaths()
{
    QFETCH(QString, suffix);
    makeFiles({"one.flv", "two.flv"});
    m_list->setDirectory(m_dir->path() + suffix);
    QCOMPARE(m_list->filePath(1), path("two.flv"));
    // Two files fill rows 0 and 1, so row 2 lies past the end and gives an empty path, as does
    // having no selection.
    QCOMPARE(m_list->filePath(2), QString());
    QCOMPARE(m_list->selectedFilePath(), QString());
    m_list->setItemIndex(0);
    QCOMPARE(m_list->selectedFilePath(), path("one.flv"));
}

void TestFileListBox::rereadClearsSelectionAndSeesNewFiles()
{
    makeFiles({"a.flv", "c.flv"});
    m_list->setDirectory(m_dir->path());
    // Row 1 is c.flv now and b.flv after the reread, so a selection kept by row number would
    // silently point at another file.
    m_list->setItemIndex(1);
    QCOMPARE(m_list->itemIndex(), 1);
    makeFile("b.flv");
    QVERIFY(::unlink(bytePath("c.flv").constData()) == 0);

    m_list->reread();
    QCOMPARE(m_list->itemIndex(), -1);
    QCOMPARE(m_list->selectedFilePath(), QString());
    QCOMPARE(m_list->itemTexts(), (QStringList{"a.flv", "b.flv"}));
}

void TestFileListBox::selectingFromCodeNeverClicks()
{
    showFive();
    QSignalSpy clicks(m_list.get(), &FileListBox::entryClicked);
    m_list->setItemIndex(3);
    QCOMPARE(m_list->itemIndex(), 3);
    m_list->setItemIndex(-1);
    QCOMPARE(m_list->itemIndex(), -1);
    m_list->setItemIndex(0);
    m_list->reread();
    QCOMPARE(clicks.count(), 0);
}

void TestFileListBox::arrowKeysClickEachEntryReached()
{
    showFive();
    m_list->setFocus();
    QSignalSpy clicks(m_list.get(), &FileListBox::entryClicked);
    QList<int> reached;
    // Reads the selection inside the signal, so it must have moved before entryClicked goes out.
    // From row 1 the keys reach 2, 3, 2 and 4.
    connect(m_list.get(), &FileListBox::entryClicked, this, [&] { reached.append(m_list->itemIndex()); });

    m_list->setItemIndex(1);
    QTest::keyClick(m_list.get(), Qt::Key_Down);
    QTest::keyClick(m_list.get(), Qt::Key_Down);
    QTest::keyClick(m_list.get(), Qt::Key_Up);
    QTest::keyClick(m_list.get(), Qt::Key_End);
    // Already at the last entry: the selection does not move, nothing plays.
    QTest::keyClick(m_list.get(), Qt::Key_Down);
    QCOMPARE(reached, (QList<int>{2, 3, 2, 4}));
    QCOMPARE(clicks.count(), 4);
}

void TestFileListBox::mouseClickOnEntryClicks()
{
    showFive();
    QSignalSpy clicks(m_list.get(), &FileListBox::entryClicked);
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->entryRect(2).center());
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(m_list->itemIndex(), 2);
    QCOMPARE(m_list->selectedFilePath(), path("c.flv"));

    // Clicking the same entry again clicks it again; below the last entry
    // nothing is clicked.
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, m_list->entryRect(2).center());
    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, QPoint(20, m_list->viewport()->height() - 3));
    QCOMPARE(clicks.count(), 2);
}

void TestFileListBox::rightPressReportsButtonAndLeavesSelection()
{
    showFive();
    m_list->setItemIndex(0);
    QSignalSpy clicks(m_list.get(), &FileListBox::entryClicked);
    QSignalSpy presses(m_list.get(), &FileListBox::mousePressed);
    const QPoint onThird = m_list->entryRect(3).center();

    QTest::mousePress(m_list->viewport(), Qt::RightButton, {}, onThird);
    QTest::mouseRelease(m_list->viewport(), Qt::RightButton, {}, onThird);
    QCOMPARE(presses.count(), 1);
    QCOMPARE(presses.at(0).at(0).value<Qt::MouseButton>(), Qt::RightButton);
    // The press is reported in the list's own coordinates, not the viewport's, so that it can be
    // passed straight to itemAtPos().
    const QPoint reported = presses.at(0).at(1).toPoint();
    QCOMPARE(reported, m_list->viewport()->mapTo(m_list.get(), onThird));
    QCOMPARE(m_list->itemAtPos(reported), 3);
    QCOMPARE(m_list->itemIndex(), 0);
    QCOMPARE(clicks.count(), 0);

    QTest::mouseClick(m_list->viewport(), Qt::LeftButton, {}, onThird);
    QCOMPARE(presses.count(), 2);
    QCOMPARE(presses.at(1).at(0).value<Qt::MouseButton>(), Qt::LeftButton);
}

void TestFileListBox::itemAtPos()
{
    showFive();
    // itemAtPos() takes list coordinates, so the viewport's offset is added to what entryRect()
    // gives.
    const QPoint viewportOrigin = m_list->viewport()->mapTo(m_list.get(), QPoint(0, 0));
    for (int row = 0; row < 5; ++row) {
        const QPoint center = m_list->entryRect(row).center() + viewportOrigin;
        QCOMPARE(m_list->itemAtPos(center), row);
    }
    const QRect last = m_list->entryRect(4);
    QCOMPARE(m_list->itemAtPos(QPoint(10, last.bottom() + 2) + viewportOrigin), -1);
    QCOMPARE(m_list->itemAtPos(QPoint(10, m_list->height() - 4)), -1);
}

void TestFileListBox::entriesDrawnAsFolderRows()
{
    // The rows' 16-pixel height is the shared delegate's, tested on its own.
    QVERIFY(qobject_cast<FolderItemDelegate*>(m_list->itemDelegate()));
    QCOMPARE(m_list->spacing(), 0);
}

void TestFileListBox::nameCutShortShowsWholeAsTooltip()
{
    const QString longName = "a recording of the whole evening, with every speech and song.flv";
    makeFiles({"short.flv", longName.toUtf8()});
    m_list->setDirectory(m_dir->path());
    m_list->resize(163, 250);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    QCOMPARE(m_list->itemTexts(), (QStringList{longName, "short.flv"}));
    // Sends the help event by hand instead of hovering, then reads the application-wide tooltip.
    // An empty string means that none is showing.
    const auto tooltipAt = [&](int row) {
        const QPoint at = m_list->entryRect(row).center();
        QHelpEvent help(QEvent::ToolTip, at, m_list->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(m_list->viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tooltipAt(1), QString());
    QCOMPARE(tooltipAt(0), longName);
    // A tooltip is a window of its own, so it is waited out before cleanup() looks for windows
    // left.
    QToolTip::hideText();
    QTRY_VERIFY(!QToolTip::isVisible());
}

void TestFileListBox::oddNamesStayPlayable()
{
    // The names cover bytes that are not UTF-8, a newline, the same accented word in UTF-8 and in
    // Latin-1, and characters that other systems forbid. Both spellings of the word must stay
    // separate entries.
    const QList<QByteArray> names{"bad\xff\xfe.flv", "two\nlines.flv", "caf\xc3\xa9.flv", "caf\xe9.flv", "a\\b:c?.flv"};
    makeFiles(names);
    // QTemporaryDir cannot remove names Qt cannot decode.
    const auto removeNames = qScopeGuard([&] {
        for (const QByteArray& name : names)
            ::unlink(bytePath(name).constData());
    });
    m_list->setDirectory(m_dir->path());
    m_list->resize(163, 250);
    m_list->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_list.get()));
    QCOMPARE(m_list->count(), names.size());

    QList<QByteArray> found;
    for (int row = 0; row < m_list->count(); ++row) {
        // The path is turned back into bytes and looked up on disk: a name that lost a byte in
        // decoding would not be found.
        const QByteArray onDisk = EncodeFileName(m_list->filePath(row));
        QVERIFY2(::access(onDisk.constData(), F_OK) == 0, onDisk.constData());
        QCOMPARE(onDisk.left(onDisk.lastIndexOf('/') + 1), QFile::encodeName(m_dir->path()) + '/');
        found.append(onDisk.mid(onDisk.lastIndexOf('/') + 1));
        // The drawn text must be free of newlines, while itemTexts() and filePath() keep the true
        // name, as the end of the test shows.
        QVERIFY(!m_list->model()->index(row, 0).data().toString().contains('\n'));
    }
    std::sort(found.begin(), found.end());
    QList<QByteArray> expected = names;
    std::sort(expected.begin(), expected.end());
    QCOMPARE(found, expected);

    const int newline = m_list->itemTexts().indexOf("two\nlines.flv");
    QVERIFY(newline >= 0);
    QVERIFY(QFileInfo::exists(m_list->filePath(newline)));
}

void TestFileListBox::removedFolderKeepsEntries()
{
    const QString folder = path("gone");
    QVERIFY(QDir().mkdir(folder));
    makeFiles({"gone/a.flv", "gone/b.flv"});
    m_list->setDirectory(folder);
    m_list->setItemIndex(1);
    QVERIFY(QDir(folder).removeRecursively());

    try {
        // A reread that fails must throw before it changes anything, so the old names, the
        // selected row and the folder stay. QFAIL is reached only if no error comes.
        m_list->reread();
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot open folder %1: No such file or directory").arg(folder));
    }
    QCOMPARE(m_list->itemTexts(), (QStringList{"a.flv", "b.flv"}));
    QCOMPARE(m_list->itemIndex(), 1);
    QCOMPARE(m_list->directory(), folder);
}

void TestFileListBox::unreadableFolderKeepsShownFolder()
{
    makeFiles({"a.flv", "file.flv"});
    m_list->setDirectory(m_dir->path());
    // A regular file exists but cannot be opened as a folder, so the path is refused and the list
    // stays where it was.
    QVERIFY_THROWS_EXCEPTION(AppError, m_list->setDirectory(path("file.flv")));
    QCOMPARE(m_list->directory(), m_dir->path());
    QCOMPARE(m_list->itemTexts(), (QStringList{"a.flv", "file.flv"}));
}

QString TestFileListBox::makeBigFolder(const QString& name, int flvFiles) const
{
    const QString folder = path(name);
    if (!QDir().mkdir(folder))
        return {};
    const QByteArray bytes = QFile::encodeName(folder);
    for (int i = 0; i < flvFiles; ++i) {
        // Padding makes text order the same as number order: 42 becomes 00042 and, with case
        // ignored in sorting, the file with number n sits in row n.
        const QByteArray number = QByteArray::number(i).rightJustified(5, '0');
        for (const QByteArray& file : {(i % 3 ? "clip " : "CLIP ") + number + ".flv", "other " + number + ".mp4"}) {
            const int fd = ::open((bytes + '/' + file).constData(), O_CREAT | O_WRONLY, 0644);
            if (fd < 0)
                return {};
            ::close(fd);
        }
    }
    return folder;
}

void TestFileListBox::bigFolderLandsInOrder()
{
    // Half the entries are not FLV files, so the folder holds twice ReadAtOnceEntries, although
    // only that many names end up listed.
    const QString big = makeBigFolder("big", BackgroundListing::ReadAtOnceEntries);
    QVERIFY(!big.isEmpty());
    makeFiles({"a.flv"});
    m_list->setDirectory(m_dir->path());
    m_list->setItemIndex(0);
    QSignalSpy landed(m_list.get(), &FileListBox::namesLanded);

    m_list->setDirectory(big);
    // Another folder's names are never shown under this one.
    QVERIFY(m_list->isReading());
    QCOMPARE(m_list->directory(), big);
    QCOMPARE(m_list->count(), 0);
    QCOMPARE(m_list->itemIndex(), -1);
    QCOMPARE(m_list->selectedFilePath(), QString());

    QVERIFY(waitForLanding());
    QCOMPARE(landed.count(), 1);
    QCOMPARE(m_list->count(), BackgroundListing::ReadAtOnceEntries);
    QCOMPARE(m_list->itemTexts(), ReadFlvFileNames(big));
    // With case counted, the capitals would come first and row 1 would be CLIP 00003.flv; here it
    // is clip 00001.flv.
    QCOMPARE(m_list->itemText(0), "CLIP 00000.flv");
    QCOMPARE(m_list->filePath(1), big + "/clip 00001.flv");
    QCOMPARE(m_list->itemIndex(), -1);
}

void TestFileListBox::newerRequestWins_data()
{
    QTest::addColumn<bool>("newerIsBig");
    QTest::addColumn<bool>("olderDone");
    QTest::newRow("small folder after a big one") << false << false;
    QTest::newRow("big folder after a big one") << true << false;
    QTest::newRow("small folder, older names waiting to land") << false << true;
    QTest::newRow("big folder, older names waiting to land") << true << true;
}

void TestFileListBox::newerRequestWins()
{
    QFETCH(bool, newerIsBig);
    QFETCH(bool, olderDone);
    const QString older = makeBigFolder("older", BackgroundListing::ReadAtOnceEntries);
    QVERIFY(!older.isEmpty());
    QString newer = path("newer");
    if (newerIsBig) {
        // Ten files more than the older folder, because with equal counts both would hold the same
        // names and the comparison could not tell which one landed.
        newer = makeBigFolder("newer", BackgroundListing::ReadAtOnceEntries + 10);
    } else {
        QVERIFY(QDir().mkdir(newer));
        makeFiles({"newer/only.flv"});
    }
    QSignalSpy landed(m_list.get(), &FileListBox::namesLanded);

    m_list->setDirectory(older);
    // Without running events, the older read ends and its names wait in the
    // queue to land.
    if (olderDone)
        QVERIFY(m_list->waitForThreadIdle(20000));
    m_list->setDirectory(newer);
    QCOMPARE(m_list->directory(), newer);
    QVERIFY(waitForLanding());
    // Every read has ended and posted what it found: the older names land now, were they to.
    QVERIFY(m_list->waitForThreadIdle(20000));
    QCoreApplication::sendPostedEvents();
    // A small folder is read at once and emits no namesLanded, so the count is 0 there; a landing
    // of the older names would raise it by one.
    QCOMPARE(landed.count(), newerIsBig ? 1 : 0);
    QCOMPARE(m_list->itemTexts(), ReadFlvFileNames(newer));
    QCOMPARE(m_list->directory(), newer);
}

void TestFileListBox::selectionAskedWhileReadingAppliesWhenLanded_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("row");
    // 4000 leaves 1 when divided by 3, so the name is in small letters, and the padded number
    // makes it row 4000. The same name in capitals is no file of the folder.
    QTest::newRow("a file of the folder") << "clip 04000.flv" << 4000;
    QTest::newRow("no such file") << "clip 99999.flv" << -1;
    QTest::newRow("case counts") << "CLIP 04000.flv" << -1;
}

void TestFileListBox::selectionAskedWhileReadingAppliesWhenLanded()
{
    QFETCH(QString, name);
    QFETCH(int, row);
    const QString big = makeBigFolder("big", BackgroundListing::ReadAtOnceEntries + 10);
    QVERIFY(!big.isEmpty());
    m_list->resize(163, 250);
    m_list->show();
    QSignalSpy clicks(m_list.get(), &FileListBox::entryClicked);

    m_list->setDirectory(big);
    // No names are there yet, so the request has to be kept until they land and then matched
    // exactly.
    m_list->selectName(name);
    QVERIFY(m_list->isReading());
    QVERIFY(waitForLanding());
    QCOMPARE(m_list->itemIndex(), row);
    QCOMPARE(m_list->selectedFilePath(), row >= 0 ? big + '/' + name : QString());
    if (row >= 0) {
        // Shown, as a selection made at once would be.
        QVERIFY(m_list->viewport()->rect().contains(m_list->entryRect(row)));
    }
    QCOMPARE(clicks.count(), 0);

    // A selection cleared while reading stays cleared.
    m_list->reread();
    m_list->selectName("clip 00001.flv");
    // Takes back the name asked for one line earlier; otherwise row 1 would be selected on
    // landing.
    m_list->setItemIndex(-1);
    QVERIFY(waitForLanding());
    QCOMPARE(m_list->itemIndex(), -1);
}

void TestFileListBox::rereadWhileReadingReadsOnce()
{
    const QString big = makeBigFolder("big", BackgroundListing::ReadAtOnceEntries);
    QVERIFY(!big.isEmpty());
    QSignalSpy started(m_list.get(), &FileListBox::readingStarted);
    QSignalSpy landed(m_list.get(), &FileListBox::namesLanded);

    // As a favourite does: the pane moves, then the list is refreshed.
    m_list->setDirectory(big);
    // The folder is already being read, so this must join that read, not start another. The
    // selection asked for afterwards still has to be applied on landing.
    m_list->reread();
    m_list->selectName("clip 00002.flv");
    QVERIFY(waitForLanding());
    // A second read would have posted its names by now.
    QVERIFY(m_list->waitForThreadIdle(20000));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(started.count(), 1);
    QCOMPARE(landed.count(), 1);
    QCOMPARE(m_list->itemText(m_list->itemIndex()), "clip 00002.flv");
}

void TestFileListBox::rereadOfBigFolderKeepsNamesUntilLanded()
{
    const QString big = makeBigFolder("big", BackgroundListing::ReadAtOnceEntries);
    QVERIFY(!big.isEmpty());
    m_list->setDirectory(big);
    QVERIFY(waitForLanding());
    const QStringList before = m_list->itemTexts();
    m_list->setItemIndex(5);
    // Sorts ahead of every "clip" name, so it turns up in row 0 and the count grows by one.
    makeFiles({"big/a new one.flv"});

    m_list->reread();
    QVERIFY(m_list->isReading());
    // Unlike a move to another folder, a reread leaves the old names on show until the new ones
    // land, but it drops the selection at once.
    QCOMPARE(m_list->itemTexts(), before);
    QCOMPARE(m_list->itemIndex(), -1);
    QVERIFY(waitForLanding());
    QCOMPARE(m_list->count(), before.size() + 1);
    QCOMPARE(m_list->itemText(0), "a new one.flv");
}

void TestFileListBox::removedBigFolderFailsAtOnceWhileReading()
{
    const QString big = makeBigFolder("big", BackgroundListing::ReadAtOnceEntries);
    QVERIFY(!big.isEmpty());
    m_list->setDirectory(big);
    // Renamed rather than deleted, so the files are still there to be read. The reread fails on
    // the old path, while the read under way still lands the folder's whole list.
    const QString moved = path("moved");
    QVERIFY(QDir().rename(big, moved));

    QVERIFY_THROWS_EXCEPTION(AppError, m_list->reread());
    QCOMPARE(m_list->directory(), big);
    QVERIFY(waitForLanding());
    QCOMPARE(m_list->itemTexts(), ReadFlvFileNames(moved));
}

void TestFileListBox::destroyedWhileReadingLeavesNoThread()
{
    // A folder four times the size keeps the worker busy for longer, which makes it likelier that
    // the list is destroyed in the middle of a read.
    const QString big = makeBigFolder("big", BackgroundListing::ReadAtOnceEntries * 4);
    QVERIFY(!big.isEmpty());
    const auto threads = [] {
        int count = 0;
        // Linux has one entry per thread in this folder, so counting the entries counts the
        // threads of the process.
        for (QDirIterator tasks("/proc/self/task", QDir::Dirs | QDir::NoDotAndDotDot); tasks.hasNext(); tasks.next())
            ++count;
        return count;
    };
    m_list.reset();
    // The count is taken with no list alive, so it is the number that must come back after each
    // destruction.
    const int before = threads();
    // Destroyed before its thread ran, with events run while it reads, and
    // with the names read and posted but not landed.
    for (int i = 0; i < 3; ++i) {
        m_list = std::make_unique<FileListBox>();
        m_list->setDirectory(big);
        QVERIFY(m_list->isReading());
        if (i == 1)
            QCoreApplication::processEvents();
        if (i == 2)
            QVERIFY(m_list->waitForThreadIdle(20000));
        // A worker still running after this would keep the thread count above the first one and
        // fail the check below.
        m_list.reset();
        // A joined thread can take a moment to leave the task list.
        QTRY_COMPARE(threads(), before);
        // Nothing lands on a list that is gone.
        QCoreApplication::sendPostedEvents();
    }
    m_list = std::make_unique<FileListBox>();
}

// QTEST_MAIN creates the application object that widgets need; the moc include follows since the
// Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFileListBox)
#include "tst_filelistbox.moc"
