/*
 * Checks that volume and mute last from one run to the next in a small text file, and that a
 * damaged, missing or unwritable file falls back to full volume with sound on. Every test gets an
 * empty temporary folder, and path names files in it, Volume.dat by default. A KeptVolume loads
 * the file, its level is changed, and the file is written either at once by flush or later from
 * the event loop.
 */
#include "app/keptvolume.h"
#include "support/endedprocess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Gives an empty array for a file that cannot be opened, so a test may poll for contents before
// the file exists.
QByteArray Contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestKeptVolume : public QObject {
    Q_OBJECT

private slots:
    void init();
    void parses_data();
    void parses();
    void keptForTheNextRun();
    void noFileIsFullVolumeAndWritesNothing();
    void unreadableFileIsFullVolume();
    void symbolicLinkKept();
    void writeKilledHalfWayLeavesTheOldVolume();
    void dragWritesTheLastVolume();

private:
    QString path(const QString& name = QStringLiteral("Volume.dat")) const { return m_dir->filePath(name); }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestKeptVolume::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY2(m_dir->isValid(), qPrintable(m_dir->errorString()));
}

// The two settings are read independently and in either order, and each falls back on its own: a
// bad or absent volume to 100, a bad or absent mute to off. Values out of range are not moved to
// the nearest limit, as -5 gives 100 and not 0.
void TestKeptVolume::parses_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("volume");
    QTest::addColumn<bool>("muted");

    QTest::newRow("as written") << KeptVolume::Format(35, true) << 35 << true;
    QTest::newRow("LF lines, mute last") << QByteArray("mute=no\nvolume=0\n") << 0 << false;
    QTest::newRow("empty") << QByteArray() << 100 << false;
    QTest::newRow("volume only") << QByteArray("volume=70\r\n") << 70 << false;
    QTest::newRow("mute only") << QByteArray("mute=yes\r\n") << 100 << true;
    QTest::newRow("above full") << QByteArray("volume=130\r\nmute=no\r\n") << 100 << false;
    QTest::newRow("negative") << QByteArray("volume=-5\r\n") << 100 << false;
    QTest::newRow("not a number") << QByteArray("volume=loud\r\nmute=perhaps\r\n") << 100 << false;
    // The length is passed because the bytes contain a zero, at which a plain C string would end.
    QTest::newRow("binary junk") << QByteArray("\xff\xfe\x01volume\x00=20", 14) << 100 << false;
    QTest::newRow("unknown lines skipped") << QByteArray("balance=3\r\nvolume=15\r\n") << 15 << false;
}

void TestKeptVolume::parses()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, volume);
    QFETCH(bool, muted);

    // Both start at values that differ from the expected ones, so the row passes only if Parse
    // sets both.
    int readVolume = -1;
    bool readMuted = !muted;
    KeptVolume::Parse(bytes, &readVolume, &readMuted);
    QCOMPARE(readVolume, volume);
    QCOMPARE(readMuted, muted);
}

// The inner block ends the first object before the second loads, so the file is all they share.
// The exact bytes are checked too: volume first, then mute, each line ending in CR LF.
void TestKeptVolume::keptForTheNextRun()
{
    {
        KeptVolume run;
        run.load(path());
        run.level()->set(35, true);
        run.flush();
    }
    QCOMPARE(Contents(path()), QByteArray("volume=35\r\nmute=yes\r\n"));
    KeptVolume next;
    next.load(path());
    QCOMPARE(next.level()->volume(), 35);
    QVERIFY(next.level()->isMuted());
}

void TestKeptVolume::noFileIsFullVolumeAndWritesNothing()
{
    KeptVolume kept;
    kept.load(path());
    QCOMPARE(kept.level()->volume(), SoundLevel::FullVolume);
    QVERIFY(!kept.level()->isMuted());
    // Leaves time for a delayed write, so that a load which wrongly counted as a change would show
    // up as a file.
    QTest::qWait(400);
    QVERIFY(!QFileInfo::exists(path()));
}

void TestKeptVolume::unreadableFileIsFullVolume()
{
    // A folder where the file belongs can be neither read nor replaced.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("Volume.dat")));
    KeptVolume kept;
    kept.load(path());
    QCOMPARE(kept.level()->volume(), SoundLevel::FullVolume);
    kept.level()->set(20, false);
    kept.flush();
    QVERIFY(QFileInfo(path()).isDir());
    // The folder must be the sole entry, so the failed save may not leave a temporary file beside
    // it.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList {"Volume.dat"});
}

void TestKeptVolume::symbolicLinkKept()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("store")));
    QFile target(path("store/volume.txt"));
    QVERIFY(target.open(QIODevice::WriteOnly));
    target.write("volume=50\r\n");
    target.close();
    // The link holds a relative path, which is resolved from the link's own folder. Saving has to
    // change the file it points to and leave the link in place.
    QVERIFY(QFile::link(QStringLiteral("store/volume.txt"), path()));

    KeptVolume kept;
    kept.load(path());
    QCOMPARE(kept.level()->volume(), 50);
    kept.level()->set(10, false);
    kept.flush();
    QVERIFY(QFileInfo(path()).isSymLink());
    QCOMPARE(Contents(path("store/volume.txt")), QByteArray("volume=10\r\nmute=no\r\n"));
}

void TestKeptVolume::writeKilledHalfWayLeavesTheOldVolume()
{
    QFile old(path());
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write(KeptVolume::Format(60, false));
    old.close();
    // With 1234 from EndedProcess() the name would be Volume.dat.tmp-1234-0. Loading must take the
    // volume from the complete old file and also delete this leftover.
    const QString leftover = path(QStringLiteral("Volume.dat.tmp-%1-0").arg(EndedProcess()));
    QFile half(leftover);
    QVERIFY(half.open(QIODevice::WriteOnly));
    half.write("volu");
    half.close();

    KeptVolume kept;
    kept.load(path());
    QCOMPARE(kept.level()->volume(), 60);
    QVERIFY(!QFileInfo::exists(leftover));
}

void TestKeptVolume::dragWritesTheLastVolume()
{
    KeptVolume kept;
    kept.load(path());
    // Six changes in a row, 90 down to 40, with no flush. The file has to appear by itself while
    // QTRY_COMPARE runs the event loop, and it must end up with the last value.
    for (int volume = 90; volume >= 40; volume -= 10)
        kept.level()->set(volume, false);
    QTRY_COMPARE(Contents(path()), QByteArray("volume=40\r\nmute=no\r\n"));
}

QTEST_GUILESS_MAIN(TestKeptVolume)
#include "tst_keptvolume.moc"
