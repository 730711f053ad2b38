/*
 * Tests the full-screen window together with the running main form: how it opens, what it plays,
 * which screen it covers and which key releases close it. Before each test init starts the
 * program, then makes the window and attaches it to the form. Opening it from the form blocks
 * until it closes, so what must be seen during a showing is checked in a callback given to
 * whenShown, which afterwards sends the closing key. The keyRule test instead shows and hides the
 * window directly and plays a list of key steps. The two-screen desktop is set up in main before
 * the application exists.
 */
#include "app/tmainform.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/fullscreenkeys.h"
#include "playback/tfullscreenform.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"

#include <QAction>
#include <QDir>
#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

// The full-screen window: opened from the View menu or by every play while
// "Always Play FullScreen" is checked; a released key closes it.
class TestFullScreen : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void viewMenuEnablesFullScreenWhilePlaying();
    void answeringNoChangesNothing();
    void keyReleaseClosesAndMainWindowIsReady();
    void closeStepsRunOncePerShowing();
    void altReleaseAndAutoRepeatDoNotClose();
    void keyRule_data();
    void keyRule();
    void coversThePrimaryScreenWhereverItIs();
    void alwaysFullScreenPlaysThereWithoutQuestion();
    void relativeSourceIsFoundWhereItWasChosen();

private:
    QString page(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    void play(const QString& source);
    // Runs open, which shows the full-screen window modally; once it shows,
    // runs check and then presses and releases a key.
    void whenShown(const std::function<void()>& check, const std::function<void()>& open);

    TFullScreenForm* m_full = nullptr; // the main window's child
    // Set when a check given to whenShown has returned, so a test can tell that the window really
    // showed. Only init clears it.
    bool m_checked = false;
};

void TestFullScreen::init()
{
    if (!startProgram())
        return;
    // The main form is the parent and frees the window, so cleanup has nothing to delete here.
    m_full = new TFullScreenForm(m_form->state(), m_form.get());
    m_form->attach(*m_full);
    // A filter on the application sees events before their receivers do, whichever window they are
    // sent to.
    qApp->installEventFilter(m_form.get());
    m_checked = false;
}

void TestFullScreen::cleanup()
{
    finishProgram();
}

void TestFullScreen::play(const QString& source)
{
    // PlayFLV takes no argument and plays what CurrentFLV holds, so the source has to be set
    // first.
    m_form->CurrentFLV = source;
    m_form->PlayFLV();
}

void TestFullScreen::whenShown(const std::function<void()>& check, const std::function<void()>& open)
{
    // Must be set up before open() is called, since open() does not return until the window has
    // closed again.
    ModalHelper shown(m_full, [this, check] {
        check();
        m_checked = true;
        // Both halves are needed: a release closes the window only if its key went down during
        // this showing.
        QTest::keyPress(m_full->WebBrowser1, Qt::Key_Space);
        QTest::keyRelease(m_full->WebBrowser1, Qt::Key_Space);
    });
    open();
    QVERIFY2(shown.failure().isEmpty(), qPrintable(shown.failure()));
}

void TestFullScreen::viewMenuEnablesFullScreenWhilePlaying()
{
    // Emitted by hand in place of opening the menu, and again after each change, since the menu
    // item is brought up to date at that moment.
    emit m_form->View1->aboutToShow();
    QVERIFY(!m_form->FullScreen1->isEnabled());
    play("/v/clip.flv");
    emit m_form->View1->aboutToShow();
    QVERIFY(m_form->FullScreen1->isEnabled());
    m_form->ResetPlayer();
    emit m_form->View1->aboutToShow();
    QVERIFY(!m_form->FullScreen1->isEnabled());
}

void TestFullScreen::answeringNoChangesNothing()
{
    play("/v/clip.flv");
    // Kept to compare afterwards: the same object still in place means that the clip was not
    // loaded again.
    MovieWidget* playing = m_form->WebBrowser1->movie();
    // The answer has to be waiting before the action is triggered, because the question is asked
    // during the trigger.
    m_dialogs->answerNext(false);
    m_form->FullScreen1->trigger();
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Question), QStringList{"Reload FLV for FullScreen Playback?"});
    QCOMPARE(m_form->WebBrowser1->movie(), playing);
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
    QVERIFY(!m_full->isVisible());
}

