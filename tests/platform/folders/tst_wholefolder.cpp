/*
 * Checks how a folder's FLV files and subfolders are listed and how names are sorted without
 * regard to case. The listing tests fill a real temporary folder with files, links, a pipe and
 * loops, then compare the names returned or the error raised. The sorting tests use names in
 * memory only, comparing SortIgnoringCase with a plain QString comparison over fixed and random
 * names. A fresh folder is made before each test and each data row, so none sees what another left
 * behind.
 */
#include "platform/base/apperror.h"
#include "platform/base/filenamecodec.h"
#include "platform/folders/foldernames.h"
#include "platform/folders/wholefolder.h"
#include "support/unprivileged.h"

#include <QRandomGenerator>
#include <QtTest>

#include <algorithm>
#include <iterator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The helpers use system calls, as links, pipes and modes need. A check that fails inside a helper
// leaves only the helper: the test goes on, already marked as failed.
class TestWholeFolder : public QObject {
    Q_OBJECT

private slots:
    void init();
    void flvFilesByNameAndType();
    void subfoldersByType();
    void unreadable_data();
    void unreadable();
    void withoutReadPermission_data();
    void withoutReadPermission();
    void sortsIgnoringCase();
    void sortsAsQStringCompareIgnoringCase_data();
    void sortsAsQStringCompareIgnoringCase();

private:
    // Gives bytes as the system calls take them, with the name appended unchanged.
    QByteArray path(const QByteArray& name) const { return QFile::encodeName(m_dir->path()) + '/' + name; }
    void makeFile(const QByteArray& name) const
    {
        const int fd = ::open(path(name).constData(), O_CREAT | O_WRONLY, 0644);
        QVERIFY2(fd >= 0, name.constData());
        ::close(fd);
    }
    void makeFolder(const QByteArray& name) const { QCOMPARE(::mkdir(path(name).constData(), 0755), 0); }
    // The target is stored as written and resolved from the link's own folder. It need not exist,
    // which is how dangling and looping links are made.
    void makeLink(const QByteArray& target, const QByteArray& name) const
    {
        QCOMPARE(::symlink(target.constData(), path(name).constData()), 0);
    }

    // Held by pointer so that init can replace it; the folder before is removed with its object.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestWholeFolder::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestWholeFolder::flvFilesByNameAndType()
{
    makeFile("a.flv");
    makeFile("B.FLV");
    makeFile("c.Flv");
    // Near misses from here on: another ending, no dot before "flv", a hidden name, and then
    // things named like FLVs that are no regular files.
    makeFile("d.flv.txt");
    makeFile("e.mp4");
    makeFile("flv");
    makeFile(".hidden.flv");
    makeFolder("x.flv");
    makeLink("a.flv", "link.flv");
    makeLink("x.flv", "folderlink.flv");
    makeLink("missing.flv", "dangling.flv");
    makeLink("loop.flv", "loop.flv");
    QCOMPARE(::mkfifo(path("pipe.flv").constData(), 0644), 0);

    // A link counts as what it leads to, so link.flv stays and folderlink.flv goes. Broken and
    // looping links are skipped without an error. By plain code units B.FLV would come before
    // a.flv.
    QCOMPARE(ReadFlvFileNames(m_dir->path()), (QStringList{"a.flv", "B.FLV", "c.Flv", "link.flv"}));
}

void TestWholeFolder::subfoldersByType()
{
    makeFolder("zeta");
    makeFolder("Alpha");
    makeFolder(".git");
    makeFile("file");
    makeLink("zeta", "linked");
    makeLink("nowhere", "dangling");
    makeLink("file", "filelink");

    // The link to a folder is kept under its own name; hidden folders, files and links leading to
    // no folder are left out.
    QCOMPARE(ReadSubfolderNames(m_dir->path()), (QStringList{"Alpha", "linked", "zeta"}));
}

void TestWholeFolder::unreadable_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("reason");

    // Nothing makes "gone", so opening it fails. The reasons are the system's English error texts,
    // compared word for word.
    QTest::newRow("missing") << QByteArray("gone") << "No such file or directory";
    QTest::newRow("a file") << QByteArray("file.flv") << "Not a directory";
    QTest::newRow("link loop") << QByteArray("loop") << "Too many levels of symbolic links";
}

void TestWholeFolder::unreadable()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, reason);
    makeFile("file.flv");
    makeLink("loop", "loop");
    const QString folder = DecodeFileName(path(name));
    // Both readers have the same signature, and both must raise the same message.
    for (const auto& read : {ReadFlvFileNames, ReadSubfolderNames}) {
        try {
            read(folder);
            QFAIL("no error raised");
        } catch (const AppError& error) {
            QCOMPARE(error.message(), QStringLiteral("Cannot open folder %1: %2").arg(folder, reason));
        }
    }
}

void TestWholeFolder::withoutReadPermission_data()
{
    QTest::addColumn<bool>("files");
    QTest::newRow("files") << true;
    QTest::newRow("subfolders") << false;
}

