/*
 * Checks how often the seek bar of MovieControls moves and repaints as positions come in, and when
 * it must show one without delay. No movie plays: the tests call setPosition themselves and read
 * the slider's value, in milliseconds, and the label's text. PaintCounter counts the slider's
 * paint events, and PlayingBar sets up controls in the playing state. Pending paints have to be
 * flushed before a counter is made, or they would be counted as the test's own.
 */
#include "platform/movie/moviecontrols.h"
#include "support/windowleakcheck.h"

#include <QLabel>
#include <QSlider>
#include <QtTest>

#include <cmath>

namespace {

// Counts the paints a widget receives.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        paints += event->type() == QEvent::Paint;
        // The event is only watched: returning true would keep the widget from painting.
        return false;
    }
};

// Shown on a bar whose handle moves a pixel every frame or so: ten seconds
// across a few hundred pixels.
struct PlayingBar {
    PlayingBar()
    {
        controls.resize(500, MovieControls::Height);
        controls.show();
        controls.setDuration(10);
        controls.setPosition(1);
        controls.setPaused(false);
        QCoreApplication::sendPostedEvents();
        // Paints still due from showing and from the calls above are done here, before a test
        // attaches its counter.
        controls.repaint();
        QCoreApplication::processEvents();
    }

    // Must stay declared before the two pointers, whose initialisers search it for its children.
    // It owns them, so they last as long as it does.
    MovieControls controls;
    QSlider* seekBar = controls.findChild<QSlider*>();
    QLabel* times = controls.findChild<QLabel*>();
};

int Milliseconds(double seconds)
{
    // Rounded, not cut, so that a product such as 1159.9999 gives 1160.
    return int(std::lround(seconds * 1000));
}

} // namespace

class TestControlRepaint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void positionRepaintsOnlyWhatChanged_data();
    void positionRepaintsOnlyWhatChanged();
    void playingMovesTheBarAFewTimesASecond();
    void stopsAndJumpsShowAtOnce_data();
    void stopsAndJumpsShowAtOnce();

private:
    WindowLeakCheck m_windows;
};

void TestControlRepaint::init()
{
    m_windows.start();
}

void TestControlRepaint::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestControlRepaint::positionRepaintsOnlyWhatChanged_data()
{
    QTest::addColumn<double>("duration");
    QTest::addColumn<double>("from");
    QTest::addColumn<double>("to");
    QTest::addColumn<bool>("barRepainted");
    QTest::addColumn<QString>("times");

    // An hour across a few hundred pixels: a second is a small part of a pixel.
    QTest::newRow("same second, same pixel") << 3600.0 << 100.0 << 100.9 << false << "1:40 / 1:00:00";
    // At most 500 pixels for 3600 seconds makes over 7 seconds a pixel, so 0.9 seconds need not
    // move the handle, but passing 101 changes the text to 1:41.
    QTest::newRow("next second, same pixel") << 3600.0 << 100.5 << 101.4 << false << "1:41 / 1:00:00";
    QTest::newRow("handle moves") << 10.0 << 1.0 << 5.0 << true << "0:05 / 0:10";
}

void TestControlRepaint::positionRepaintsOnlyWhatChanged()
{
    QFETCH(double, duration);
    QFETCH(double, from);
    QFETCH(double, to);
    QFETCH(bool, barRepainted);
    QFETCH(QString, times);

    MovieControls controls;
    controls.resize(500, MovieControls::Height);
    controls.show();
    QVERIFY(QTest::qWaitForWindowExposed(&controls));
    auto* seekBar = controls.findChild<QSlider*>();
    auto* label = controls.findChild<QLabel*>();
    controls.setDuration(duration);
    controls.setPosition(from);
    // Whatever showing and laying out paints is done before counting.
    QCoreApplication::sendPostedEvents();
    controls.repaint();
    QCoreApplication::processEvents();

    PaintCounter counter(seekBar);
    // As often as libmpv reports the position while playing.
    for (double position = from; position <= to + 1e-9; position += 0.04) {
        controls.setPosition(position);
        // These controls are never told that they are playing, and the slider has to match each
        // position exactly. The tests with PlayingBar, which calls setPaused(false), let it lag.
        QCOMPARE(seekBar->value(), int(std::lround(position * 1000)));
        // Lets a paint happen after each step; otherwise several could merge into one.
        QCoreApplication::processEvents();
    }
    // The steps may stop short of the end: from 100.0 the last one is 100.88, not 100.9.
    controls.setPosition(to);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints > 0, barRepainted);
    QCOMPARE(label->text(), times);
}