void TestFullScreen::keyReleaseClosesAndMainWindowIsReady()
{
    // The ampersand must reach the movie unchanged, neither escaped nor cut off.
    play("/v/a&b.flv");
    const QSize screen = QGuiApplication::primaryScreen()->size();
    whenShown([&] {
        MovieWidget* movie = m_full->WebBrowser1->movie();
        QVERIFY(movie);
        QCOMPARE(movie->source(), QStringLiteral("/v/a&b.flv"));
        QCOMPARE(movie->size(), screen);
        QCOMPARE(m_full->size(), screen);
        // The main window gives up its movie, so the clip does not play in both places.
        QVERIFY(!m_form->WebBrowser1->movie());
    }, [this] { m_form->FullScreen1->trigger(); });
    QVERIFY(m_checked);
    QVERIFY(!m_full->isVisible());
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Ready.."));
    QCOMPARE(m_form->StatusBar1->panelText(1), QString());
    // The hidden window goes to the blank page; reset.html is the main window's to delete.
    QTRY_VERIFY(!m_full->WebBrowser1->movie());
    // The page may be deleted a little after the window closes, so this waits for it.
    QTRY_VERIFY(!QFile::exists(page("temp.html")));
    QVERIFY(QFile::exists(page("reset.html")));
}

void TestFullScreen::closeStepsRunOncePerShowing()
{
    // The second round shows that the close steps run again for a new showing, not just once in
    // the window's life.
    for (int showing = 1; showing <= 2; ++showing) {
        play("/v/clip.flv");
        whenShown([] {}, [this] { m_form->FullScreen1->trigger(); });
        QVERIFY(!m_full->isVisible());
        QVERIFY2(QFile::exists(page("reset.html")), qPrintable(QString::number(showing)));
        // The main window's close step deletes it; a close delivered again
        // to the hidden window must not bring it back.
        QVERIFY(QFile::remove(page("reset.html")));
        m_full->close();
        QVERIFY(!QFile::exists(page("reset.html")));
    }
}

