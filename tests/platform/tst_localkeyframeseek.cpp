/*
 * Runs KeyframeSeek through short scripts of events and checks what it decides. Run feeds a script
 * to the object and hands back the last step it returned, put into words by Describe. FakeLookup
 * stands where the keyframe search would be: it only notes what it was asked, and the script
 * itself supplies the answers as "found" or "search failed". Each row is thus checked twice, by
 * its final step and by the searches and cancels that led there.
 */
#include "platform/flv/keyframeseek.h"

#include <QStringList>
#include <QTest>

namespace {

class FakeLookup : public KeyframeLookup {
public:
    bool isUsable() const override { return usable; }
    double startSeconds() const override { return start; }
    // The second argument is left unnamed and unrecorded, so no row checks it. The number is
    // written in its short form, 51 and not 51.0, which is how the rows spell it.
    void find(double seconds, double) override { asked << QStringLiteral("find %1").arg(seconds); }
    void cancel() override { asked << QStringLiteral("cancel"); }

    bool usable = true;
    double start = 0;
    QStringList asked;
};

QString Describe(const KeyframeSeek::Step& step)
{
    using Kind = KeyframeSeek::Step::Kind;
    // One decimal is kept, so the rows must write 312.0 and not 312.
    const QString seconds = QString::number(step.seconds, 'f', 1);
    switch (step.kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::Searching:
        return QStringLiteral("searching");
    case Kind::SeekPlayer:
        return QStringLiteral("seek player to ") + seconds;
    case Kind::LoadKeyframe:
        // The landing time is optional and named only when set, so a row without "landing at" also
        // checks that there is none.
        return QStringLiteral("load keyframe:%1 at ").arg(step.offset) + seconds
               + (step.landAt ? QStringLiteral(" landing at ") + QString::number(*step.landAt, 'f', 1) : QString());
    case Kind::LoadSource:
        return QStringLiteral("load source from ") + seconds;
    }
    return {};
}

// One event per line: "seek 100", "follow 30", "read 40" (libmpv has read up
// to 40 s, its time), "found 5000 98.5", "search failed", "load failed".
QString Run(KeyframeSeek& seek, const QStringList& events)
{
    // Only events that return a step change this; "read" and "time" leave the earlier one
    // standing.
    QString last;
    for (const QString& event : events) {
        const QStringList words = event.split(QLatin1Char(' '));
        if (words[0] == QLatin1String("seek"))
            last = Describe(seek.seek(words[1].toDouble(), 600));
        else if (words[0] == QLatin1String("follow"))
            last = Describe(seek.follow(words[1].toDouble(), 600));
        else if (words[0] == QLatin1String("read"))
            seek.setReadUpTo(words[1].toDouble());
        else if (words[0] == QLatin1String("time")) {
            // Neither the result nor the time written here is checked; the call only tells the
            // object which time the player reports.
            double movie = 0;
            seek.movieTime(words[1].toDouble(), &movie);
        } else if (words[0] == QLatin1String("found"))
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

// A local file's seeks: libmpv's own up to a reach past what it has read,
// which costs it little; past that, from a keyframe; and a file that grows
// followed from where it plays.
class TestLocalKeyframeSeek : public QObject {
    Q_OBJECT

private slots:
    void decides_data();
    void decides();
};

void TestLocalKeyframeSeek::decides_data()
{
    QTest::addColumn<double>("reach");
    QTest::addColumn<bool>("usable");
    QTest::addColumn<QStringList>("events");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QStringList>("asked");

    // The file's times begin 2 s into libmpv's time once played from a keyframe.
    QTest::newRow("before what was read")
        << 10.0 << true << QStringList{"read 40", "seek 5"} << "seek player to 5.0" << QStringList{"cancel"};
    // The limit is 40 + 10 = 50: 49 is left to the player, 51 in the next row is searched for.
    QTest::newRow("within the reach past it")
        << 10.0 << true << QStringList{"read 40", "seek 49"} << "seek player to 49.0" << QStringList{"cancel"};
    QTest::newRow("past the reach")
        << 10.0 << true << QStringList{"read 40", "seek 51"} << "searching" << QStringList{"find 51"};
    QTest::newRow("nothing read yet: the reach from the start")
        << 10.0 << true << QStringList{"seek 8"} << "seek player to 8.0" << QStringList{"cancel"};
    // With a reach of -1 even 5, well inside the 40 already read, goes through a search.
    QTest::newRow("network: no reach")
        << -1.0 << true << QStringList{"read 40", "seek 5"} << "searching" << QStringList{"find 5"};
    // 310 in the movie is 310 + 2 = 312 in the player's time. The load step that "found" returns
    // is overwritten by the later seek and not checked.
    QTest::newRow("from a keyframe: read from it on")
        << 10.0 << true << QStringList{"seek 300", "found 9000 298", "time 300", "read 305", "seek 310"}
        << "seek player to 312.0" << QStringList{"find 300", "cancel"};
    // 297 is below what was read, but also below the keyframe at 298 where the loaded file begins.
    QTest::newRow("from a keyframe: before it is not in the file loaded")
        << 10.0 << true << QStringList{"seek 300", "found 9000 298", "time 300", "read 305", "seek 297"}
        << "searching" << QStringList{"find 300", "find 297"};
    // Times the file before reports while the keyframe's opens say nothing
    // of what the new one has read.
    QTest::newRow("from a keyframe: the old file's reads left out")
        << 10.0 << true << QStringList{"read 40", "seek 300", "found 9000 298", "read 500", "time 300", "seek 450"}
        << "searching" << QStringList{"find 300", "find 450"};
    // After the failed load the times are the source's own again: 100 stays 100.0, with no 2 s
    // added.
    QTest::newRow("source loaded again: read from its start")
        << 10.0 << true << QStringList{"seek 300", "found 9000 298", "load failed", "read 320", "seek 100"}
        << "seek player to 100.0" << QStringList{"find 300", "cancel"};
    QTest::newRow("follow: searched, whatever was read")
        << 10.0 << true << QStringList{"read 40", "follow 30"} << "searching" << QStringList{"find 30"};
    // The keyframe lies at 28, but playing goes on at 30, so the step carries both times.
    QTest::newRow("follow: lands where it played")
        << 10.0 << true << QStringList{"read 40", "follow 30", "found 7000 28"} << "load keyframe:7000 at 28.0 landing at 30.0"
        << QStringList{"find 30"};
    QTest::newRow("follow failed: plays on as it was")
        << 10.0 << true << QStringList{"follow 30", "search failed"} << "none" << QStringList{"find 30"};
    // The second search simply takes the place of the first: no cancel is expected between them.
    QTest::newRow("follow replaced by a seek: lands on the keyframe")
        << 10.0 << true << QStringList{"follow 30", "seek 200", "found 7000 198"} << "load keyframe:7000 at 198.0"
        << QStringList{"find 30", "find 200"};
    QTest::newRow("follow where nothing can be searched")
        << 10.0 << false << QStringList{"follow 30"} << "none" << QStringList{};
}

void TestLocalKeyframeSeek::decides()
{
    QFETCH(double, reach);
    QFETCH(bool, usable);
    QFETCH(QStringList, events);
    QFETCH(QString, step);
    QFETCH(QStringList, asked);

    FakeLookup lookup;
    lookup.usable = usable;
    // Set before the seek object is built on it; this is the 2 s that the rows count with.
    lookup.start = 2;
    KeyframeSeek seek(&lookup, reach);
    // The script has to run first, as it is what fills the list compared next.
    QCOMPARE(Run(seek, events), step);
    QCOMPARE(lookup.asked, asked);
}

QTEST_GUILESS_MAIN(TestLocalKeyframeSeek)
#include "tst_localkeyframeseek.moc"
