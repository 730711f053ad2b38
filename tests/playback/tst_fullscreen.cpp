#include "app/forms.h"
#include "app/tmainform.h"
#include "platform/directorylistbox.h"
#include "platform/moviewidget.h"
#include "platform/statusbar.h"
#include "platform/webbrowser.h"
#include "playback/tfullscreenform.h"
#include "support/recordingdialogs.h"

#include <QAction>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The full-screen window: opened from the View menu or by every play while
// "Always Play FullScreen" is checked; a released key closes it.
class TestFullScreen : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewMenuEnablesFullScreenWhilePlaying();
    void answeringNoChangesNothing();
    void keyReleaseClosesAndMainWindowIsReady();
    void altReleaseAndAutoRepeatDoNotClose();
    void alwaysFullScreenPlaysThereWithoutQuestion();
    void relativeSourceIsFoundWhereItWasChosen();

private:
    QString page(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    void play(const QString& source);
    // Runs check once the full-screen window shows, then releases a key.
    void whenShown(const std::function<void()>& check);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    bool m_checked = false;
};

void TestFullScreen::init()
{
    m_dialogs = std::make_unique<RecordingDialogs>();
    m_dir = std::make_unique<QTemporaryDir>();
    MainForm = new TMainForm;
    MainForm->AppPath = m_dir->path() + "/";
    FullScreenForm = new TFullScreenForm(MainForm);
    qApp->installEventFilter(MainForm);
    m_checked = false;
}

void TestFullScreen::cleanup()
{
    DestroyForms();
    m_dialogs.reset();
}

void TestFullScreen::play(const QString& source)
{
    MainForm->CurrentFLV = source;
    MainForm->PlayFLV();
}

void TestFullScreen::whenShown(const std::function<void()>& check)
{
    auto* timer = new QTimer(MainForm);
    connect(timer, &QTimer::timeout, MainForm, [this, timer, check] {
        if (!FullScreenForm->isVisible())
            return;
        timer->stop();
        check();
        m_checked = true;
        QTest::keyRelease(FullScreenForm->WebBrowser1, Qt::Key_Space);
    });
    timer->start(50);
}

void TestFullScreen::viewMenuEnablesFullScreenWhilePlaying()
{
    emit MainForm->View1->aboutToShow();
    QVERIFY(!MainForm->FullScreen1->isEnabled());
    play("/v/clip.flv");
    emit MainForm->View1->aboutToShow();
    QVERIFY(MainForm->FullScreen1->isEnabled());
    MainForm->ResetPlayer();
    emit MainForm->View1->aboutToShow();
    QVERIFY(!MainForm->FullScreen1->isEnabled());
}

void TestFullScreen::answeringNoChangesNothing()
{
    play("/v/clip.flv");
    MovieWidget* playing = MainForm->WebBrowser1->movie();
    m_dialogs->answerNext(false);
    MainForm->FullScreen1->trigger();
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Question), QStringList{"Reload FLV for FullScreen Playback?"});
    QCOMPARE(MainForm->WebBrowser1->movie(), playing);
    QCOMPARE(MainForm->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
    QVERIFY(!FullScreenForm->isVisible());
}

void TestFullScreen::keyReleaseClosesAndMainWindowIsReady()
{
    play("/v/a&b.flv");
    const QSize screen = QGuiApplication::primaryScreen()->size();
    whenShown([&] {
        MovieWidget* movie = FullScreenForm->WebBrowser1->movie();
        QVERIFY(movie);
        QCOMPARE(movie->source(), QStringLiteral("/v/a&b.flv"));
        QCOMPARE(movie->size(), screen);
        QCOMPARE(FullScreenForm->size(), screen);
        QVERIFY(!MainForm->WebBrowser1->movie());
    });
    MainForm->FullScreen1->trigger();
    QVERIFY(m_checked);
    QVERIFY(!FullScreenForm->isVisible());
    QCOMPARE(MainForm->StatusBar1->panelText(0), QStringLiteral("Ready.."));
    QCOMPARE(MainForm->StatusBar1->panelText(1), QString());
    // The hidden window goes to the blank page; reset.html is the main window's to delete.
    QTRY_VERIFY(!FullScreenForm->WebBrowser1->movie());
    QTRY_VERIFY(!QFile::exists(page("temp.html")));
    QVERIFY(QFile::exists(page("reset.html")));
}

void TestFullScreen::altReleaseAndAutoRepeatDoNotClose()
{
    play("/v/clip.flv");
    bool stayed = false;
    whenShown([&] {
        QKeyEvent altHeld(QEvent::KeyRelease, Qt::Key_F, Qt::AltModifier);
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(FullScreenForm->WebBrowser1, &altHeld);
        QCoreApplication::sendEvent(FullScreenForm->WebBrowser1, &repeat);
        stayed = FullScreenForm->isVisible();
    });
    MainForm->FullScreen1->trigger();
    QVERIFY(stayed);
    QVERIFY(!FullScreenForm->isVisible());
}

void TestFullScreen::alwaysFullScreenPlaysThereWithoutQuestion()
{
    MainForm->AlwaysPlayFullScreen->trigger();
    QVERIFY(MainForm->AlwaysPlayFullScreen->isChecked());
    QString shownSource;
    whenShown([&] { shownSource = FullScreenForm->WebBrowser1->movie()->source(); });
    play("/v/clip.flv");
    QCOMPARE(shownSource, QStringLiteral("/v/clip.flv"));
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(MainForm->StatusBar1->panelText(0), QStringLiteral("Ready.."));
    QCOMPARE(MainForm->StatusBar1->panelText(1), QString());
    MainForm->AlwaysPlayFullScreen->trigger();
    QVERIFY(!MainForm->AlwaysPlayFullScreen->isChecked());
}

void TestFullScreen::relativeSourceIsFoundWhereItWasChosen()
{
    QVERIFY(QDir(m_dir->path()).mkpath("clips"));
    MainForm->DirectoryListBox1->setDirectory(m_dir->path());
    MainForm->ChooseSource("clips/a.flv");
    // Choosing a relative favourite moves the pane to the source's folder.
    MainForm->DirectoryListBox1->setDirectory(m_dir->filePath("clips"));
    MainForm->AlwaysPlayFullScreen->trigger();
    QString location;
    whenShown([&] { location = FullScreenForm->WebBrowser1->movie()->location(); });
    MainForm->PlayFLV();
    QCOMPARE(location, m_dir->filePath("clips/a.flv"));
}

QTEST_MAIN(TestFullScreen)
#include "tst_fullscreen.moc"
