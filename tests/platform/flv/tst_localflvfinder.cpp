#include "flvbytes.h"
#include "platform/flv/flvkeyframefinder.h"
#include "platform/flv/localfilereader.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace FlvBytes;

namespace {

constexpr int Timeout = 10000;

// The last whole tag's time, from the bytes, as the movie counts it.
double LastTagSeconds(const QByteArray& bytes, qint64 firstTimeMs = 0)
{
    const std::vector<FlvTag> tags = ScanFlvTags(bytes, 0);
    return (tags.back().timeMs - firstTimeMs) / 1000.0;
}

} // namespace

// Keyframes of local FLVs found by reading tags at byte offsets, as on a web
// server, with a keyframe index trusted only where it points at keyframes, and
// the file's end followed while it is written.
class TestLocalFlvFinder : public QObject {
    Q_OBJECT

private slots:
    void init();

    void searches_data();
    void searches();
    void findsTheEnd_data();
    void findsTheEnd();
    void followsAFileThatGrows();
    void searchesWithItsOwnLength();

private:
    std::shared_ptr<LocalFileReader> write(const QByteArray& bytes);

    QTemporaryDir m_dir;
    QString m_path;
};

void TestLocalFlvFinder::init()
{
    QVERIFY(m_dir.isValid());
    m_path = m_dir.filePath("movie.flv");
}

std::shared_ptr<LocalFileReader> TestLocalFlvFinder::write(const QByteArray& bytes)
{
    QFile file(m_path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        return nullptr;
    return std::make_shared<LocalFileReader>(QFile::encodeName(m_path));
}

void TestLocalFlvFinder::searches_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<qint64>("offset"); // -1: left to libmpv
    QTest::addColumn<double>("landing");

    const Movie movie = MakeMovie(60000, 2000, 3000);
    QTest::newRow("no index") << movie.bytes << 47.5 << movie.keyframeFor(47500).offset << 46.0;
    // Positions a few bytes into the tags listed.
    const Movie nowhere = WithKeyframeIndex(movie, 7);
    QTest::newRow("index pointing nowhere") << nowhere.bytes << 47.5 << nowhere.keyframeFor(47500).offset << 46.0;
    QTest::newRow("index that is right") << WithKeyframeIndex(movie).bytes << 47.5 << qint64(-1) << 0.0;
    // A recording cut off in its last tag: the end is its last whole tag.
    const QByteArray cut = movie.bytes.chopped(1500);
    QTest::newRow("truncated last tag") << cut << 59.99 << movie.keyframeFor(59990).offset << 58.0;
    // A screencast: keyframes far larger than a read around the target.
    const Movie screencast = MakeMovie(60000, 10000, 100, -1, 0, 612 * 1024);
    QTest::newRow("large keyframes") << screencast.bytes << 47.5 << screencast.keyframeFor(47500).offset << 40.0;
    const Movie late = MakeMovie(60000, 2000, 3000, -1, 5000);
    QTest::newRow("times from 5 s") << late.bytes << 30.5 << late.keyframeFor(5000 + 30500).offset << 30.0;
}

void TestLocalFlvFinder::searches()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, seconds);
    QFETCH(qint64, offset);
    QFETCH(double, landing);

    const std::shared_ptr<LocalFileReader> reader = write(bytes);
    QVERIFY(reader);
    FlvKeyframeFinder finder(reader, FlvKeyframeFinder::Source::LocalFile);
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QSignalSpy failed(&finder, &FlvKeyframeFinder::failed);
    finder.find(seconds, 60);
    QVERIFY(QTest::qWaitFor([&] { return !found.isEmpty() || !failed.isEmpty(); }, Timeout));
    if (offset < 0) {
        QCOMPARE(found.size(), 0);
        QVERIFY(!finder.isUsable());
        return;
    }
    QCOMPARE(failed.size(), 0);
    QCOMPARE(found.first().at(0).toLongLong(), offset);
    QCOMPARE(found.first().at(1).toDouble(), landing);
    // A keyframe's tag where it was found.
    QCOMPARE(int(bytes[offset]), 9);
    QCOMPARE(quint8(bytes[offset + 11]) >> 4, 1);
    QVERIFY(finder.isUsable());
}

