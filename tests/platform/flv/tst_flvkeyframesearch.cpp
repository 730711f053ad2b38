#include "flvbytes.h"
#include "platform/flv/flvkeyframesearch.h"

#include <QtTest>

#include <cmath>
#include <limits>

using namespace FlvBytes;

namespace {

// A search run as the movie runs it: the file's first bytes read with its
// header, then the reads it asks for until it answers.
struct Outcome {
    std::optional<FlvTag> keyframe;
    int reads = 0;
    qint64 bytesRead = 0;
    std::vector<FlvKeyframeSearch::Range> ranges;
};

Outcome Search(FlvKeyframeSearch& search, const Movie& movie, qint64 targetMs, double durationSeconds)
{
    search.setDuration(durationSeconds);
    Outcome outcome;
    while (outcome.reads < 20) {
        if ((outcome.keyframe = search.keyframeFor(targetMs)))
            break;
        const FlvKeyframeSearch::Range range = search.nextRead(targetMs);
        if (range.to <= range.from)
            break;
        ++outcome.reads;
        outcome.bytesRead += range.to - range.from;
        outcome.ranges.push_back(range);
        // What the file holds of the range; a server claiming more than it has
        // sends nothing past its true end.
        const qint64 from = std::clamp<qint64>(range.from, 0, movie.bytes.size());
        const qint64 to = std::clamp<qint64>(range.to, from, movie.bytes.size());
        search.learn(range, ScanFlvTags(QByteArrayView(movie.bytes).sliced(from, to - from), from));
    }
    return outcome;
}

// As a claimed size: the movie's own.
constexpr qint64 OwnSize = -1;

FlvKeyframeSearch Prepared(const Movie& movie, qint64 claimedSize = OwnSize)
{
    const QByteArray start = movie.bytes.first(32 * 1024);
    FlvKeyframeSearch search(*ReadFlvHeader(start), claimedSize == OwnSize ? movie.bytes.size() : claimedSize);
    search.learn({0, start.size()}, ScanFlvTags(start, 0));
    return search;
}

constexpr qint64 Int64Max = std::numeric_limits<qint64>::max();
constexpr qint64 Int64Min = std::numeric_limits<qint64>::min();
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
// Milliseconds of FLV tag times, which have 32 bits.
constexpr double LongestFlvSeconds = 4294967.295;

} // namespace

// Finding the keyframe at or before a time in an FLV without index, reading
// as little of it as can be.
class TestFlvKeyframeSearch : public QObject {
    Q_OBJECT

private slots:
    void findsTheKeyframe_data();
    void findsTheKeyframe();
    void keyframesLargerThanAStep_data();
    void keyframesLargerThanAStep();
    void laterSearchesUseWhatWasRead();
    void nothingLeftToRead();
    void claimsThatMakeNoSense_data();
    void claimsThatMakeNoSense();
    void readsStayBoundedForFastMovies();
};

void TestFlvKeyframeSearch::findsTheKeyframe_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("keyframeMs");
    QTest::addColumn<qint64>("heavyFromMs");
    QTest::addColumn<qint64>("targetMs");
    QTest::addColumn<int>("mostReads");

    QTest::newRow("80 % of a minute") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(48000) << 3;
    QTest::newRow("just before a keyframe") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(47999) << 3;
    QTest::newRow("on a keyframe") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(30000) << 3;
    QTest::newRow("near the start") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(300) << 3;
    QTest::newRow("near the end") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(59900) << 3;
    QTest::newRow("past the end") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(75000) << 3;
    QTest::newRow("rare keyframes") << qint64(60000) << qint64(10000) << qint64(-1) << qint64(39000) << 5;
    QTest::newRow("rate rising in the middle") << qint64(60000) << qint64(2000) << qint64(20000) << qint64(15000) << 5;
    QTest::newRow("an hour") << qint64(3600000) << qint64(2000) << qint64(-1) << qint64(2880000) << 4;
    QTest::newRow("an hour, rate rising") << qint64(3600000) << qint64(4000) << qint64(600000) << qint64(300000) << 6;
}

void TestFlvKeyframeSearch::findsTheKeyframe()
{
    QFETCH(qint64, durationMs);
    QFETCH(qint64, keyframeMs);
    QFETCH(qint64, heavyFromMs);
    QFETCH(qint64, targetMs);
    QFETCH(int, mostReads);

    const Movie movie = MakeMovie(durationMs, keyframeMs, 500, heavyFromMs);
    FlvKeyframeSearch search = Prepared(movie);
    const Outcome outcome = Search(search, movie, targetMs, durationMs / 1000.0);
    QVERIFY(outcome.keyframe);
    const Keyframe expected = movie.keyframeFor(targetMs);
    QCOMPARE(outcome.keyframe->offset, expected.offset);
    QCOMPARE(outcome.keyframe->timeMs, expected.timeMs);
    QVERIFY2(outcome.reads <= mostReads, qPrintable(QString::number(outcome.reads)));
    // Not much more than the stretch between two keyframes.
    const double bytesPerMs = double(movie.bytes.size()) / double(durationMs);
    const double keyframeStretch = bytesPerMs * keyframeMs * (heavyFromMs >= 0 ? 4 : 1);
    QVERIFY2(outcome.bytesRead < 2 * keyframeStretch + 200 * 1024,
             qPrintable(QStringLiteral("%1 bytes in %2 reads").arg(outcome.bytesRead).arg(outcome.reads)));
}

