/*
 * Pins down the byte format of the list files and what happens when reading or writing fails.
 * ReadTextList() accepts CR, LF and CR LF as line ends and stops at a NUL, while WriteTextList()
 * puts CR LF after every entry and either replaces the whole file or leaves the old one. put() and
 * contents() go round both functions, so each direction can be checked alone. Failures must arrive
 * as AppError with the path in the message. The permission tests act as another user and one test
 * lowers a process-wide limit, so they depend on the rights and state of the test process.
 */
#include "app/shared/textlistfile.h"
#include "platform/base/apperror.h"
#include "support/unprivileged.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

class TestTextListFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void parsesBytes_data();
    void parsesBytes();
    void formatsEntries_data();
    void formatsEntries();
    void readsWhatItWrote();
    void keepsBytesThatAreNotUtf8();
    void readingMissingOrFolderFails_data();
    void readingMissingOrFolderFails();
    void readingUnreadableFileFails();
    void readsBigGarbage();
    void writeReplacesAndKeepsMode();
    void writingIntoBadPlaceFails_data();
    void writingIntoBadPlaceFails();
    void writingProtectedTargetsFails_data();
    void writingProtectedTargetsFails();
    void halfWayFailureKeepsOldFile();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    static QByteArray contents(const QString& file);
    static void put(const QString& file, const QByteArray& bytes);
    QStringList leftovers() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

// The marker makes a file that cannot be opened differ from an empty one.
QByteArray TestTextListFile::contents(const QString& file)
{
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

// The checks in here return from this helper alone. The calling test is marked as failed but
// carries on.
void TestTextListFile::put(const QString& file, const QByteArray& bytes)
{
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Lists hidden and special files too, so a temporary file left by a write shows up whatever its
// name.
QStringList TestTextListFile::leftovers() const
{
    return QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
}

void TestTextListFile::init()
{
    // Assigning the new folder deletes the one of the previous test with everything in it.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The unprivileged child must be able to reach the files inside.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
}

void TestTextListFile::parsesBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QStringList>("entries");

    QTest::newRow("empty file") << QByteArray() << QStringList{};
    QTest::newRow("crlf after each") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    // A last line without a line end still counts, whereas a final line end does not add an empty
    // entry.
    QTest::newRow("no final line end") << QByteArray("a\r\nb") << QStringList{"a", "b"};
    QTest::newRow("lone lf") << QByteArray("a\nb\n") << QStringList{"a", "b"};
    QTest::newRow("lone cr") << QByteArray("a\rb\r") << QStringList{"a", "b"};
    // CR LF is a pair in that order alone: LF ends "a", then CR ends an empty line.
    QTest::newRow("lf cr ends one then an empty one") << QByteArray("a\n\rb") << QStringList{"a", "", "b"};
    // CR LF ends "a", the next CR LF and the lone LF each end an empty line, then "b" follows.
    QTest::newRow("empty lines between") << QByteArray("a\r\n\r\n\nb\r\n") << QStringList{"a", "", "", "b"};
    QTest::newRow("only a line end") << QByteArray("\r\n") << QStringList{""};
    QTest::newRow("two line ends") << QByteArray("\r\n\r\n") << QStringList{"", ""};
    // The first CR ends "a"; the second forms a pair with LF and ends one empty entry.
    QTest::newRow("cr cr lf") << QByteArray("a\r\r\n") << QStringList{"a", ""};
    // The explicit length is needed: without it QByteArray would stop at the NUL and the row would
    // test nothing. What stands before the NUL on its line is kept as an entry.
    QTest::newRow("nul ends the text") << QByteArray("a\r\nb\0c\r\nd", 10) << QStringList{"a", "b"};
    QTest::newRow("nul first") << QByteArray("\0a\r\n", 4) << QStringList{};
    // Nothing stands between the line end and the NUL, so no empty entry is added.
    QTest::newRow("nul after line end") << QByteArray("a\r\n\0b", 5) << QStringList{"a"};
    QTest::newRow("blanks kept") << QByteArray("  a b  \r\n\t\r\n") << QStringList{"  a b  ", "\t"};
    QTest::newRow("duplicates and order kept") << QByteArray("b\na\nb\n") << QStringList{"b", "a", "b"};
    QTest::newRow("utf-8 letters") << QByteArray("/home/\xc3\xa9t\xc3\xa9/\xe5\x8b\x95\xe7\x94\xbb.flv\r\n")
                                   << QStringList{QString::fromUtf8("/home/été/動画.flv")};
    // How lines are decoded is settled for the whole text: each line must still
    // come out as its own bytes say.
    QTest::newRow("utf-8 line beside a stray byte line")
        << QByteArray("\xc3\xa9\r\nx\xe9y\r\nplain\r\n")
        << QStringList{QString::fromUtf8("é"), QStringLiteral("x") + QChar(0xDCE9) + QStringLiteral("y"), "plain"};
    // The stray byte lies behind the NUL and so must not affect the entries before it.
    QTest::newRow("ascii before nul, stray byte after") << QByteArray("a\r\nb\0\xff\r\n", 7) << QStringList{"a", "b"};
    // The literals are split after \xbb because "a" and "b" are hex digits and would otherwise be
    // read as part of the escape.
    QTest::newRow("a line's first U+FEFF is a letter, not a byte-order mark")
        << QByteArray("\xef\xbb\xbf" "a.flv\r\n\xef\xbb\xbf" "b.flv\r\n")
        << QStringList{QChar(0xFEFF) + QStringLiteral("a.flv"), QChar(0xFEFF) + QStringLiteral("b.flv")};
    // A byte that is not valid UTF-8 becomes 0xDC00 plus its value, here 0xDC00 + 0xFF = 0xDCFF.
    // Valid UTF-8 cannot produce such a lone surrogate, so the byte can be recovered on writing.
    QTest::newRow("U+FEFF first in a list with stray bytes")
        << QByteArray("\xef\xbb\xbf" "a\xff\r\n") << QStringList{QChar(0xFEFF) + QStringLiteral("a") + QChar(0xDCFF)};
    // C3 A9 together would be one letter. The line end between them makes each a stray byte on its
    // own line: 0xDCC3 and 0xDCA9.
    QTest::newRow("split multibyte sequence is two stray bytes")
        << QByteArray("\xc3\r\n\xa9\r\n") << QStringList{QString(QChar(0xDCC3)), QString(QChar(0xDCA9))};
}

void TestTextListFile::parsesBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QStringList, entries);
    put(path("list.dat"), bytes);
    QCOMPARE(ReadTextList(path("list.dat")), entries);
}

