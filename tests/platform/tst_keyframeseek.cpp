/*
 * Drives KeyframeSeek through made-up events and checks the step it answers with, without a player
 * or a file. Seeks, buffered ranges, search results and failures go in; the step says whether to
 * wait, seek in the player, load from a keyframe or load the source again. The fake lookup never
 * answers by itself: it records the calls, and the test hands in the outcome. Further tests cover
 * the shift between the player's times and the movie's after a keyframe load, and when the
 * player's duration counts.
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
    // The numbers are written in their shortest form, so 100.0 is noted as "find 100 of 600".
    void find(double seconds, double durationSeconds) override
    {
        asked << QStringLiteral("find %1 of %2").arg(seconds).arg(durationSeconds);
    }
    void cancel() override { asked << QStringLiteral("cancel"); }

    // Set by a test before its first seek.
    bool usable = true;
    double start = 0;
    // Calls in the order they came, so that a missing, extra or misplaced cancel shows up.
    QStringList asked;
};

QString Describe(const KeyframeSeek::Step& step)
{
    using Kind = KeyframeSeek::Step::Kind;
    // Always one decimal, so that the tables can spell out the steps: 42 becomes 42.0.
    const QString seconds = QString::number(step.seconds, 'f', 1);
    switch (step.kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::Searching:
        return QStringLiteral("searching");
    case Kind::SeekPlayer:
        return QStringLiteral("seek player to ") + seconds;
    case Kind::LoadKeyframe:
        return QStringLiteral("load keyframe:%1 at ").arg(step.offset) + seconds;
    case Kind::LoadSource:
        return QStringLiteral("load source from ") + seconds;
    }
    // Reached only by a value outside the enumeration, as the cases above all return.
    return {};
}

// Runs one event per line ("seek 100", "buffered 0 30", "found 5000 98.5",
// "search failed", "load failed") and describes the last step.
QString Run(KeyframeSeek& seek, const QStringList& events)
{
    // Buffered events give no step, so after one of them this still holds the step before.
    QString last;
    for (const QString& event : events) {
        // The two failures are told apart by the whole line. A seek takes only its target from the
        // event; the duration is always 600.
        const QStringList words = event.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("seek"))
            last = Describe(seek.seek(words[1].toDouble(), 600));
        else if (words[0] == QLatin1String("buffered"))
            seek.setBuffered({{words[1].toDouble(), words[2].toDouble()}});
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

class TestKeyframeSeek : public QObject {
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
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
    // The end of a buffered range belongs to it.
    QTest::newRow("at the buffer's end")
        << true << QStringList{"buffered 0 30", "seek 30"} << "seek player to 30.0" << QStringList{"cancel"};
    QTest::newRow("past the buffer")
        << true << QStringList{"buffered 0 30", "seek 100"} << "searching" << QStringList{"find 100 of 600"};
    QTest::newRow("nothing buffered")
        << true << QStringList{"seek 5"} << "searching" << QStringList{"find 5 of 600"};
    // 100 lies outside the buffer, yet without a usable lookup the player has to seek there by
    // itself.
    QTest::newRow("source cannot be searched")
        << false << QStringList{"buffered 0 30", "seek 100"} << "seek player to 100.0" << QStringList{"cancel"};
    // Loading starts at the keyframe, at 98.5, and not at the 100 asked for.
    QTest::newRow("keyframe found")
        << true << QStringList{"seek 100", "found 5000 98.5"} << "load keyframe:5000 at 98.5"
        << QStringList{"find 100 of 600"};
    // The source is still the file being played, so the player can seek in it. The cancel comes
    // with that seek, after the find.
    QTest::newRow("search failed")
        << true << QStringList{"buffered 0 30", "seek 100", "search failed"} << "seek player to 100.0"
        << QStringList{"find 100 of 600", "cancel"};
    // What a file from a keyframe holds starts at the keyframe: an earlier
    // place is only in the source.
    QTest::newRow("search failed after a keyframe reload")
        << true << QStringList{"seek 600", "found 9000 597", "seek 69", "search failed"} << "load source from 69.0"
        << QStringList{"find 600 of 600", "find 69 of 600"};
    // Falling back to the source returns to the 600 asked for, not to the keyframe at 597.
    QTest::newRow("reloaded file failed to open")
        << true << QStringList{"seek 600", "found 9000 597", "load failed"} << "load source from 600.0"
        << QStringList{"find 600 of 600"};
    // With no keyframe load to fall back from, there is nothing else to try.
    QTest::newRow("source failed to open")
        << true << QStringList{"load failed"} << "none" << QStringList{};
    QTest::newRow("inside what was read after a reload")
        << true << QStringList{"seek 600", "found 9000 597", "buffered 597 640", "seek 620"} << "seek player to 620.0"
        << QStringList{"find 600 of 600", "cancel"};
    // 650 is inside the buffer and only cancels. The keyframe that arrives next still causes a
    // reload, after which 100 must be searched for, though the old range 0 to 700 held it.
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

    FakeLookup lookup;
    lookup.usable = usable;
    // Keeps a pointer to the lookup, which is declared first and so outlives it.
    KeyframeSeek seek(&lookup);
    QCOMPARE(Run(seek, events), step);
    QCOMPARE(lookup.asked, asked);
}

void TestKeyframeSeek::withoutLookupSeeksInPlayer()
{
    // No lookup at all behaves like one that cannot be used.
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
    // 598.2 less the 2 s is 596.2, which is 0.8 s before the keyframe.
    QTest::newRow("up to a second early is taken") << QList<double>{598.2} << QList<double>{596.2};
    // 12 and 13 would be 10 and 11 in the movie, far from 597, so they are dropped; 599.5 is the
    // first to count and gives 597.5.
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
    // Before a keyframe load times pass through unchanged, although the lookup already has a start
    // of 2 s.
    QVERIFY(seek.movieTime(12, &before));
    QCOMPARE(before, 12.0);
    seek.seek(600, 900);
    seek.keyframeFound(9000, 597);

    QList<double> taken;
    for (double time : playerTimes) {
        double movie = -1;
        // The times must go in one after another on the same object, as the first one taken
        // changes how later ones are judged.
        if (seek.movieTime(time, &movie))
            taken << movie;
    }
    QCOMPARE(taken, movieTimes);
    // libmpv's own seeks are made in its time.
    QCOMPARE(Describe(seek.seek(10, 900)), QStringLiteral("searching"));
    seek.setBuffered({{590, 700}});
    // The way back adds the start: 650 in the movie is 652 for the player.
    QCOMPARE(Describe(seek.seek(650, 900)), QStringLiteral("seek player to 652.0"));
}

void TestKeyframeSeek::durationKeptWhileFromKeyframe()
{
    FakeLookup lookup;
    KeyframeSeek seek(&lookup);
    // As long as the source itself is loaded, the player's duration counts.
    QVERIFY(seek.takesDuration());
    seek.seek(300, 600);
    seek.keyframeFound(100, 299);
    QVERIFY(!seek.takesDuration());
    // 10 lies before the keyframe at 299, so the failed search leads back to the source, and with
    // it the player's duration counts again.
    seek.seek(10, 600);
    seek.searchFailed();
    QVERIFY(seek.takesDuration());
}

QTEST_GUILESS_MAIN(TestKeyframeSeek)
#include "tst_keyframeseek.moc"
