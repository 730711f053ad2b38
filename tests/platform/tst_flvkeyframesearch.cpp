/*
 * Runs the keyframe search over movies built in memory and checks both the answer and what it cost
 * to get. Prepared feeds a search the movie's first 32 KiB; Search then alternates between asking
 * for the keyframe, asking which bytes to read next and handing the tags found there back through
 * learn. The search object keeps what it has learned, so a second Search on it goes on from there.
 * The expected keyframes come from the movie's own list.
 */
#include "flvbytes.h"
#include "platform/flv/flvkeyframesearch.h"

#include <QtTest>

using namespace FlvBytes;

namespace {

// A search run as the movie runs it: the file's first bytes read with its
// header, then the reads it asks for until it answers.
struct Outcome {
    std::optional<FlvTag> keyframe;
    int reads = 0;
    qint64 bytesRead = 0;
};

Outcome Search(FlvKeyframeSearch& search, const Movie& movie, qint64 targetMs, double durationSeconds)
{
    search.setDuration(durationSeconds);
    Outcome outcome;
    // The limit turns a search that never settles into a failed check instead of a hang.
    while (outcome.reads < 20) {
        // Asked before reading, so a search that already knows the answer gives it with reads
        // still at 0.
        if ((outcome.keyframe = search.keyframeFor(targetMs)))
            break;
        const FlvKeyframeSearch::Range range = search.nextRead(targetMs);
        // An empty range means that the search has nothing left to ask for.
        if (range.to <= range.from)
            break;
        ++outcome.reads;
        outcome.bytesRead += range.to - range.from;
        // Scanned with range.from as the base, so that tag offsets are places in the file and not
        // in the slice.
        search.learn(ScanFlvTags(QByteArrayView(movie.bytes).sliced(range.from, range.to - range.from), range.from));
    }
    return outcome;
}

FlvKeyframeSearch Prepared(const Movie& movie)
{
    // The movie must be at least this long and its header must end within these bytes, as the
    // result of ReadFlvHeader is used unchecked.
    const QByteArray start = movie.bytes.first(32 * 1024);
    FlvKeyframeSearch search(*ReadFlvHeader(start), movie.bytes.size());
    search.learn(ScanFlvTags(start, 0));
    return search;
}

} // namespace

// Finding the keyframe at or before a time in an FLV without index, reading
// as little of it as can be.
class TestFlvKeyframeSearch : public QObject {
    Q_OBJECT

private slots:
    void findsTheKeyframe_data();
    void findsTheKeyframe();
    void laterSearchesUseWhatWasRead();
    void nothingLeftToRead();
};

void TestFlvKeyframeSearch::findsTheKeyframe_data()
{
    QTest::addColumn<qint64>("durationMs");
    QTest::addColumn<qint64>("keyframeMs");
    // At -1 the movie's rate does not rise.
    QTest::addColumn<qint64>("heavyFromMs");
    QTest::addColumn<qint64>("targetMs");
    QTest::addColumn<int>("mostReads");

    QTest::newRow("80 % of a minute") << qint64(60000) << qint64(2000) << qint64(-1) << qint64(48000) << 3;
    // One millisecond short of the keyframe at 48000, so the answer is the one at 46000.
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
    // The mean rate times the keyframe distance: 2000 of 60000 ms is a thirtieth of the file.
    // Where the rate rises, the mean fits neither part of the movie, so four times as much is
    // allowed.
    const double keyframeStretch = bytesPerMs * keyframeMs * (heavyFromMs >= 0 ? 4 : 1);
    // The 32 KiB read by Prepared are not counted here.
    QVERIFY2(outcome.bytesRead < 2 * keyframeStretch + 200 * 1024,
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
    // 100 ms past the same keyframe, whose tags the search still holds, so no read is allowed.
    const Outcome again = Search(search, movie, 5000 + 48100, 60);
    QVERIFY(again.keyframe);
    QCOMPARE(again.keyframe->timeMs, 5000 + 48000);
    QCOMPARE(again.reads, 0);
    // Back to the start: the first bytes, read with the header, have it.
    const Outcome start = Search(search, movie, 5000, 60);
    QVERIFY(start.keyframe);
    // A sound tag comes before the first picture, so the first keyframe lies that tag's size past
    // mediaOffset. The tag is built only to be measured.
    QCOMPARE(start.keyframe->offset, movie.mediaOffset + Tag(8, 0, "\xaf\x01" + QByteArray(180, 's')).size());
    QCOMPARE(start.reads, 0);
}

void TestFlvKeyframeSearch::nothingLeftToRead()
{
    // No keyframe at all: the search ends instead of reading on for ever.
    Movie movie = MakeMovie(20000, 2000);
    // The byte after the 11-byte tag header holds the frame type in its upper half; 2 there marks
    // a picture that is no keyframe.
    for (const Keyframe& keyframe : movie.keyframes)
        movie.bytes[keyframe.offset + 11] = 0x27;
    FlvKeyframeSearch search = Prepared(movie);
    const Outcome outcome = Search(search, movie, 12000, 20);
    QVERIFY(!outcome.keyframe);
    // Fewer than 20 shows that the search itself gave up, by an empty range, and was not cut off
    // by the loop's limit.
    QVERIFY(outcome.reads < 20);
}

QTEST_APPLESS_MAIN(TestFlvKeyframeSearch)
#include "tst_flvkeyframesearch.moc"