void TestTextListFile::formatsEntries_data()
{
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<QByteArray>("bytes");

    QTest::newRow("empty list gives zero bytes") << QStringList{} << QByteArray();
    // Together with the row above, this keeps an empty list and a list of one empty entry apart on
    // disk.
    QTest::newRow("one empty entry") << QStringList{""} << QByteArray("\r\n");
    QTest::newRow("crlf after the last too") << QStringList{"a", "b"} << QByteArray("a\r\nb\r\n");
    QTest::newRow("no trimming or sorting") << QStringList{" z ", "a", "a"} << QByteArray(" z \r\na\r\na\r\n");
    QTest::newRow("utf-8 bytes") << QStringList{QString::fromUtf8("été")} << QByteArray("\xc3\xa9t\xc3\xa9\r\n");
}

void TestTextListFile::formatsEntries()
{
    QFETCH(QStringList, entries);
    QFETCH(QByteArray, bytes);
    WriteTextList(path("list.dat"), entries);
    QCOMPARE(contents(path("list.dat")), bytes);
    // The list must be the sole file left, so no temporary file outlives a write.
    QCOMPARE(leftovers(), QStringList{"list.dat"});
}

void TestTextListFile::readsWhatItWrote()
{
    QStringList entries;
    // Every seventh entry, starting with the first, is empty. The very long entry added after the
    // loop would expose a limit on line length.
    for (int i = 0; i < 1000; ++i)
        entries.append(i % 7 == 0 ? QString() : QStringLiteral("/media/clips/file %1 & 'x'.flv").arg(i));
    entries.append(QString(100000, QLatin1Char('x')));
    WriteTextList(path("list.dat"), entries);
    QCOMPARE(ReadTextList(path("list.dat")), entries);
}

