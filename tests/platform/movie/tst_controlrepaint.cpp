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
        return false;
    }
};

} // namespace

class TestControlRepaint : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void positionRepaintsOnlyWhatChanged_data();
    void positionRepaintsOnlyWhatChanged();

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
        QCOMPARE(seekBar->value(), int(std::lround(position * 1000)));
        QCoreApplication::processEvents();
    }
    controls.setPosition(to);
    QCoreApplication::processEvents();
    QCOMPARE(counter.paints > 0, barRepainted);
    QCOMPARE(label->text(), times);
}

QTEST_MAIN(TestControlRepaint)
#include "tst_controlrepaint.moc"
