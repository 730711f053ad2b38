#include "platform/desktop/screensaverinhibitor.h"
#include "support/fakescreensaver.h"
#include "support/scopedvariable.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

QStringList Printed;

void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    Printed.append(text);
}

// Everything Qt prints while it lives is kept, not printed.
class PrintedMessages {
public:
    PrintedMessages() : m_previous(qInstallMessageHandler(Record)) { Printed.clear(); }
    ~PrintedMessages() { qInstallMessageHandler(m_previous); }
    const QStringList& lines() const { return Printed; }

private:
    QtMessageHandler m_previous;
};

// The name Qt gives the session bus connection it makes on first use.
const QString DefaultSessionBus = QStringLiteral("qt_default_session_bus");

// Calls made so far on the program's connection have reached their
// receivers in this process, and their answers have come back: a ping sent
// after them is answered after them.
void SettleCalls(const QString& peer = QStringLiteral("org.freedesktop.DBus"))
{
    for (int round = 0; round < 2; ++round) {
        QDBusConnection::sessionBus().call(
            QDBusMessage::createMethodCall(peer, QStringLiteral("/"),
                                           QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping")),
            QDBus::BlockWithGui, 5000);
        QCoreApplication::processEvents();
    }
}

} // namespace

// The screen kept on through the desktop's screen saver service, on a private
// session bus (the test runs under dbus-run-session).
class TestScreenSaverInhibitor : public QObject {
    Q_OBJECT

private slots:
    // First: it checks that no bus connection was ever made.
    void noBusNamedStartsNothing();
    void holds_data();
    void holds();
    void releasedWhenGone();
    void noServiceChangesNothing();
};

void TestScreenSaverInhibitor::noBusNamedStartsNothing()
{
    // No address and no bus in the runtime folder: Qt would start a bus.
    QTemporaryDir runtime;
    ScopedVariable address("DBUS_SESSION_BUS_ADDRESS", QByteArray(), false);
    ScopedVariable folder("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()), true);
    PrintedMessages printed;
    {
        ScreenSaverInhibitor inhibitor(QStringLiteral("Korvalo"), QStringLiteral("test"));
        inhibitor.hold(true);
        QCoreApplication::processEvents();
        inhibitor.hold(false);
    }
    QCoreApplication::processEvents();
    QCOMPARE(printed.lines(), QStringList());
    // Only a connection Qt has made, even one that failed, has a name.
    const QDBusConnection session(DefaultSessionBus);
    QVERIFY2(session.name().isEmpty(), qPrintable(session.lastError().message()));
}

void TestScreenSaverInhibitor::holds_data()
{
    // Steps: "on" / "off" hold or let go at once; "calls N" waits until the
    // service has had N calls.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<int>("held");
    const QString inhibit = QStringLiteral("Inhibit Korvalo");
    const QString uninhibit = QStringLiteral("UnInhibit");
    QTest::newRow("held: one inhibit") << QStringList{"on"} << QStringList{inhibit} << 1;
    QTest::newRow("held twice: still one") << QStringList{"on", "calls 1", "on"} << QStringList{inhibit} << 1;
    QTest::newRow("held and let go") << QStringList{"on", "calls 1", "off"} << QStringList{inhibit, uninhibit} << 0;
    QTest::newRow("let go before the answer") << QStringList{"on", "off"} << QStringList{inhibit, uninhibit} << 0;
    QTest::newRow("let go and held again before the answer") << QStringList{"on", "off", "on"} << QStringList{inhibit}
                                                             << 1;
    QTest::newRow("held again") << QStringList{"on", "calls 1", "off", "calls 2", "on"}
                                << QStringList{inhibit, uninhibit, inhibit} << 1;
    QTest::newRow("never held: nothing") << QStringList{"off"} << QStringList{} << 0;
}

void TestScreenSaverInhibitor::holds()
{
    QFETCH(QStringList, steps);
    QFETCH(QStringList, calls);
    QFETCH(int, held);
    FakeScreenSaver service;
    QVERIFY2(service.isServing(), "run under dbus-run-session");
    PrintedMessages printed;
    ScreenSaverInhibitor inhibitor(QStringLiteral("Korvalo"), QStringLiteral("test"));
    for (const QString& step : steps) {
        if (step.startsWith("calls ")) {
            QTRY_COMPARE_WITH_TIMEOUT(service.calls().size(), step.mid(6).toInt(), 5000);
            continue;
        }
        inhibitor.hold(step == "on");
        QCOMPARE(inhibitor.isHeld(), step == "on");
    }
    QTRY_COMPARE_WITH_TIMEOUT(service.calls(), calls, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(service.held(), held, 5000);
    SettleCalls(QStringLiteral("org.freedesktop.ScreenSaver"));
    QCOMPARE(service.calls(), calls);
    QCOMPARE(printed.lines(), QStringList());
}

void TestScreenSaverInhibitor::releasedWhenGone()
{
    FakeScreenSaver service;
    {
        ScreenSaverInhibitor inhibitor(QStringLiteral("Korvalo"), QStringLiteral("test"));
        inhibitor.hold(true);
        QTRY_COMPARE_WITH_TIMEOUT(service.held(), 1, 5000);
    }
    QTRY_COMPARE_WITH_TIMEOUT(service.calls(), (QStringList{"Inhibit Korvalo", "UnInhibit"}), 5000);
    QCOMPARE(service.held(), 0);
}

void TestScreenSaverInhibitor::noServiceChangesNothing()
{
    PrintedMessages printed;
    {
        ScreenSaverInhibitor inhibitor(QStringLiteral("Korvalo"), QStringLiteral("test"));
        inhibitor.hold(true);
        // The answer, an error, comes back through the bus before that of a
        // call made after it.
        SettleCalls();
        QVERIFY(inhibitor.isHeld());
        inhibitor.hold(false);
    }
    QCoreApplication::processEvents();
    QCOMPARE(printed.lines(), QStringList());
}

QTEST_MAIN(TestScreenSaverInhibitor)
#include "tst_screensaverinhibitor.moc"