void TestTextListFile::keepsBytesThatAreNotUtf8()
{
    // A Latin-1 folder name from an old disk: its bytes must come back as they were.
    const QByteArray bytes("/media/old/vid\xe9o\r\n/x/\xff\xfe.flv\r\n");
    put(path("list.dat"), bytes);
    const QStringList entries = ReadTextList(path("list.dat"));
    QCOMPARE(entries.size(), 2);
    // Written to a second file, so the comparison cannot succeed merely because the original was
    // left alone.
    WriteTextList(path("copy.dat"), entries);
    QCOMPARE(contents(path("copy.dat")), bytes);
}

void TestTextListFile::readingMissingOrFolderFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing") << "missing.dat";
    QTest::newRow("folder") << "folder.dat";
}

void TestTextListFile::readingMissingOrFolderFails()
{
    QFETCH(QString, name);
    // Made for both rows, though the "missing" row has no use for it.
    QVERIFY(QDir(m_dir->path()).mkdir("folder.dat"));
    try {
        ReadTextList(path(name));
        QFAIL("no error raised");
    } catch (const AppError& error) {
        // The message has no full stop at the end; the box checked in tst_startup shows one.
        QCOMPARE(error.message(), QStringLiteral("Cannot open file %1").arg(path(name)));
    }
}

void TestTextListFile::readingUnreadableFileFails()
{
    const QString file = path("secret.dat");
    put(file, "a\r\n");
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0) == 0);
    // The callback reports through its result: 0 for the expected error, 1 for no error, 2 for
    // another message. Mode 0 would not stop root, so the read has to happen without privileges.
    const int result = RunUnprivileged([&] {
        try {
            ReadTextList(file);
            return 1;
        } catch (const AppError& error) {
            return error.message() == QStringLiteral("Cannot open file %1").arg(file) ? 0 : 2;
        }
    });
    QCOMPARE(result, 0);
}

void TestTextListFile::readsBigGarbage()
{
    // 50 MB of random bytes with no NUL: every byte is read, nothing crashes.
    QByteArray garbage(50 * 1024 * 1024, Qt::Uninitialized);
    auto* words = reinterpret_cast<quint32*>(garbage.data());
    // The fixed seed gives the same bytes in every run, so a failure can be repeated.
    QRandomGenerator generator(1234);
    // The size is a multiple of 4, so the words cover the uninitialised buffer completely.
    generator.fillRange(words, garbage.size() / 4);
    qsizetype lineEnds = 0;
    for (char& byte : garbage) {
        // A NUL would end the text early and leave the rest unread.
        if (byte == 0)
            byte = 'x';
        if (byte == '\n' || byte == '\r')
            ++lineEnds;
    }
    put(path("garbage.dat"), garbage);
    const QStringList entries = ReadTextList(path("garbage.dat"));
    QVERIFY(entries.size() > 0);
    // An upper bound, not an exact count: a CR LF pair is counted twice above but ends one line.
    // The extra 1 allows for a last line without a line end.
    QVERIFY(entries.size() <= lineEnds + 1);
}

void TestTextListFile::writeReplacesAndKeepsMode()
{
    const QString file = path("list.dat");
    // Longer than the new content, so overwriting without truncation would leave a visible tail.
    put(file, "old entry that is longer\r\n");
    // The usual defaults would not give 0640, so finding it afterwards shows that the mode was
    // carried over.
    QVERIFY(::chmod(QFile::encodeName(file).constData(), 0640) == 0);
    WriteTextList(file, {"new"});
    QCOMPARE(contents(file), QByteArray("new\r\n"));
    struct stat info {};
    QCOMPARE(::stat(QFile::encodeName(file).constData(), &info), 0);
    QCOMPARE(info.st_mode & 0777, 0640u);
    QCOMPARE(leftovers(), QStringList{"list.dat"});
}

void TestTextListFile::writingIntoBadPlaceFails_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("target is a folder") << "folder.dat";
    // Missing folders are not created on the way; the write has to fail.
    QTest::newRow("folder missing") << "no/such/list.dat";
}