void TestLocalFlvFinder::findsTheEnd_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<double>("seconds");
    const Movie movie = MakeMovie(20000, 2000, 3000);
    QTest::newRow("whole") << movie.bytes << LastTagSeconds(movie.bytes);
    const QByteArray cut = movie.bytes.chopped(1000);
    QTest::newRow("last tag cut") << cut << LastTagSeconds(cut);
    QVERIFY(LastTagSeconds(cut) < LastTagSeconds(movie.bytes));
    // Pictures of 600 KB: the tail read at first holds no whole tag.
    const Movie large = MakeMovie(2000, 2000, 600 * 1024);
    QTest::newRow("large tags, cut") << large.bytes.chopped(1000) << LastTagSeconds(large.bytes.chopped(1000));
    const Movie late = MakeMovie(20000, 2000, 3000, -1, 5000);
    QTest::newRow("times from 5 s") << late.bytes << LastTagSeconds(late.bytes, 5000);
}

void TestLocalFlvFinder::findsTheEnd()
{
    QFETCH(QByteArray, bytes);
    QFETCH(double, seconds);
    const std::shared_ptr<LocalFileReader> reader = write(bytes);
    QVERIFY(reader);
    FlvKeyframeFinder finder(reader, FlvKeyframeFinder::Source::LocalFile);
    QSignalSpy ends(&finder, &FlvKeyframeFinder::endFound);
    QVERIFY(ends.wait(Timeout));
    QCOMPARE(ends.first().at(0).toDouble(), seconds);
    QCOMPARE(ends.first().at(1).toBool(), false);
    // Nothing changes: nothing more is said.
    QVERIFY(!ends.wait(2500));
}

// A recording still being written, its last tag always cut: each time its end
// is looked at, the last whole tag, and a search at the end finds the newest
// keyframe. Cut shorter, it is said to have shrunk, not grown.
void TestLocalFlvFinder::followsAFileThatGrows()
{
    const Movie movie = MakeMovie(30000, 2000, 3000);
    // The keyframe at `ms` whole, then the bytes cut in a later tag.
    const auto upTo = [&](qint64 ms) { return movie.bytes.first(movie.keyframeFor(ms).offset + 6000); };
    const std::shared_ptr<LocalFileReader> reader = write(upTo(10000));
    QVERIFY(reader);
    FlvKeyframeFinder finder(reader, FlvKeyframeFinder::Source::LocalFile);
    QSignalSpy ends(&finder, &FlvKeyframeFinder::endFound);
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QVERIFY(ends.wait(Timeout));
    QCOMPARE(ends.last().at(1).toBool(), false);
    for (const qint64 ms : {16000, 22000}) {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::Append));
        const qint64 before = file.size();
        file.write(upTo(ms).sliced(before));
        file.close();
        QTRY_VERIFY_WITH_TIMEOUT(ends.size() >= 2 && ends.last().at(0).toDouble() == LastTagSeconds(upTo(ms)), Timeout);
        QCOMPARE(ends.last().at(1).toBool(), true);
        // Sought past what was there when the file was opened.
        finder.find(ms / 1000.0, ends.last().at(0).toDouble());
        QVERIFY(found.wait(Timeout));
        QCOMPARE(found.last().at(0).toLongLong(), movie.keyframeFor(ms).offset);
    }
    ends.clear();
    QVERIFY(QFile::resize(m_path, upTo(12000).size()));
    QVERIFY(ends.wait(Timeout));
    QCOMPARE(ends.last().at(0).toDouble(), LastTagSeconds(upTo(12000)));
    QCOMPARE(ends.last().at(1).toBool(), false);
    finder.find(20, 22);
    QVERIFY(found.wait(Timeout));
    QCOMPARE(found.last().at(0).toLongLong(), movie.keyframeFor(12000).offset);
}

// A recording cut off has no length libmpv could tell: the file's own, from
// its last whole tag, stands in.
void TestLocalFlvFinder::searchesWithItsOwnLength()
{
    const Movie movie = MakeMovie(30000, 2000, 3000);
    const std::shared_ptr<LocalFileReader> reader = write(movie.bytes.chopped(700));
    QVERIFY(reader);
    FlvKeyframeFinder finder(reader, FlvKeyframeFinder::Source::LocalFile);
    QSignalSpy ends(&finder, &FlvKeyframeFinder::endFound);
    QSignalSpy found(&finder, &FlvKeyframeFinder::found);
    QVERIFY(ends.wait(Timeout));
    finder.find(25.5, 0);
    QVERIFY(found.wait(Timeout));
    QCOMPARE(found.first().at(0).toLongLong(), movie.keyframeFor(25500).offset);
}

QTEST_GUILESS_MAIN(TestLocalFlvFinder)
#include "tst_localflvfinder.moc"