void TestWholeFolder::withoutReadPermission()
{
    QFETCH(bool, files);
    // Searchable but not readable: the names cannot be listed.
    QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0755), 0);
    // The folder above was opened to others first, because QTemporaryDir gives access to its owner
    // alone. Mode 0311 then leaves nobody the right to read "locked", while others may still pass
    // through it.
    makeFolder("locked");
    makeFile("locked/a.flv");
    QCOMPARE(::chmod(path("locked").constData(), 0311), 0);
    const QString folder = DecodeFileName(path("locked"));

    // Root could list the folder in spite of its mode. The number tells what happened: 0 the
    // expected message, 1 no error, 2 another message.
    const int result = RunUnprivileged([&] {
        try {
            files ? ReadFlvFileNames(folder) : ReadSubfolderNames(folder);
            return 1;
        } catch (const AppError& error) {
            return error.message() == QStringLiteral("Cannot open folder %1: Permission denied").arg(folder) ? 0 : 2;
        }
    });
    ::chmod(path("locked").constData(), 0755);
    // Compared after the mode is put back: a failure returns at once, and the folder could then
    // not be cleaned up.
    QCOMPARE(result, 0);
}

void TestWholeFolder::sortsIgnoringCase()
{
    QStringList names{"b.flv", "C.flv", "a.flv", "B.flv", QString::fromUtf8("\xc3\x89t\xc3\xa9.flv"), "e.flv", "A.flv"};
    SortIgnoringCase(names);
    // Names equal but for case fall back to plain order, so A.flv precedes a.flv. The accented
    // name comes last by its code, not beside e as a dictionary would have it.
    QCOMPARE(names, (QStringList{"A.flv", "a.flv", "B.flv", "b.flv", "C.flv", "e.flv", QString::fromUtf8("\xc3\x89t\xc3\xa9.flv")}));
}

namespace {

// The order names were sorted in before each name's case was folded once.
void SortByQStringCompare(QStringList& names)
{
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        // std::sort may swap elements that compare equal. The second comparison leaves only
        // identical strings equal, so there is one possible result.
        return order != 0 ? order < 0 : a < b;
    });
}

// A name of up to 8 units drawn from letters whose folding is unusual: pairs
// of cases, letters with no other case or three of them, a surrogate pair
// with cases, halves of pairs on their own, undecodable bytes as the codec
// keeps them, and the empty name's neighbours.
QString RandomName(QRandomGenerator& random)
{
    // The first four values of kind below are indexes into this list, so the two must change
    // together.
    static const QList<QStringList> pool{
        {"a", "A", "b", "B", "z", "Z", "_", "0", "9", ".", " ", "~"},
        {"\u00e9", "\u00c9", "\u00df", "\u1e9e", "\u00ff", "\u0178", "\u0131", "\u0130", "i", "I"},
        {"\u03c3", "\u03c2", "\u03a3", "\u01c4", "\u01c5", "\u01c6", "\u212a", "k", "K", "\u00b5", "\u03bc"},
        {"\U00010400", "\U00010428", "\U0001f600", "\U0001e900", "\U0001e922"},
    };
    QString name;
    // Counts 0 to 8 picks. A letter from the last list takes two UTF-16 units, so eight picks can
    // give 16.
    const int length = random.bounded(9);
    for (int i = 0; i < length; ++i) {
        const int kind = random.bounded(6);
        if (kind < 4) {
            const QStringList& letters = pool[kind];
            name += letters[random.bounded(letters.size())];
        } else if (kind == 4) {
            // Halves of surrogate pairs on their own, and the codec's escapes.
            static const char16_t halves[] = {0xD801, 0xDC00, 0xDC28, 0xDC80, 0xDCFF, 0xDBFF, 0xDFFF};
            // Halves picked one after the other can still meet as a pair: 0xD801 then 0xDC00 make
            // U+10400.
            name += QChar(halves[random.bounded(int(std::size(halves)))]);
        } else {
            // The upper bound is left out of the range. A slash may turn up, which does no harm as
            // these names never reach the disk.
            name += QChar(char16_t(random.bounded(0x20, 0x3000)));
        }
    }
    return name;
}

} // namespace

void TestWholeFolder::sortsAsQStringCompareIgnoringCase_data()
{
    QTest::addColumn<QStringList>("names");
    // All five fold to the same text, so the fallback order alone decides.
    QTest::newRow("cases of one name") << QStringList{"clip.flv", "Clip.flv", "CLIP.flv", "cLiP.FLV", "clip.FLV"};
    QTest::newRow("prefixes") << QStringList{"ab", "A", "a", "", "AB", "abc", "Ab"};
    QTest::newRow("folded outside ASCII") << QStringList{"\u00c9t\u00e9", "\u00e9T\u00c9", "\u00dfa", "ssa", "\u1e9ea", "\u03a3", "\u03c2", "\u03c3"};
    QTest::newRow("surrogate pairs") << QStringList{"\U00010400x", "\U00010428X", "\uffff", "\U0001f600", QString(QChar(0xD801)), QString(QChar(0xDC28)) + "x"};
    // A fixed seed gives the same names at each run, so a failure can be repeated. The generator
    // runs on from table to table, which makes the tables differ.
    QRandomGenerator random(20261215);
    for (int table = 0; table < 20; ++table) {
        QStringList names;
        for (int i = 0; i < 500; ++i)
            names.append(RandomName(random));
        // Some names again, in other cases.
        for (int i = 0; i < 100; ++i)
            names.append(random.bounded(2) ? names[random.bounded(500)].toUpper() : names[random.bounded(500)].toLower());
        // The number is the table's place in the loop, not a seed of its own.
        QTest::addRow("random names, seed row %d", table) << names;
    }
}

void TestWholeFolder::sortsAsQStringCompareIgnoringCase()
{
    QFETCH(QStringList, names);
    // Copied before either sort, so both start from the same order.
    QStringList expected = names;
    SortByQStringCompare(expected);
    SortIgnoringCase(names);
    QCOMPARE(names, expected);
}

QTEST_GUILESS_MAIN(TestWholeFolder)
#include "tst_wholefolder.moc"