void TestFullScreen::altReleaseAndAutoRepeatDoNotClose()
{
    play("/v/clip.flv");
    bool stayed = false;
    whenShown([&] {
        QKeyEvent altHeld(QEvent::KeyRelease, Qt::Key_F, Qt::AltModifier);
        // The last argument marks the event as auto-repeat.
        QKeyEvent repeat(QEvent::KeyRelease, Qt::Key_F, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(m_full->WebBrowser1, &altHeld);
        QCoreApplication::sendEvent(m_full->WebBrowser1, &repeat);
        // Copied while the window shows; by the time the trigger returns, the Space key has closed
        // it.
        stayed = m_full->isVisible();
    }, [this] { m_form->FullScreen1->trigger(); });
    QVERIFY(stayed);
    QVERIFY(!m_full->isVisible());
}

void TestFullScreen::alwaysFullScreenPlaysThereWithoutQuestion()
{
    m_form->AlwaysPlayFullScreen->trigger();
    QVERIFY(m_form->AlwaysPlayFullScreen->isChecked());
    QString shownSource;
    // Here play() itself opens the window and returns only once it has closed.
    whenShown([&] { shownSource = m_full->WebBrowser1->movie()->source(); }, [this] { play("/v/clip.flv"); });
    QCOMPARE(shownSource, QStringLiteral("/v/clip.flv"));
    QVERIFY(m_dialogs->boxes().isEmpty());
    QCOMPARE(m_form->StatusBar1->panelText(0), QStringLiteral("Ready.."));
    QCOMPARE(m_form->StatusBar1->panelText(1), QString());
    m_form->AlwaysPlayFullScreen->trigger();
    QVERIFY(!m_form->AlwaysPlayFullScreen->isChecked());
}

void TestFullScreen::relativeSourceIsFoundWhereItWasChosen()
{
    QVERIFY(QDir(m_dir->path()).mkpath("clips"));
    // The folder against which the relative name is chosen: "clips/a.flv" means the one directly
    // below the test's directory.
    m_form->DirectoryListBox1->setDirectory(m_dir->path());
    m_form->chooseSource("clips/a.flv");
    // Choosing a relative favourite moves the pane to the source's folder.
    m_form->DirectoryListBox1->setDirectory(m_dir->filePath("clips"));
    m_form->AlwaysPlayFullScreen->trigger();
    QString location;
    whenShown([&] { location = m_full->WebBrowser1->movie()->location(); }, [this] { m_form->PlayFLV(); });
    // Resolving the name again at play time, with the pane already in "clips", would give
    // "clips/clips/a.flv" instead.
    QCOMPARE(location, m_dir->filePath("clips/a.flv"));
}

void TestFullScreen::keyRule_data()
{
    // Steps, in order: "show" the window; "press K" / "release K" a key;
    // "repeat-press K" / "repeat-release K" as marked auto-repeat; "alt-release
    // K" with Alt held; "hide"; "wait" until the key hook no longer waits to
    // see whether the last release was a held key's repeat.
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("closes");
    QTest::addColumn<int>("releasesDelivered");

    // The release that closes the window is kept by the key hook, so the page host gets none.
    QTest::newRow("pressed and released while shown")
        << QStringList{"show", "press A", "release A", "wait"} << true << 0;
    // Any key pressed during the showing may close it on release, even while A is still down.
    QTest::newRow("another key pressed and released while one is held")
        << QStringList{"show", "press A", "press B", "release B", "wait"} << true << 0;
    // Return went down before the window showed, so its release is not a request to close and is
    // passed on to the page host.
    QTest::newRow("the key that answered the question")
        << QStringList{"press Return", "show", "release Return", "wait"} << false << 1;
    // The first release is passed on as above; the second belongs to a press made during the
    // showing and closes the window.
    QTest::newRow("the key that answered, pressed again while shown")
        << QStringList{"press Return", "show", "release Return", "wait", "press Return", "release Return", "wait"}
        << true << 1;
    // Releases marked as repeats are passed on, both of them, and leave the window open.
    QTest::newRow("held: repeats marked as such")
        << QStringList{"show", "press A", "repeat-release A", "repeat-press A", "repeat-release A", "repeat-press A", "wait"}
        << false << 2;
    // Without the mark, a release is held back for a moment. A press of the same key that follows
    // shows it was a repeat, and the release is dropped.
    QTest::newRow("held: repeats reported as releases and presses")
        << QStringList{"show", "press A", "release A", "press A", "release A", "press A", "wait"} << false << 0;
    // After the wait the key is known to be still down. The next release has no press after it, so
    // it is a real one and closes the window.
    QTest::newRow("held, then let go")
        << QStringList{"show", "press A", "release A", "press A", "wait", "release A", "wait"} << true << 0;
    // A key already down at the start stays excluded through its repeats: all three releases are
    // passed on and none closes the window.
    QTest::newRow("held from before the window, then let go")
        << QStringList{"press A", "show", "release A", "press A", "release A", "press A", "wait", "release A", "wait"}
        << false << 3;
    QTest::newRow("released with Alt held") << QStringList{"show", "press F", "alt-release F", "wait"} << false << 1;
    QTest::newRow("Alt alone") << QStringList{"show", "press Alt", "release Alt", "wait"} << false << 1;
    // Keys are told apart: the release of Return is passed on, while A, pressed during the
    // showing, closes the window.
    QTest::newRow("another key while the answer is still down")
        << QStringList{"press Return", "show", "press A", "release Return", "release A", "wait"} << true << 1;
    // Hiding the window forgets which keys were down, so a press from the first showing does not
    // count in the second.
    QTest::newRow("pressed during an earlier showing")
        << QStringList{"show", "press A", "hide", "show", "release A", "wait"} << false << 1;
    QTest::newRow("only pressed") << QStringList{"show", "press A", "wait"} << false << 0;
    QTest::newRow("Escape") << QStringList{"show", "press Escape", "wait", "release Escape", "wait"} << true << 0;
}

void TestFullScreen::keyRule()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, closes);
    QFETCH(int, releasesDelivered);

    // Releases that got past the key hook to the page host.
    struct ReleaseCounter : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override
        {
            count += event->type() == QEvent::KeyRelease;
            // Only counts; returning false lets the event go on to the page host.
            return false;
        }
    } delivered;
    m_full->WebBrowser1->installEventFilter(&delivered);
    const QHash<QString, int> keys{{"A", Qt::Key_A}, {"B", Qt::Key_B}, {"F", Qt::Key_F}, {"Return", Qt::Key_Return},
                                   {"Alt", Qt::Key_Alt}, {"Escape", Qt::Key_Escape}};
    bool wasShown = false;
    for (const QString& step : steps) {
        const QString action = step.section(' ', 0, 0);
        // Steps of one word have no second part, so key is 0 there; "show", "hide" and "wait" do
        // not use it.
        const int key = keys.value(step.section(' ', 1, 1));
        // Keys go where the focus is: the page host while the window shows.
        QWidget* target = m_full->isVisible() ? static_cast<QWidget*>(m_full->WebBrowser1) : m_form.get();
        const Qt::KeyboardModifiers alt = action == "alt-release" || key == Qt::Key_Alt ? Qt::AltModifier : Qt::NoModifier;
        if (action == "show") {
            m_full->show();
            QVERIFY(m_full->isVisible());
            wasShown = true;
        } else if (action == "hide") {
            m_full->hide();
        } else if (action == "wait") {
            // Waits until the hook has decided about the last release, so that the final checks do
            // not run too early.
            QTRY_VERIFY(!m_full->keys()->awaitingRepeat());
        } else {
            const bool press = action.endsWith("press");
            const bool repeat = action.startsWith("repeat");
            // Alt's own press is sent without the modifier and its release with it, so the
            // modifiers give the state just before the event.
            QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key,
                            press && key == Qt::Key_Alt ? Qt::NoModifier : alt, QString(), repeat);
            QCoreApplication::sendEvent(target, &event);
        }
    }
    QVERIFY(wasShown);
    QCOMPARE(!m_full->isVisible(), closes);
    QCOMPARE(delivered.count, releasesDelivered);
    m_full->WebBrowser1->removeEventFilter(&delivered);
    // Rows in which nothing closes the window leave it showing, so it is hidden here.
    m_full->hide();
}

