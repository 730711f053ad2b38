/*
 * Drives the dialog functions and the handler guards with a RecordingDialogs in place, then
 * compares the texts it kept. Errors take two ways to the same box: straight through ShowErrorBox,
 * or as an exception that RunHandler or Guarded catches and shows. The recorder has to exist
 * before the call that shows something, so each test that shows a box creates it first. A window
 * check started in init() and read in cleanup() brackets every test.
 */
#include "platform/base/apperror.h"
#include "platform/desktop/dialogs.h"
#include "platform/desktop/handlerguard.h"
#include "support/recordingdialogs.h"
#include "support/windowleakcheck.h"

#include <QObject>
#include <QtTest>

#include <stdexcept>

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void errorBoxText_data();
    void errorBoxText();
    void questionReturnsTheAnswer();
    void errorEndsHandlerAndProgramGoesOn();
    void standardExceptionsAreShownToo();
    void guardedSlotThroughSignal();

signals:
    void fired(int value);

private:
    WindowLeakCheck m_windows;
};

void TestDialogs::init()
{
    m_windows.start();
}

void TestDialogs::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestDialogs::errorBoxText_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    QTest::newRow("letter gets a dot") << "Cannot open file /x/Url.dat" << "Cannot open file /x/Url.dat.";
    // A dot is added when the last character sorts after '.', which is 0x2E. The slash is 0x2F and
    // gets one, while the comma (0x2C), the hyphen (0x2D) and the blank (0x20) do not.
    QTest::newRow("slash sorts after dot") << "Cannot open folder /a/" << "Cannot open folder /a/.";
    QTest::newRow("dot kept as it is") << "Done." << "Done.";
    QTest::newRow("comma sorts before dot") << "a," << "a,";
    QTest::newRow("blank sorts before dot") << "a " << "a ";
    QTest::newRow("hyphen sorts before dot") << "a-" << "a-";
    QTest::newRow("digit sorts after dot") << "Error 5" << "Error 5.";
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("fichier é") << QString::fromUtf8("fichier é.");
    // There is no last character to compare, so the text stays empty and no lone dot is shown.
    QTest::newRow("empty message") << "" << "";
}

void TestDialogs::errorBoxText()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    RecordingDialogs dialogs;
    ShowErrorBox(message);
    QCOMPARE(dialogs.texts(RecordingDialogs::Kind::Error), QStringList{shown});
}

void TestDialogs::questionReturnsTheAnswer()
{
    RecordingDialogs dialogs;
    // Answers are used up in the order they were queued, so the same question gets false first and
    // true second.
    dialogs.answerNext(false);
    dialogs.answerNext(true);
    QCOMPARE(AskQuestion("Clear URL History?"), false);
    QCOMPARE(AskQuestion("Clear URL History?"), true);
    QCOMPARE(dialogs.texts(RecordingDialogs::Kind::Question), QStringList({"Clear URL History?", "Clear URL History?"}));
}

void TestDialogs::errorEndsHandlerAndProgramGoesOn()
{
    RecordingDialogs dialogs;
    QStringList steps;
    RunHandler([&] {
        steps << "first";
        // The exception leaves the lambda here but not RunHandler, which is why the next handler
        // still runs.
        throw AppError("Cannot create file /tmp/x");
        steps << "never";
    });
    RunHandler([&] { steps << "next handler"; });
    QCOMPARE(steps, QStringList({"first", "next handler"}));
    QCOMPARE(dialogs.texts(), QStringList{"Cannot create file /tmp/x."});
}

void TestDialogs::standardExceptionsAreShownToo()
{
    RecordingDialogs dialogs;
    RunHandler([] { throw std::runtime_error("bad thing"); });
    // An int is no std::exception and carries no text, so the box falls back on a fixed message.
    RunHandler([] { throw 42; });
    QCOMPARE(dialogs.texts(RecordingDialogs::Kind::Error), QStringList({"bad thing.", "Unexpected error."}));
}

void TestDialogs::guardedSlotThroughSignal()
{
    struct Handler {
        int seen = 0;
        void onFired(int value)
        {
            seen = value;
            throw AppError("failed at " + QString::number(value));
        }
    } handler;
    RecordingDialogs dialogs;
    connect(this, &TestDialogs::fired, this, Guarded(&handler, &Handler::onFired));
    emit fired(7);
    // The second signal shows that an error in the slot neither broke the connection nor reached
    // the emitter.
    emit fired(8);
    QCOMPARE(handler.seen, 8);
    QCOMPARE(dialogs.texts(), QStringList({"failed at 7.", "failed at 8."}));
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