void TestFlvKeyframeSearch::keyframesLargerThanAStep_data()
{
    QTest::addColumn<qint64>("targetMs");

    QTest::newRow("just after a keyframe") << qint64(30100);
    QTest::newRow("between keyframes") << qint64(34000);
    QTest::newRow("just before a keyframe") << qint64(39900);
    QTest::newRow("in the first interval") << qint64(6000);
    QTest::newRow("in the last interval") << qint64(55000);
    // Every place a guess can fall, in a keyframe or between them.
    for (qint64 ms = 0; ms < 60000; ms += 1300)
        QTest::addRow("at %.1f s", ms / 1000.0) << ms;
}

// A screencast: a 612 KB keyframe every 10 s and little between them, 74 kB/s
// on average, so reads around a guess fall inside a keyframe and find nothing.
void TestFlvKeyframeSearch::keyframesLargerThanAStep()
{
    QFETCH(qint64, targetMs);

    const Movie movie = MakeMovie(60000, 10000, 100, -1, 0, 612 * 1024);
    FlvKeyframeSearch search = Prepared(movie);
    const Outcome outcome = Search(search, movie, targetMs, 60);
    QVERIFY(outcome.keyframe);
    QCOMPARE(outcome.keyframe->offset, movie.keyframeFor(targetMs).offset);
    // Within what the finder allows a search, and far from the whole file.
    const qint64 interval = movie.bytes.size() / 6;
    QVERIFY2(outcome.reads <= 10 && outcome.bytesRead < 5 * interval,
             qPrintable(QStringLiteral("%1 bytes in %2 reads").arg(outcome.bytesRead).arg(outcome.reads)));
}

void TestFlvKeyframeSearch::laterSearchesUseWhatWasRead()
{
    const Movie movie = MakeMovie(60000, 2000, 500, -1, 5000);
    FlvKeyframeSearch search = Prepared(movie);
    // Times are the file's own, which here start at 5 s.
    const Outcome first = Search(search, movie, 5000 + 48000, 60);
    QVERIFY(first.keyframe);
    QCOMPARE(first.keyframe->timeMs, 5000 + 48000);
    const Outcome again = Search(search, movie, 5000 + 48100, 60);
    QVERIFY(again.keyframe);
    QCOMPARE(again.keyframe->timeMs, 5000 + 48000);
    QCOMPARE(again.reads, 0);
    // Back to the start: the first bytes, read with the header, have it.
    const Outcome start = Search(search, movie, 5000, 60);
    QVERIFY(start.keyframe);
    QCOMPARE(start.keyframe->offset, movie.mediaOffset + Tag(8, 0, "\xaf\x01" + QByteArray(180, 's')).size());
    QCOMPARE(start.reads, 0);
}

void TestFlvKeyframeSearch::nothingLeftToRead()
{
    // No keyframe at all: the search ends instead of reading on for ever.
    Movie movie = MakeMovie(20000, 2000);
    for (const Keyframe& keyframe : movie.keyframes)
        movie.bytes[keyframe.offset + 11] = 0x27;
    FlvKeyframeSearch search = Prepared(movie);
    const Outcome outcome = Search(search, movie, 12000, 20);
    QVERIFY(!outcome.keyframe);
    QVERIFY(outcome.reads < 20);
}

