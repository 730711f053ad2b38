/*
 * Feeds KeyframeSeek short scripts of events and compares two things: the last step it answers,
 * put into words, and the calls it made on its lookup. No player runs and no movie is opened; the
 * tests report buffered ranges, player times and found keyframes themselves. Events build on each
 * other, so their order in a row matters: a found keyframe changes which file the later times and
 * seeks are about. Time mapping and the taking of durations are checked by direct calls, since a
 * step's text would not show them.
 */
#include "platform/flv/keyframeseek.h"

#include <QStringList>
#include <QTest>

namespace {

// Keyframes looked for nowhere: what was asked is written down.
class FakeLookup : public KeyframeLookup {
public:
    bool isUsable() const override { return usable; }
    double startSeconds() const override { return start; }
    void find(double seconds, double durationSeconds) override
    {
        // Numbers go in by arg's default format, so 100.0 is written "100"; the steps below use
        // one fixed decimal instead.
        asked << QStringLiteral("find %1 of %2").arg(seconds).arg(durationSeconds);
    }
    // Written down even when no search runs, so rows can expect a cancel with no find before it.
    void cancel() override { asked << QStringLiteral("cancel"); }

    bool usable = true;
    // Where the times of a file loaded from a keyframe begin in the movie; 0 leaves player and
    // movie times equal.
    double start = 0;
    // Compared whole and in order, so one call too many fails a row as surely as a missing one.
    QStringList asked;
};

// One string holds the kind and the values that matter to it, so a failed comparison shows the
// whole step at once.
QString Describe(const KeyframeSeek::Step& step)
{
    using Kind = KeyframeSeek::Step::Kind;
    // Fixed to one decimal: 600 becomes "600.0" and 98.5 stays as it is.
    const QString seconds = QString::number(step.seconds, 'f', 1);
    switch (step.kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::Searching:
        return QStringLiteral("searching");
    case Kind::SeekPlayer:
        return QStringLiteral("seek player to ") + seconds;
    case Kind::LoadKeyframe:
        // The landing is added only when the step carries one, so a row without it also checks
        // that none was set.
        return QStringLiteral("load keyframe:%1 at ").arg(step.offset) + seconds
               + (step.landAt ? QStringLiteral(" landing at ") + QString::number(*step.landAt, 'f', 1) : QString());
    case Kind::LoadSource:
        return QStringLiteral("load source from ") + seconds;
    }
    return {};
}

// Runs one event per line and describes the last step: "seek 100", "follow
// 30", "buffered 0 30" (network), "read 40" (libmpv has read a local file up
// to 40 s, its time), "time 300" (libmpv's time now), "found 5000 98.5",
// "search failed", "load failed".
QString Run(KeyframeSeek& seek, const QStringList& events)
{
    // Stays empty until an event answers with a step; "buffered", "read" and "time" leave the
    // description before them standing.
    QString last;
    for (const QString& event : events) {
        const QStringList words = event.split(QLatin1Char(' '));
        // The movie's length is 600 s for all scripts, hence "of 600" in the expected lookups.
        if (words[0] == QLatin1String("seek"))
            last = Describe(seek.seek(words[1].toDouble(), 600));
        else if (words[0] == QLatin1String("follow"))
            last = Describe(seek.follow(words[1].toDouble(), 600));
        else if (words[0] == QLatin1String("buffered"))
            seek.setBuffered({{words[1].toDouble(), words[2].toDouble()}});
        else if (words[0] == QLatin1String("read"))
            seek.setReadUpTo(words[1].toDouble());
        else if (words[0] == QLatin1String("time")) {
            // The mapped time is dropped here. The call matters for what it tells the object:
            // after a keyframe load, a time near the keyframe shows that the new file is playing.
            double movie = 0;
            seek.movieTime(words[1].toDouble(), &movie);
        }
        else if (words[0] == QLatin1String("found"))
            last = Describe(seek.keyframeFound(words[1].toLongLong(), words[2].toDouble()));
        else if (event == QLatin1String("search failed"))
            last = Describe(seek.searchFailed());
        else if (event == QLatin1String("load failed"))
            last = Describe(seek.loadFailed());
        else
            qFatal("unknown event %s", qPrintable(event));
    }
    return last;
}

} // namespace

