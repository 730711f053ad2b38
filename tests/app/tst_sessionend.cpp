/*
 * Checks that a termination signal, a call of closeOnSessionEnd() and the end of the event loop
 * all close the main window and store the current folder in Recent.dat. init() brings the form to
 * a known folder, so the expected file content is that path plus CR LF. The tests make the
 * connections to closeOnSessionEnd() themselves, first from TerminationSignals::received and later
 * from aboutToQuit.
 */
#include "app/tmainform.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/desktop/terminationsignals.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"

#include <QDialog>
#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <csignal>

// The session ending, or a termination signal, closes the main window as
// File > Exit does.
class TestSessionEnd : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void signalsReachTheEventLoop_data();
    void signalsReachTheEventLoop();
    void closesAsExit();
    void closesOpenModalWindowFirst();
    void quitOfTheEventLoopClosesAsExit();
    void nothingOnceClosed();

private:
    QByteArray recent() const
    {
        QFile file(m_form->AppPath + "Recent.dat");
        // "(none)" cannot equal a path followed by CR LF, so an unwritten file fails the
        // comparison visibly.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    }
};

void TestSessionEnd::init()
{
    if (!startProgram())
        return;
    m_form->FormCreate();
    // Must follow FormCreate(), which itself moves the pane to the remembered or home folder.
    m_form->DirectoryListBox1->setDirectory(m_dir->path());
    m_form->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_form.get()));
}

void TestSessionEnd::cleanup()
{
    finishProgram();
}

void TestSessionEnd::signalsReachTheEventLoop_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGTERM") << SIGTERM;
    QTest::newRow("SIGINT") << SIGINT;
    QTest::newRow("SIGHUP") << SIGHUP;
}

void TestSessionEnd::signalsReachTheEventLoop()
{
    QFETCH(int, signal);
    TerminationSignals endings;
    QSignalSpy received(&endings, &TerminationSignals::received);
    // Without the handler the test process itself would end here.
    QCOMPARE(::raise(signal), 0);
    // Raised twice before the event loop runs again. One or two notifications are accepted, so two
    // signals may be merged but not multiplied.
    QCOMPARE(::raise(signal), 0);
    QTRY_VERIFY(received.count() >= 1);
    // Both bytes were in the pipe before it was first read: one more pass of
    // the event loop would deliver whatever that read left.
    QCoreApplication::processEvents();
    QVERIFY(received.count() <= 2);
}

void TestSessionEnd::closesAsExit()
{
    TerminationSignals endings;
    connect(&endings, &TerminationSignals::received, m_form.get(), &TMainForm::closeOnSessionEnd);
    QCOMPARE(::raise(SIGTERM), 0);
    QTRY_VERIFY(!m_form->isVisible());
    QCOMPARE(recent(), QFile::encodeName(m_dir->path()) + "\r\n");
    QVERIFY(!QFile::exists(m_form->AppPath + "reset.html"));
    QVERIFY(!QFile::exists(m_form->AppPath + "temp.html"));
}

void TestSessionEnd::closesOpenModalWindowFirst()
{
    QDialog modal(m_form.get());
    bool closedInside = false;
    // Set up before exec(), which blocks. The flag is read inside the callback, straight after
    // closeOnSessionEnd(), to show that both windows are already closed when that call returns.
    ModalHelper sessionEnds(&modal, [&] {
        m_form->closeOnSessionEnd();
        closedInside = !modal.isVisible() && !m_form->isVisible();
    });
    // Returns once the session end has closed it.
    QCOMPARE(modal.exec(), int(QDialog::Rejected));
    QVERIFY2(sessionEnds.failure().isEmpty(), qPrintable(sessionEnds.failure()));
    QVERIFY(closedInside);
    QCOMPARE(recent(), QFile::encodeName(m_dir->path()) + "\r\n");
}

void TestSessionEnd::quitOfTheEventLoopClosesAsExit()
{
    connect(qApp, &QCoreApplication::aboutToQuit, m_form.get(), &TMainForm::closeOnSessionEnd);
    // Quitting before exec() would have no effect; the zero timer fires once the loop is running.
    QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    QCoreApplication::exec();
    QVERIFY(!m_form->isVisible());
    QCOMPARE(recent(), QFile::encodeName(m_dir->path()) + "\r\n");
}

void TestSessionEnd::nothingOnceClosed()
{
    m_form->ExitClick();
    // With the file from the first close removed, its return would reveal a second write.
    QVERIFY(QFile::remove(m_form->AppPath + "Recent.dat"));
    m_form->closeOnSessionEnd();
    QVERIFY(!QFile::exists(m_form->AppPath + "Recent.dat"));
}

QTEST_MAIN(TestSessionEnd)
#include "tst_sessionend.moc"