void TestFullScreen::coversThePrimaryScreenWhereverItIs()
{
    // This test's desktop has two screens, the primary one left of the other.
    QScreen* primary = QGuiApplication::primaryScreen();
    // A primary screen at the origin would prove nothing, as a window simply placed at 0,0 would
    // pass too.
    QVERIFY(primary->geometry().topLeft() != QPoint(0, 0));
    play("/v/clip.flv");
    QRect covered;
    Qt::WindowStates state;
    QScreen* shownOn = nullptr;
    whenShown([&] {
        // Place, state and screen are copied during the showing, because the window is hidden
        // again before they are compared.
        covered = m_full->frameGeometry();
        state = m_full->windowState();
        shownOn = m_full->screen();
    }, [this] { m_form->FullScreen1->trigger(); });
    QVERIFY(m_checked);
    QCOMPARE(covered, primary->geometry());
    QVERIFY(state & Qt::WindowFullScreen);
    QCOMPARE(shownOn, primary);
}

int main(int argc, char* argv[])
{
    // Two screens side by side, the primary one left of the other, so not at
    // the desktop's origin.
    QTemporaryDir dir;
    // The directory was made before the application, so it outlives it and the file stays readable
    // throughout.
    QFile config(dir.filePath("screens.json"));
    if (!config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"screens": [
        {"name": "primary", "x": -1024, "y": 0, "width": 1024, "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "right", "x": 0, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    // Closing writes out what is still buffered, so the whole configuration is on disk before it
    // is read.
    config.close();
    // Has to be set before QApplication is made, which picks and starts the platform plugin. This
    // is why the file has its own main instead of QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config.fileName().toLocal8Bit());
    QApplication app(argc, argv);
    TestFullScreen test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_fullscreen.moc"