// The position comes with every frame, 25 times a second here; the bar and
// the times need to move only a few times a second.
void TestControlRepaint::playingMovesTheBarAFewTimesASecond()
{
    PlayingBar bar;
    PaintCounter counter(bar.seekBar);
    int moves = 0;
    int timeChanges = 0;
    for (int frame = 1; frame <= 50; ++frame) {
        // The old value and text are kept to tell whether this one call changed them.
        const int value = bar.seekBar->value();
        const QString text = bar.times->text();
        const double position = 1 + frame * 0.04;
        bar.controls.setPosition(position);
        // Never more than a quarter second behind.
        QVERIFY2(Milliseconds(position) - bar.seekBar->value() < 250, qPrintable(QString::number(position)));
        moves += bar.seekBar->value() != value;
        timeChanges += bar.times->text() != text;
        QCoreApplication::processEvents();
    }
    // The 50 frames cover 2 seconds, so one move each quarter second would make 8; 6 to 9 are
    // accepted.
    QVERIFY2(moves >= 6 && moves <= 9, qPrintable(QString::number(moves)));
    QVERIFY2(counter.paints <= moves, qPrintable(QString::number(counter.paints)));
    // The text starts at 0:01 and changes at frame 25, position 2.0, and at frame 50, position
    // 3.0.
    QCOMPARE(timeChanges, 2);
    QCOMPARE(bar.times->text(), "0:03 / 0:10");
}

void TestControlRepaint::stopsAndJumpsShowAtOnce_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("paused") << "pause";
    QTest::newRow("seek landed") << "seek";
    QTest::newRow("jump back") << "jump back";
    QTest::newRow("handle dropped") << "drop";
}

void TestControlRepaint::stopsAndJumpsShowAtOnce()
{
    QFETCH(QString, what);
    PlayingBar bar;
    // Played on a little, to a position the bar has not caught up with.
    bar.controls.setPosition(2.96);
    bar.controls.setPosition(3.04);
    bar.controls.setPosition(3.08);
    // The bar has to be behind at this point, or the comparison at the end would pass without any
    // catching up.
    QVERIFY(bar.seekBar->value() != Milliseconds(3.08));
    double shown = 3.08;
    if (what == QLatin1String("pause")) {
        // No new position comes with the pause, so the pause itself must bring the bar to 3080.
        bar.controls.setPaused(true);
    } else if (what == QLatin1String("seek")) {
        bar.controls.setSeekTarget(7);
        QCOMPARE(bar.seekBar->value(), 7000);
        // Landing 40 ms short of the target, the bar must show 6960 and not stay at 7000.
        bar.controls.setPosition(6.96);
        bar.controls.clearSeekTarget();
        shown = 6.96;
    } else if (what == QLatin1String("jump back")) {
        bar.controls.setPosition(1.5);
        shown = 1.5;
    } else {
        bar.seekBar->setSliderDown(true);
        bar.seekBar->setSliderPosition(8000);
        // This position arrives while the handle is held at 8000. None follows the release, so
        // letting go must itself put the bar at 3120.
        bar.controls.setPosition(3.12);
        bar.seekBar->setSliderDown(false);
        shown = 3.12;
    }
    QCOMPARE(bar.seekBar->value(), Milliseconds(shown));
    QCOMPARE(bar.times->text(), MovieControls::timeText(shown) + " / 0:10");
}

QTEST_MAIN(TestControlRepaint)
#include "tst_controlrepaint.moc"
