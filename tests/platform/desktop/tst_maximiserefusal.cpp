/*
 * Maximises a fixed-size window that has a MaximiseRefusal and waits until the state, the size and
 * the maximum size are back as they were. The request is made once on the QWindow and once on the
 * QWidget, since the two keep their states separately and both must end up agreeing. Minimising
 * goes through the same signal and must be left alone. The window has to be exposed first, because
 * its QWindow is what the tests read and listen to.
 */
#include "platform/desktop/maximiserefusal.h"
#include "support/windowleakcheck.h"

#include <QWidget>
#include <QWindow>
#include <QtTest>

// A fixed-size window asked to maximise, as the title bar Qt draws on a
// Wayland desktop asks it, gives the state back and keeps its size.
class TestMaximiseRefusal : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void maximiseIsGivenBack_data();
    void maximiseIsGivenBack();
    void minimiseStays();

private:
    static constexpr QSize Fixed{300, 200};
    WindowLeakCheck m_windows;
};

void TestMaximiseRefusal::init()
{
    m_windows.start();
}

void TestMaximiseRefusal::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestMaximiseRefusal::maximiseIsGivenBack_data()
{
    QTest::addColumn<bool>("byTitleBar");
    QTest::addColumn<int>("times");
    QTest::newRow("by the title bar") << true << 1;
    QTest::newRow("by the program") << false << 1;
    QTest::newRow("by the title bar, twice") << true << 2;
}

void TestMaximiseRefusal::maximiseIsGivenBack()
{
    QFETCH(bool, byTitleBar);
    QFETCH(int, times);
    QWidget window;
    window.setFixedSize(Fixed);
    new MaximiseRefusal(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Read before the first request, so that a maximum altered while refusing and not put back
    // would be noticed.
    const QSize ownMaximum = window.windowHandle()->maximumSize();
    for (int time = 0; time < times; ++time) {
        // A fresh spy for each round, so that its first signal belongs to this round's request.
        QSignalSpy asked(window.windowHandle(), &QWindow::windowStateChanged);
        if (byTitleBar)
            window.windowHandle()->setWindowStates(window.windowHandle()->windowStates() ^ Qt::WindowMaximized);
        else
            window.setWindowState(window.windowState() | Qt::WindowMaximized);
        // Maximised first, so that what follows checks the state given back.
        QTRY_VERIFY(!asked.isEmpty());
        // The toggle by the title bar asks for maximised only if the round before gave the state
        // back; otherwise the second round would start with another state and fail here.
        QCOMPARE(asked.first().first().value<Qt::WindowState>(), Qt::WindowMaximized);
        QTRY_VERIFY(!(window.windowState() & Qt::WindowMaximized));
        // The widget's state and the window's can differ for a while, so each is waited for on its
        // own.
        QTRY_VERIFY(!(window.windowHandle()->windowStates() & Qt::WindowMaximized));
        QTRY_COMPARE(window.size(), Fixed);
        QTRY_COMPARE(window.windowHandle()->maximumSize(), ownMaximum);
        QVERIFY(window.isVisible());
    }
}

void TestMaximiseRefusal::minimiseStays()
{
    QWidget window;
    window.setFixedSize(Fixed);
    new MaximiseRefusal(&window);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy asked(window.windowHandle(), &QWindow::windowStateChanged);
    window.setWindowState(Qt::WindowMinimized);
    QTRY_VERIFY(!asked.isEmpty());
    // A refusal answers within the events the state change brings.
    QCoreApplication::processEvents();
    // The events have been handled by now, so a refusal that also undid minimising would already
    // have cleared this flag.
    QVERIFY(window.windowState() & Qt::WindowMinimized);
    QCOMPARE(window.windowHandle()->maximumSize(), Fixed);
}

QTEST_MAIN(TestMaximiseRefusal)
#include "tst_maximiserefusal.moc"