void TestFlvKeyframeSearch::claimsThatMakeNoSense_data()
{
    QTest::addColumn<qint64>("claimedSize");
    QTest::addColumn<double>("durationSeconds");
    QTest::addColumn<qint64>("targetMs");
    QTest::addColumn<bool>("makesSense");

    const qint64 tebibyte = qint64(1) << 40;
    // 2^40 bytes in a minute is 18 GB a second: no FLV has that rate.
    QTest::newRow("2^40 bytes in a minute") << tebibyte << 60.0 << qint64(48000) << false;
    QTest::newRow("2^40 bytes in 10 s") << tebibyte << 10.0 << qint64(5000) << false;
    QTest::newRow("2^40 bytes over the longest FLV") << tebibyte << LongestFlvSeconds << qint64(48000) << true;
    QTest::newRow("2^40 bytes, target 2^40 ms") << tebibyte << LongestFlvSeconds << tebibyte << true;
    QTest::newRow("INT64_MAX bytes") << Int64Max << 60.0 << qint64(48000) << false;
    QTest::newRow("INT64_MAX bytes over the longest FLV") << Int64Max << LongestFlvSeconds << qint64(48000) << false;
    QTest::newRow("INT64_MAX bytes, target INT64_MAX") << Int64Max << 60.0 << Int64Max << false;
    QTest::newRow("negative size") << qint64(-1000) << 60.0 << qint64(48000) << false;
    QTest::newRow("INT64_MIN size") << Int64Min << 60.0 << qint64(48000) << false;
    QTest::newRow("zero size") << qint64(0) << 60.0 << qint64(48000) << false;
    QTest::newRow("size ending before the first picture") << qint64(100) << 60.0 << qint64(48000) << false;
    QTest::newRow("NaN duration") << OwnSize << NaN << qint64(48000) << false;
    QTest::newRow("infinite duration") << OwnSize << Infinity << qint64(48000) << false;
    QTest::newRow("negative infinite duration") << OwnSize << -Infinity << qint64(48000) << false;
    QTest::newRow("zero duration") << OwnSize << 0.0 << qint64(48000) << false;
    QTest::newRow("negative duration") << OwnSize << -60.0 << qint64(48000) << false;
    QTest::newRow("tiniest duration") << OwnSize << 5e-324 << qint64(48000) << false;
    QTest::newRow("duration past FLV's times") << OwnSize << 1e300 << qint64(48000) << false;
    QTest::newRow("target INT64_MAX") << OwnSize << 60.0 << Int64Max << true;
    QTest::newRow("target INT64_MIN") << OwnSize << 60.0 << Int64Min << true;
    QTest::newRow("negative target") << OwnSize << 60.0 << qint64(-5000) << true;
    QTest::newRow("target past the end") << OwnSize << 60.0 << qint64(90000) << true;
}

// Sizes and durations come from the server and the file: whatever they claim,
// the search reads only within the claimed file, a few megabytes at a time,
// and gives way to libmpv's own seek where they make no sense.
void TestFlvKeyframeSearch::claimsThatMakeNoSense()
{
    QFETCH(qint64, claimedSize);
    QFETCH(double, durationSeconds);
    QFETCH(qint64, targetMs);
    QFETCH(bool, makesSense);

    const Movie movie = MakeMovie(60000, 2000, 3000);
    FlvKeyframeSearch search = Prepared(movie, claimedSize);
    const qint64 fileSize = claimedSize == OwnSize ? movie.bytes.size() : claimedSize;
    QCOMPARE(search.setDuration(durationSeconds), makesSense);
    const Outcome outcome = Search(search, movie, targetMs, durationSeconds);
    for (const FlvKeyframeSearch::Range& range : outcome.ranges) {
        const QString asked = QStringLiteral("%1-%2").arg(range.from).arg(range.to);
        QVERIFY2(range.from >= 0 && range.to <= fileSize, qPrintable(asked));
        QVERIFY2(range.to - range.from <= FlvKeyframeSearch::MostBytesPerRead, qPrintable(asked));
    }
    if (!makesSense) {
        QVERIFY(!outcome.keyframe);
        QCOMPARE(outcome.reads, 0);
    } else if (claimedSize == OwnSize) {
        // Inside the file, the keyframe the target asks for.
        const Keyframe expected = movie.keyframeFor(targetMs);
        if (targetMs < 0) {
            QVERIFY(!outcome.keyframe);
        } else {
            QVERIFY(outcome.keyframe);
            QCOMPARE(outcome.keyframe->offset, expected.offset);
        }
    }
}

// A movie of 2 MB a second: reading 3 s around a guess would take more than
// a read may, yet the keyframe is found.
void TestFlvKeyframeSearch::readsStayBoundedForFastMovies()
{
    const Movie movie = MakeMovie(20000, 4000, 80000);
    FlvKeyframeSearch search = Prepared(movie);
    const Outcome outcome = Search(search, movie, 13500, 20);
    QVERIFY(outcome.keyframe);
    QCOMPARE(outcome.keyframe->offset, movie.keyframeFor(13500).offset);
    for (const FlvKeyframeSearch::Range& range : outcome.ranges)
        QVERIFY2(range.to - range.from <= FlvKeyframeSearch::MostBytesPerRead,
                 qPrintable(QStringLiteral("%1-%2").arg(range.from).arg(range.to)));
    QVERIFY2(outcome.reads <= 6, qPrintable(QString::number(outcome.reads)));
}

QTEST_APPLESS_MAIN(TestFlvKeyframeSearch)
#include "tst_flvkeyframesearch.moc"
