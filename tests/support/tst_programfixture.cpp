#include "support/programfixture.h"

#include "platform/desktop/dialogs.h"

#include <QDialog>
#include <QFileInfo>
#include <QtTest>

namespace {

// What the fixture has let go of, in order.
QStringList g_gone;

class NotingForm : public TMainForm {
public:
    ~NotingForm() override { g_gone << QStringLiteral("form"); }
};

class NotingDialogs : public RecordingDialogs {
public:
    ~NotingDialogs() override { g_gone << QStringLiteral("dialogs"); }
};

} // namespace

// The widget tests' fixture: what it sets up, and that it undoes it in order
// with the leak check still seeing what a test left.
class TestProgramFixture : public QObject, private ProgramFixture<NotingForm, NotingDialogs> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void formWorksInTheFolder();
    void boxesAreRecorded();
    void windowsOfTheFormAreNoLeak();
    void windowLeftBehindIsCaught();

private:
    // finishProgram(), noting when the folder is there; once per test.
    void finish();

    std::unique_ptr<QWidget> m_left;
    QString m_folder;
    bool m_folderThereAfterForm = false;
    bool m_started = false;
    bool m_finished = false;
};

void TestProgramFixture::init()
{
    g_gone.clear();
    m_finished = false;
    m_started = startProgram();
}

void TestProgramFixture::finish()
{
    m_finished = true;
    // No check in here: windowLeftBehindIsCaught expects the leak check to be
    // the first.
    finishProgram([this] {
        g_gone << QStringLiteral("after form");
        m_folder = m_dir->path();
        m_folderThereAfterForm = QFileInfo(m_folder).isDir();
    });
}

void TestProgramFixture::cleanup()
{
    if (!m_finished)
        finish();
    m_left.reset();
    if (!m_started)
        return;
    QCOMPARE(g_gone, QStringList({"form", "after form", "dialogs"}));
    QVERIFY(m_folderThereAfterForm);
    QVERIFY(!QFileInfo::exists(m_folder));
}

void TestProgramFixture::formWorksInTheFolder()
{
    QVERIFY(m_dir->isValid());
    QCOMPARE(m_form->AppPath, m_dir->path() + "/");
    QVERIFY(QFileInfo(m_form->AppPath).isDir());
}

void TestProgramFixture::boxesAreRecorded()
{
    ShowMessage(QStringLiteral("seen"));
    QCOMPARE(m_dialogs->texts(), QStringList{"seen"});
}

void TestProgramFixture::windowsOfTheFormAreNoLeak()
{
    auto* own = new QDialog(m_form.get());
    own->show();
    QVERIFY(QTest::qWaitForWindowExposed(own));
}

void TestProgramFixture::windowLeftBehindIsCaught()
{
    m_left = std::make_unique<QWidget>();
    m_left->setWindowTitle(QStringLiteral("left"));
    m_left->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_left.get()));
    // Met by the leak check, the first check in there; one that missed the
    // window would be an unexpected pass, which fails.
    QEXPECT_FAIL("", "a window left behind on purpose", Abort);
    finish();
}

QTEST_MAIN(TestProgramFixture)
#include "tst_programfixture.moc"