// QtTest takes the rows of a slot from the slot of the same name ending in _data. The two decision
// tables differ in the reach: decides leaves it at its default, localDecides passes it.
class TestKeyframeSeek : public QObject {
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
    void localDecides_data();
    void localDecides();
    void withoutLookupSeeksInPlayer();
    void mapsTimesFromKeyframe_data();
    void mapsTimesFromKeyframe();
    void durationKeptWhileFromKeyframe();
};

void TestKeyframeSeek::decides_data()
{
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("asked");

    QTest::newRow("inside the buffer")
        << true << QStringList{"buffered 0 30", "seek 10"} << "seek player to 10.0" << QStringList{"cancel"};
    // The end of the range counts as inside it.
    QTest::newRow("at the buffer's end")
        << true << QStringList{"buffered 0 30", "seek 30"} << "seek player to 30.0" << QStringList{"cancel"};
    QTest::newRow("past the buffer")
        << true << QStringList{"buffered 0 30", "seek 100"} << "searching" << QStringList{"find 100 of 600"};
    // With no reach given, even 5 s is searched for; compare the local row that seeks to 8 s in
    // the player.
    QTest::newRow("nothing buffered")
        << true << QStringList{"seek 5"} << "searching" << QStringList{"find 5 of 600"};
    // An unusable lookup is not asked to find anything, though 100 lies past the buffered 30.
    QTest::newRow("source cannot be searched")
        << false << QStringList{"buffered 0 30", "seek 100"} << "seek player to 100.0" << QStringList{"cancel"};
    QTest::newRow("keyframe found")
        << true << QStringList{"seek 100", "found 5000 98.5"} << "load keyframe:5000 at 98.5"
        << QStringList{"find 100 of 600"};
    // The source is still the file loaded, so the player can go to the 100 s asked for. That
    // fallback cancels the lookup like other player seeks.
    QTest::newRow("search failed")
        << true << QStringList{"buffered 0 30", "seek 100", "search failed"} << "seek player to 100.0"
        << QStringList{"find 100 of 600", "cancel"};
    // What a file from a keyframe holds starts at the keyframe: an earlier
    // place is only in the source.
    QTest::newRow("search failed after a keyframe reload")
        << true << QStringList{"seek 600", "found 9000 597", "seek 69", "search failed"} << "load source from 69.0"
        << QStringList{"find 600 of 600", "find 69 of 600"};
    // The source is loaded from the 600 s asked for, not from the keyframe's 597.
    QTest::newRow("reloaded file failed to open")
        << true << QStringList{"seek 600", "found 9000 597", "load failed"} << "load source from 600.0"
        << QStringList{"find 600 of 600"};
    // With the source itself loaded there is nothing to fall back to, and answering with another
    // load could repeat without end.
    QTest::newRow("source failed to open")
        << true << QStringList{"load failed"} << "none" << QStringList{};
    QTest::newRow("inside what was read after a reload")
        << true << QStringList{"seek 600", "found 9000 597", "buffered 597 640", "seek 620"} << "seek player to 620.0"
        << QStringList{"find 600 of 600", "cancel"};
    // If the range 0 to 700 still counted after the reload, the seek to 100 would stay in the
    // player.
    QTest::newRow("buffer of the old file forgotten at a reload")
        << true << QStringList{"buffered 0 700", "seek 650", "found 9000 597", "seek 100"} << "searching"
        << QStringList{"cancel", "find 100 of 600"};
    QTest::newRow("source reloaded: plain seeks again")
        << true << QStringList{"seek 600", "found 9000 597", "load failed", "buffered 590 610", "seek 605"}
        << "seek player to 605.0" << QStringList{"find 600 of 600", "cancel"};
}

void TestKeyframeSeek::decides()
{
    QFETCH(bool, usable);
    QFETCH(QStringList, events);
    QFETCH(QString, step);
    QFETCH(QStringList, asked);

    // Declared before the KeyframeSeek that holds a pointer to it, so it is destroyed after it.
    FakeLookup lookup;
    lookup.usable = usable;
    KeyframeSeek seek(&lookup);
    QCOMPARE(Run(seek, events), step);
    QCOMPARE(lookup.asked, asked);
}

