#include "support/windowleakcheck.h"

#include <QtTest>

// Without a QApplication no window can exist: the leak check must fail,
// saying why, instead of passing. Both functions here fail by design; CTest
// passes only on their two failures with that message.
class TestWindowLeakCheck : public QObject {
    Q_OBJECT

private slots:
    void startFailsWithoutApplication();
    void noneLeftFailsWithoutApplication();
};

void TestWindowLeakCheck::startFailsWithoutApplication()
{
    WindowLeakCheck windows;
    windows.start();
}

void TestWindowLeakCheck::noneLeftFailsWithoutApplication()
{
    WindowLeakCheck windows;
    QVERIFY(windows.noneLeft());
}

QTEST_GUILESS_MAIN(TestWindowLeakCheck)
#include "tst_windowleakcheck.moc"