void TestTextListFile::writingIntoBadPlaceFails()
{
    QFETCH(QString, name);
    QVERIFY(QDir(m_dir->path()).mkdir("folder.dat"));
    try {
        WriteTextList(path(name), {"a"});
        QFAIL("no error raised");
    } catch (const AppError& error) {
        QCOMPARE(error.message(), QStringLiteral("Cannot create file %1").arg(path(name)));
    }
    // The folder in the target's place must not have been removed or replaced.
    QVERIFY(QFileInfo(path("folder.dat")).isDir());
}

void TestTextListFile::writingProtectedTargetsFails_data()
{
    QTest::addColumn<bool>("folderWritable");
    QTest::addColumn<bool>("fileWritable");
    // The folder's rights alone would allow swapping in a new file, so failure here means the
    // file's own read-only mode is respected.
    QTest::newRow("read-only file in writable folder") << true << false;
    // Overwriting in place would be allowed here, so failure means the writer does not fall back
    // on it.
    QTest::newRow("writable file in read-only folder") << false << true;
}

void TestTextListFile::writingProtectedTargetsFails()
{
    QFETCH(bool, folderWritable);
    QFETCH(bool, fileWritable);
    const QByteArray folder = QFile::encodeName(path("shared"));
    const QString file = path("shared/list.dat");
    QVERIFY(QDir(m_dir->path()).mkdir("shared"));
    put(file, "kept\r\n");
    // The other user owns both folder and file, so the owner bits set below are the ones that
    // apply to it.
    const unsigned uid = UnprivilegedUid();
    QCOMPARE(::chown(folder.constData(), uid, uid), 0);
    QCOMPARE(::chown(QFile::encodeName(file).constData(), uid, uid), 0);
    QCOMPARE(::chmod(QFile::encodeName(file).constData(), fileWritable ? 0644 : 0444), 0);
    QCOMPARE(::chmod(folder.constData(), folderWritable ? 0755 : 0555), 0);

    // Same result codes as in readingUnreadableFileFails(): 0 is the expected error.
    const int result = RunUnprivileged([&] {
        try {
            WriteTextList(file, {"new"});
            return 1;
        } catch (const AppError& error) {
            return error.message() == QStringLiteral("Cannot create file %1").arg(file) ? 0 : 2;
        }
    });
    ::chmod(folder.constData(), 0755);
    QCOMPARE(result, 0);
    QCOMPARE(contents(file), QByteArray("kept\r\n"));
    QCOMPARE(QDir(path("shared")).entryList(QDir::Files | QDir::Hidden), QStringList{"list.dat"});
}

void TestTextListFile::halfWayFailureKeepsOldFile()
{
    // A file size limit makes the write fail after its first bytes, as a full
    // disk would.
    const QString file = path("list.dat");
    put(file, "old\r\n");
    QStringList big;
    // An entry takes at least 42 bytes with its line end, so the whole is over 420000 bytes and
    // passes the limit of 4096 after roughly the first hundred.
    for (int i = 0; i < 10000; ++i)
        big.append(QStringLiteral("/some/rather/long/folder/name/clip-%1.flv").arg(i));

    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default this signal ends the process. Ignored, it lets the write return an error that the
    // code can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // The soft limit alone is lowered; with the hard limit unchanged, the old value can be set
    // again without privileges.
    struct rlimit limited = saved;
    limited.rlim_cur = 4096;
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    // Kept for checking after the limit is lifted, because a failed check returns at once and
    // would leave the limit in force. It stays empty if nothing is thrown.
    QString message;
    try {
        WriteTextList(file, big);
    } catch (const AppError& error) {
        message = error.message();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    // Restored after the limit, so no write can meet the low limit with the default action in
    // place.
    std::signal(SIGXFSZ, oldHandler);

    QCOMPARE(message, QStringLiteral("Cannot create file %1").arg(file));
    QCOMPARE(contents(file), QByteArray("old\r\n"));
    QCOMPARE(leftovers(), QStringList{"list.dat"});
}

// Runs without a GUI application, so this test needs no display.
QTEST_GUILESS_MAIN(TestTextListFile)
#include "tst_textlistfile.moc"