void TestKeyframeSeek::withoutLookupSeeksInPlayer()
{
    // A null lookup is allowed: seeks go to the player, and a failed load gives no step.
    KeyframeSeek seek(nullptr);
    QCOMPARE(Describe(seek.seek(42, 600)), QStringLiteral("seek player to 42.0"));
    QCOMPARE(Describe(seek.loadFailed()), QStringLiteral("none"));
}

void TestKeyframeSeek::mapsTimesFromKeyframe_data()
{
    QTest::addColumn<QList<double>>("playerTimes");
    QTest::addColumn<QList<double>>("movieTimes");

    // The file's times begin 2 s into the movie; the keyframe is at 597 s.
    QTest::newRow("at the keyframe") << QList<double>{599} << QList<double>{597};
    // 598.2 less 2 is 596.2, within a second of the keyframe at 597. The times 12 and 13 in the
    // next row map to 10 and 11, too early to be taken.
    QTest::newRow("up to a second early is taken") << QList<double>{598.2} << QList<double>{596.2};
    QTest::newRow("leftover times skipped until the keyframe")
        << QList<double>{12, 13, 599.5, 600} << QList<double>{597.5, 598};
    // Once there, the movie may go anywhere, even back.
    QTest::newRow("after landing every time counts") << QList<double>{599, 300} << QList<double>{597, 298};
}

void TestKeyframeSeek::mapsTimesFromKeyframe()
{
    QFETCH(QList<double>, playerTimes);
    QFETCH(QList<double>, movieTimes);

    FakeLookup lookup;
    lookup.start = 2;
    KeyframeSeek seek(&lookup);
    double before = -1;
    // Until a keyframe is loaded, times pass unchanged: 12 stays 12 although the lookup's start is
    // 2.
    QVERIFY(seek.movieTime(12, &before));
    QCOMPARE(before, 12.0);
    seek.seek(600, 900);
    seek.keyframeFound(9000, 597);

    // Holds just the times movieTime accepts, so a skipped one shows as a shorter list.
    QList<double> taken;
    for (double time : playerTimes) {
        double movie = -1;
        if (seek.movieTime(time, &movie))
            taken << movie;
    }
    QCOMPARE(taken, movieTimes);
    // libmpv's own seeks are made in its time.
    QCOMPARE(Describe(seek.seek(10, 900)), QStringLiteral("searching"));
    // The seek before this found nothing buffered, since the reload began with no ranges. Now 650
    // is inside, and the player is sent to 650 + 2.
    seek.setBuffered({{590, 700}});
    QCOMPARE(Describe(seek.seek(650, 900)), QStringLiteral("seek player to 652.0"));
}

void TestKeyframeSeek::durationKeptWhileFromKeyframe()
{
    FakeLookup lookup;
    KeyframeSeek seek(&lookup);
    QVERIFY(seek.takesDuration());
    seek.seek(300, 600);
    seek.keyframeFound(100, 299);
    QVERIFY(!seek.takesDuration());
    // 10 s lies before the keyframe at 299, so the failed search goes back to the source, and its
    // duration is taken again.
    seek.seek(10, 600);
    seek.searchFailed();
    QVERIFY(seek.takesDuration());
}

