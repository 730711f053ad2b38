/*
 * Tests ReplaceFileAtomically and RemoveLeftovers on real files and symbolic links in a temporary
 * folder. Replacing through a link must change the file at its end and keep the link, and cleaning
 * up must remove only the temporary files of processes that have ended. init() gives each test and
 * each data row a new folder with an empty "store" in it, and names() lists a folder so that a
 * stray file makes the comparison fail.
 */
#include "platform/base/atomicfile.h"
#include "support/endedprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include <unistd.h>

namespace {

QByteArray Contents(const QString& path)
{
    QFile file(path);
    // The text for a failed open keeps a missing file apart from an empty one.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

bool Write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestAtomicFile : public QObject {
    Q_OBJECT

private slots:
    void init();

    void linkStaysAndTargetIsReplaced_data();
    void linkStaysAndTargetIsReplaced();
    void linkLoopFailsAndLeavesNothing();

    void leftoversOfEndedProcessesAreRemoved();
    void leftoversBesideTheLinkTarget();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // QDir::System is needed to list links that lead nowhere, such as the two of the link loop.
    // Sorting by name gives the lists a fixed order to compare.
    QStringList names(const QString& folder = QString()) const
    {
        return QDir(folder.isEmpty() ? m_dir->path() : folder).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestAtomicFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir(m_dir->path()).mkpath("store"));
}

void TestAtomicFile::linkStaysAndTargetIsReplaced_data()
{
    QTest::addColumn<QString>("linkText");
    QTest::addColumn<bool>("targetExists");
    QTest::newRow("relative link") << "store/list.dat" << true;
    // The folder's path differs from run to run, so this text is a placeholder that the test swaps
    // for the real target.
    QTest::newRow("absolute link") << "(absolute)" << true;
    QTest::newRow("link to a link") << "middle.lnk" << true;
    QTest::newRow("link to a missing file") << "store/list.dat" << false;
}

void TestAtomicFile::linkStaysAndTargetIsReplaced()
{
    QFETCH(QString, linkText);
    QFETCH(bool, targetExists);
    const QString target = path("store/list.dat");
    if (targetExists)
        QVERIFY(Write(target, "old\r\n"));
    if (linkText == "(absolute)")
        linkText = target;
    if (linkText == "middle.lnk")
        QVERIFY(QFile::link("store/list.dat", path("middle.lnk")));
    // The link text is stored as given, and a relative one is resolved from the folder of the
    // link, not from the current directory.
    QCOMPARE(::symlink(QFile::encodeName(linkText).constData(), QFile::encodeName(path("Favorites.dat")).constData()), 0);

    QVERIFY(ReplaceFileAtomically(path("Favorites.dat"), "new\r\n"));

    QVERIFY(QFileInfo(path("Favorites.dat")).isSymLink());
    QCOMPARE(QFileInfo(path("Favorites.dat")).canonicalFilePath(), QFileInfo(target).canonicalFilePath());
    if (linkText == "middle.lnk")
        QVERIFY(QFileInfo(path("middle.lnk")).isSymLink());
    QCOMPARE(Contents(target), QByteArray("new\r\n"));
    // Nothing but the target may remain, so a temporary file left beside it would be noticed here.
    QCOMPARE(names(path("store")), QStringList {"list.dat"});
}

void TestAtomicFile::linkLoopFailsAndLeavesNothing()
{
    // The two links point at each other, so there is no file at the end to replace. The call has
    // to report failure and must not put a file in place of a link.
    QVERIFY(QFile::link("b.lnk", path("a.lnk")));
    QVERIFY(QFile::link("a.lnk", path("b.lnk")));
    QVERIFY(!ReplaceFileAtomically(path("a.lnk"), "new\r\n"));
    QCOMPARE(names(), (QStringList {"a.lnk", "b.lnk", "store"}));
    QVERIFY(QFileInfo(path("a.lnk")).isSymLink());
}

void TestAtomicFile::leftoversOfEndedProcessesAreRemoved()
{
    const QString ended = QString::number(EndedProcess());
    const QString running = QString::number(::getpid());
    // A leftover is named after the file, then ".tmp-", the process id, a dash and a number.
    const QStringList leftovers {
        "Favorites.dat.tmp-" + ended + "-0",
        "Favorites.dat.tmp-" + ended + "-17",
    };
    // Each of these misses that pattern or its condition in one way: the process still runs (this
    // one, and process 1), the number is missing or has something after it, the id is no number or
    // is too large for one, or the name belongs to another file.
    const QStringList kept {
        "Favorites.dat",
        "Favorites.dat.tmp-" + running + "-0",
        "Favorites.dat.tmp-1-0",
        "Favorites.dat.tmp-" + ended,
        "Favorites.dat.tmp-" + ended + "-0x",
        "Favorites.dat.tmp-" + ended + "-0-1",
        "Favorites.dat.tmp--" + ended + "-0",
        "Favorites.dat.tmp-abc-0",
        "Favorites.dat.tmp-99999999999999-0",
        "Url.dat.tmp-" + ended + "-0",
        "xFavorites.dat.tmp-" + ended + "-0",
        "Favorites.dat.old",
    };
    for (const QString& name : leftovers + kept)
        QVERIFY(Write(path(name), "entry\r\n"));

    RemoveLeftovers(path("Favorites.dat"));

    // init() made "store", so it shows up in the listing too.
    QStringList expected = kept;
    expected << "store";
    expected.sort();
    QCOMPARE(names(), expected);
}

void TestAtomicFile::leftoversBesideTheLinkTarget()
{
    const QString ended = QString::number(EndedProcess());
    // The leftovers are looked for beside the link's target and under the target's name. list.dat
    // itself is not created, so this also covers a link to a missing file, and the one for
    // other.dat has to stay.
    QVERIFY(QFile::link("store/list.dat", path("Favorites.dat")));
    QVERIFY(Write(path("store/list.dat.tmp-" + ended + "-0"), "entry\r\n"));
    QVERIFY(Write(path("store/other.dat.tmp-" + ended + "-0"), "entry\r\n"));
    RemoveLeftovers(path("Favorites.dat"));
    QCOMPARE(names(path("store")), QStringList {"other.dat.tmp-" + ended + "-0"});
}

QTEST_GUILESS_MAIN(TestAtomicFile)
#include "tst_atomicfile.moc"
