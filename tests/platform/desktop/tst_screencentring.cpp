#include "platform/desktop/screencentring.h"
#include "support/screencentre.h"
#include "support/windowleakcheck.h"

#include <QDialog>
#include <QtTest>

// A window's frame, title bar included, sits in the middle of the whole
// screen from its first showing on. (The end-to-end windows scenario checks
// the same under a real window manager, whose frame is only known late.)
class TestScreenCentring : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frameCentredOnTheWholeScreen_data();
    void frameCentredOnTheWholeScreen();
    void userMoveAfterShowingIsKept();
    void shiftedFromTheCentre_data();
    void shiftedFromTheCentre();

private:
    WindowLeakCheck m_windows;
};

void TestScreenCentring::init()
{
    m_windows.start();
}

void TestScreenCentring::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestScreenCentring::frameCentredOnTheWholeScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("showings");

    QTest::newRow("main window size, first showing") << QSize(700, 486) << 1;
    QTest::newRow("dialog size, first showing") << QSize(323, 74) << 1;
    QTest::newRow("dialog size, third showing") << QSize(323, 74) << 3;
    QTest::newRow("odd size") << QSize(301, 99) << 1;
}

void TestScreenCentring::frameCentredOnTheWholeScreen()
{
    QFETCH(QSize, size);
    QFETCH(int, showings);
    QDialog window;
    window.setFixedSize(size);
    for (int i = 0; i < showings; ++i) {
        window.hide();
        // Moved away in between, as a user may.
        window.move(3, 5);
        ScreenCentring::centre(&window);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTRY_VERIFY2(FrameOffCentre(window.frameGeometry()).isEmpty(), qPrintable(FrameOffCentre(window.frameGeometry())));
    }
}

void TestScreenCentring::userMoveAfterShowingIsKept()
{
    QDialog window;
    window.setFixedSize(200, 100);
    ScreenCentring::centre(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(FrameOffCentre(window.frameGeometry()).isEmpty());
    window.move(10, 20);
    // Until the centring has stopped looking, it could still move the window.
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<ScreenCentring*>(), 10000);
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(10, 20));
}

void TestScreenCentring::shiftedFromTheCentre_data()
{
    // Sizes are parts of the screen's, so every row fits any screen.
    QTest::addColumn<double>("part");
    QTest::addColumn<QPoint>("shift");
    QTest::addColumn<bool>("wholeShift");
    QTest::newRow("second copy beside the first") << 0.5 << QPoint(32, 32) << true;
    QTest::newRow("no shift") << 0.5 << QPoint(0, 0) << true;
    QTest::newRow("shift kept on the screen") << 0.9 << QPoint(3200, 3200) << false;
}

void TestScreenCentring::shiftedFromTheCentre()
{
    QFETCH(double, part);
    QFETCH(QPoint, shift);
    QFETCH(bool, wholeShift);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    QDialog window;
    window.setFixedSize(int(screen.width() * part), int(screen.height() * part));
    ScreenCentring::centre(&window, shift);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY_WITH_TIMEOUT(!window.findChild<ScreenCentring*>(), 10000);
    const QRect frame = window.frameGeometry();
    // Where a centred frame would stand.
    const QPoint centred(screen.x() + (screen.width() - frame.width()) / 2, screen.y() + (screen.height() - frame.height()) / 2);
    if (wholeShift) {
        QCOMPARE(frame.topLeft() - centred, shift);
    } else {
        QVERIFY(screen.contains(frame));
        QVERIFY(frame.x() > centred.x() && frame.y() > centred.y());
        QCOMPARE(frame.right(), screen.right());
        QCOMPARE(frame.bottom(), screen.bottom());
    }
}

QTEST_MAIN(TestScreenCentring)
#include "tst_screencentring.moc"