// A local file's seeks: libmpv's own up to a reach past what it has read,
// which costs it little; past that, from a keyframe; and a file that grows
// followed from where it plays.
void TestKeyframeSeek::localDecides_data()
{
    // Seconds past the last read position that libmpv may still seek to by itself; a negative
    // value turns this off.
    QTest::addColumn<double>("reach");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("asked");

    // The file's times begin 2 s into libmpv's time once played from a keyframe.
    QTest::newRow("before what was read")
        << 10.0 << true << QStringList{"read 40", "seek 5"} << "seek player to 5.0" << QStringList{"cancel"};
    // The limit is 40 + 10 = 50, so 49 stays in the player and 51 in the next row is searched for.
    QTest::newRow("within the reach past it")
        << 10.0 << true << QStringList{"read 40", "seek 49"} << "seek player to 49.0" << QStringList{"cancel"};
    QTest::newRow("past the reach")
        << 10.0 << true << QStringList{"read 40", "seek 51"} << "searching" << QStringList{"find 51 of 600"};
    QTest::newRow("nothing read yet: the reach from the start")
        << 10.0 << true << QStringList{"seek 8"} << "seek player to 8.0" << QStringList{"cancel"};
    // Without a reach, what was read does not count: 5 s is searched for although 40 s were read.
    QTest::newRow("network: no reach")
        << -1.0 << true << QStringList{"read 40", "seek 5"} << "searching" << QStringList{"find 5 of 600"};
    // The seek to 310 is 312 in libmpv's time, within 305 + 10. "time 300" must come before "read
    // 305", or that read would be taken for the old file's.
    QTest::newRow("from a keyframe: read from it on")
        << 10.0 << true << QStringList{"seek 300", "found 9000 298", "time 300", "read 305", "seek 310"}
        << "seek player to 312.0" << QStringList{"find 300 of 600", "cancel"};
    QTest::newRow("from a keyframe: before it is not in the file loaded")
        << 10.0 << true << QStringList{"seek 300", "found 9000 298", "time 300", "read 305", "seek 297"}
        << "searching" << QStringList{"find 300 of 600", "find 297 of 600"};
    // Times the file before reports while the keyframe's opens say nothing
    // of what the new one has read.
    QTest::newRow("from a keyframe: the old file's reads left out")
        << 10.0 << true << QStringList{"read 40", "seek 300", "found 9000 298", "read 500", "time 300", "seek 450"}
        << "searching" << QStringList{"find 300 of 600", "find 450 of 600"};
    // Back on the source the shift of 2 s is gone, so 100 stays 100, and reads count without a
    // "time" event first.
    QTest::newRow("source loaded again: read from its start")
        << 10.0 << true << QStringList{"seek 300", "found 9000 298", "load failed", "read 320", "seek 100"}
        << "seek player to 100.0" << QStringList{"find 300 of 600", "cancel"};
    // A plain seek to 30 would stay in the player here, since 40 s were read.
    QTest::newRow("follow: searched, whatever was read")
        << 10.0 << true << QStringList{"read 40", "follow 30"} << "searching" << QStringList{"find 30 of 600"};
    // Loading starts at the keyframe, 28 s, but playing goes on at the 30 s that follow was given.
    QTest::newRow("follow: lands where it played")
        << 10.0 << true << QStringList{"read 40", "follow 30", "found 7000 28"} << "load keyframe:7000 at 28.0 landing at 30.0"
        << QStringList{"find 30 of 600"};
    // Unlike a failed seek, this moves nothing: the player is already at the right place.
    QTest::newRow("follow failed: plays on as it was")
        << 10.0 << true << QStringList{"follow 30", "search failed"} << "none" << QStringList{"find 30 of 600"};
    // The landing at 30 must not outlive the follow it came from, or the seek to 200 would end up
    // there.
    QTest::newRow("follow replaced by a seek: lands on the keyframe")
        << 10.0 << true << QStringList{"follow 30", "seek 200", "found 7000 198"} << "load keyframe:7000 at 198.0"
        << QStringList{"find 30 of 600", "find 200 of 600"};
    // The lookup is left alone altogether, without even a cancel.
    QTest::newRow("follow where nothing can be searched")
        << 10.0 << false << QStringList{"follow 30"} << "none" << QStringList{};
}

void TestKeyframeSeek::localDecides()
{
    QFETCH(double, reach);
    QFETCH(bool, usable);
    QFETCH(QStringList, events);
    QFETCH(QString, step);
    QFETCH(QStringList, asked);

    FakeLookup lookup;
    lookup.usable = usable;
    // Set for all rows, but it shifts times only while a file from a keyframe is loaded.
    lookup.start = 2;
    KeyframeSeek seek(&lookup, reach);
    QCOMPARE(Run(seek, events), step);
    QCOMPARE(lookup.asked, asked);
}

// Runs without a GUI application, so no display is needed. The moc file is included below because
// the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestKeyframeSeek)
#include "tst_keyframeseek.moc"
