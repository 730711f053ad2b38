/*
 * Plays real FLV files in a main window and checks what the desktop sees over D-Bus: the calls
 * made to a screen saver service, and the player's answers on its MPRIS interface. For every test,
 * init builds the windows, a fake screen saver and the DesktopPlayback that links them, and
 * cleanup takes them down in a fixed order. Tests start a movie through play, act on the window or
 * send a D-Bus call, then poll until the expected state arrives, because calls and playback
 * proceed through the event loop. Messages logged during a test are collected in Printed, which
 * the screen-holding tests require to stay empty.
 */
#include "app/desktopplayback.h"
#include "app/screenmovie.h"
#include "app/tmainform.h"
#include "platform/movie/moviewidget.h"
#include "platform/pagehost/webbrowser.h"
#include "platform/widgets/directorylistbox.h"
#include "platform/widgets/filelistbox.h"
#include "platform/widgets/statusbar.h"
#include "playback/tfullscreenform.h"
#include "support/fakescreensaver.h"
#include "support/flvfixture.h"
#include "support/modalhelper.h"
#include "support/recordingdialogs.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Milliseconds, and a ceiling rather than a delay: the QTRY macros go on as soon as their
// condition holds, so a large value costs time only when a test fails. It also limits the blocking
// D-Bus calls.
constexpr int Timeout = 20000;

// Kept outside the test class because a Qt message handler is a plain function and cannot reach a
// test object's members.
QStringList Printed;

void Record(QtMsgType, const QMessageLogContext&, const QString& text)
{
    Printed.append(text);
}

} // namespace

// The desktop around the movie on screen, on a private session bus (the test
// runs under dbus-run-session) with a screen saver service of its own.
class TestDesktopPlayback : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void screenHeld_data();
    void screenHeld();
    void fullScreenHoldsTheScreenUntilClosed();
    void noServiceNothingPrinted();
    void desktopControls_data();
    void desktopControls();
    void openUri_data();
    void openUri();
    void nextAndPrevious_data();
    void nextAndPrevious();
    void nextFromElsewhereDoesNothing_data();
    void nextFromElsewhereDoesNothing();

private:
    // Looked up again on each call, because the widget does not last as long as the window: after
    // Stop, the test waits for this to become null.
    MovieWidget* mainMovie() const { return m_main->WebBrowser1->movie(); }
    void play(const QString& source);
    // The movie on screen has played on by `seconds` from where it is.
    void playOn(double seconds);
    // Calls a method of org.mpris.MediaPlayer2.Player as the desktop does.
    QDBusMessage callPlayer(const QString& method, const QVariantList& arguments = {});
    QVariant playerProperty(const QString& name);
    // A folder of three short FLVs shown in the folder pane.
    QString showThreeMovies();

    // Lives as long as the test object, so the movies made in initTestCase serve every test, while
    // m_dir is replaced for each one.
    QTemporaryDir m_fixtures;
    QString m_picture;
    QString m_short;
    QString m_soundOnly;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<RecordingDialogs> m_dialogs;
    std::unique_ptr<TMainForm> m_main;
    TFullScreenForm* m_full = nullptr; // the main window's child
    std::unique_ptr<DesktopPlayback> m_desktop;
    std::unique_ptr<FakeScreenSaver> m_service;
    QtMessageHandler m_previousHandler = nullptr;
};

// The fixtures are made once and shared. The 30-second movies leave room to pause, switch and wait
// before they end, and the one-second movie gets to its end quickly for the "end of file" row. An
// empty path means that the fixture could not be made, and error then holds the text to show.
void TestDesktopPlayback::initTestCase()
{
    QString error;
    m_picture = MakeFlvFixture(m_fixtures.filePath("picture.flv"), {.seconds = 30}, &error);
    QVERIFY2(!m_picture.isEmpty(), qPrintable(error));
    m_short = MakeFlvFixture(m_fixtures.filePath("short.flv"), {.seconds = 1}, &error);
    QVERIFY2(!m_short.isEmpty(), qPrintable(error));
    m_soundOnly = MakeFlvFixture(m_fixtures.filePath("sound.flv"), {.seconds = 30, .withPicture = false}, &error);
    QVERIFY2(!m_soundOnly.isEmpty(), qPrintable(error));
}

// Order matters here. The full-screen form needs the main window's state and has to be attached to
// it, and DesktopPlayback takes references to both forms, so it comes after them. The screen saver
// service is also up before DesktopPlayback is built.
void TestDesktopPlayback::init()
{
    m_dialogs = std::make_unique<RecordingDialogs>();
    // cleanup leaves this folder alone, so the folder of the previous test is removed here, when
    // the new one takes its place.
    m_dir = std::make_unique<QTemporaryDir>();
    m_main = std::make_unique<TMainForm>();
    m_main->AppPath = m_dir->path() + "/";
    m_full = new TFullScreenForm(m_main->state(), m_main.get());
    m_main->attach(*m_full);
    m_service = std::make_unique<FakeScreenSaver>();
    m_desktop = std::make_unique<DesktopPlayback>(*m_main, *m_full);
    m_main->show();
    // From here on: the offscreen platform has its own say when a window shows.
    Printed.clear();
    // The old handler is kept so that cleanup can put it back. Until then messages of every type,
    // debug output included, end up in Printed instead of the test's output.
    m_previousHandler = qInstallMessageHandler(Record);
}

// Undoes init from the dependent end. DesktopPlayback goes first because it was given references
// to both windows, then the main window, which deletes the full-screen form as its child. The
// service is still there while those two shut down. The message handler is restored last, so
// teardown messages still go to Printed, which the next init clears.
void TestDesktopPlayback::cleanup()
{
    m_desktop.reset();
    m_main.reset();
    m_service.reset();
    m_dialogs.reset();
    qInstallMessageHandler(m_previousHandler);
}

// PlayFLV takes no argument, so the source has to be in CurrentFLV before the call. Paths and
// addresses both go this way.
void TestDesktopPlayback::play(const QString& source)
{
    m_main->CurrentFLV = source;
    m_main->PlayFLV();
}

// Measures from the present position, not from the start: a movie at 2.0 seconds with 0.5 asked
// for has to reach 2.5. It needs a movie on screen that is moving, since a paused one would use up
// the whole timeout.
void TestDesktopPlayback::playOn(double seconds)
{
    MoviePlayer* movie = m_desktop->screenMovie().player();
    QVERIFY(movie);
    const double from = movie->position();
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() >= from + seconds, Timeout);
}

// Uses a connection of its own, so the call crosses the bus as one from another program would.
// BlockWithGui keeps events running during the wait, which is needed because the player that must
// answer lives in this same process and thread.
QDBusMessage TestDesktopPlayback::callPlayer(const QString& method, const QVariantList& arguments)
{
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    // A bare name is the player's; a dotted one names its interface.
    const qsizetype dot = method.lastIndexOf('.');
    // For "org.freedesktop.DBus.Properties.Get" the last dot splits off "Get" and leaves
    // "org.freedesktop.DBus.Properties" as the interface. For "Next" there is no dot, so dot is -1
    // and mid(0) keeps the whole name.
    const QString interface = dot < 0 ? QStringLiteral("org.mpris.MediaPlayer2.Player") : method.left(dot);
    QDBusMessage call = QDBusMessage::createMethodCall(m_desktop->busName(), "/org/mpris/MediaPlayer2", interface,
                                                      method.mid(dot + 1));
    call.setArguments(arguments);
    const QDBusMessage reply = desktop.call(call, QDBus::BlockWithGui, Timeout);
    // Releases the connection name, so the next call opens a new connection instead of picking up
    // this one.
    QDBusConnection::disconnectFromBus("desktop");
    return reply;
}

// Properties.Get wraps its value in a D-Bus variant, which is unwrapped here. A reply without such
// a value gives an invalid QVariant.
QVariant TestDesktopPlayback::playerProperty(const QString& name)
{
    const QDBusMessage reply = callPlayer("org.freedesktop.DBus.Properties.Get",
                                          {"org.mpris.MediaPlayer2.Player", name});
    return reply.arguments().isEmpty() ? QVariant() : reply.arguments().first().value<QDBusVariant>().variant();
}

// The files are copies of one movie and differ only by name and place, so tests tell them apart by
// path. They are copied before the folder is shown, so that the pane finds them when it lists it.
QString TestDesktopPlayback::showThreeMovies()
{
    const QString folder = m_dir->filePath("list");
    QDir().mkpath(folder);
    for (const char* name : {"a.flv", "b.flv", "c.flv"})
        QFile::copy(m_short, folder + "/" + name);
    m_main->DirectoryListBox1->setDirectory(folder);
    return folder;
}

// "then" is a list of steps separated by ", " and "calls" is the complete log the service should
// have at the end. For "the next movie" that is Inhibit for the first movie, UnInhibit when it is
// replaced and Inhibit for the second. Sound alone and a missing file must cause no call at all.
void TestDesktopPlayback::screenHeld_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("then");
    QTest::addColumn<QStringList>("calls");
    const QString inhibit = QStringLiteral("Inhibit Korvalo");
    const QString uninhibit = QStringLiteral("UnInhibit");
    QTest::newRow("a picture plays") << "picture" << "" << QStringList{inhibit};
    QTest::newRow("paused") << "picture" << "pause" << QStringList{inhibit, uninhibit};
    QTest::newRow("paused and played on") << "picture" << "pause, play" << QStringList{inhibit, uninhibit, inhibit};
    QTest::newRow("end of file") << "short" << "end" << QStringList{inhibit, uninhibit};
    QTest::newRow("a new page") << "picture" << "reset" << QStringList{inhibit, uninhibit};
    QTest::newRow("the next movie") << "picture" << "next" << QStringList{inhibit, uninhibit, inhibit};
    QTest::newRow("exit") << "picture" << "exit" << QStringList{inhibit, uninhibit};
    QTest::newRow("sound only") << "sound" << "" << QStringList{};
    QTest::newRow("cannot be played") << "missing" << "" << QStringList{};
}

// Each kind of source has its own sign that it has got going: an error message for the missing
// file, a second of progress for sound, a held screen for a picture. Waiting for that sign first
// keeps the steps from running before playback has begun.
void TestDesktopPlayback::screenHeld()
{
    QFETCH(QString, source);
    QFETCH(QString, then);
    QFETCH(QStringList, calls);
    QVERIFY2(m_service->isServing(), "run under dbus-run-session");
    const QMap<QString, QString> sources = {{"picture", m_picture},
                                            {"short", m_short},
                                            {"sound", m_soundOnly},
                                            {"missing", m_fixtures.filePath("missing.flv")}};
    play(sources[source]);
    MovieWidget* movie = mainMovie();
    QVERIFY(movie);
    if (source == "missing")
        QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    else if (source == "sound")
        playOn(1);
    else
        QTRY_COMPARE_WITH_TIMEOUT(m_service->held(), 1, Timeout);
    // Skipping empty parts makes an empty "then" mean no steps, where a plain split would give one
    // empty step. "pause, play" gives two.
    for (const QString& step : then.split(", ", Qt::SkipEmptyParts)) {
        if (step == "pause" || step == "play") {
            // The same toggle serves both steps, so isPaused is compared with the wanted state to
            // show that it went the right way.
            movie->togglePause();
            QTRY_COMPARE_WITH_TIMEOUT(movie->isPaused(), step == "pause", Timeout);
            QTRY_COMPARE_WITH_TIMEOUT(m_service->held(), step == "pause" ? 0 : 1, Timeout);
        } else if (step == "end") {
            QTRY_VERIFY_WITH_TIMEOUT(movie->player().isAtEnd(), Timeout);
        } else if (step == "reset") {
            m_main->ResetPlayer();
        } else if (step == "next") {
            play(m_picture);
            // The count of calls is awaited rather than held(), which is 1 both before and after
            // the change of movie and so could not show that it took place.
            QTRY_COMPARE_WITH_TIMEOUT(m_service->calls().size(), 3, Timeout);
        } else if (step == "exit") {
            m_main->ExitClick();
            QVERIFY(!m_main->isVisible());
        }
    }
    // Calls reach the service over the bus some time after their cause, so the log is polled
    // first. The plain comparison further down then fails if further playing has added a call.
    QTRY_COMPARE_WITH_TIMEOUT(m_service->calls(), calls, Timeout);
    // Nothing more comes while a movie plays on.
    if (m_desktop->screenMovie().player() && m_desktop->screenMovie().player()->isPlaying())
        playOn(0.5);
    QCOMPARE(m_service->calls(), calls);
    // Each Inhibit must be matched by its release: two and one leave 1 for "the next movie", one
    // and one leave 0 for "paused".
    QCOMPARE(m_service->held(), int(calls.count(QStringLiteral("Inhibit Korvalo")) - calls.count(QStringLiteral("UnInhibit"))));
    QVERIFY2(Printed.isEmpty(), qPrintable(Printed.join(u'\n')));
}

void TestDesktopPlayback::fullScreenHoldsTheScreenUntilClosed()
{
    QVERIFY2(m_service->isServing(), "run under dbus-run-session");
    play(m_picture);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->held(), 1, Timeout);
    // The results are carried out of the lambda in flags, because a failed QVERIFY inside it would
    // return only from the lambda and not from the test.
    bool heldInFullScreen = false;
    bool fullScreensOnScreen = false;
    ModalHelper shown(m_full, [&] {
        // The main window's movie has gone; the full-screen one holds the screen.
        QTRY_COMPARE_WITH_TIMEOUT(m_service->calls().size(), 3, Timeout);
        heldInFullScreen = m_service->held() == 1;
        MoviePlayer* onScreen = m_desktop->screenMovie().player();
        // Compares the player objects themselves, so a movie still reported from the main window
        // would not pass.
        fullScreensOnScreen = onScreen && onScreen == m_full->WebBrowser1->player();
        m_full->close();
    }, Timeout + 5000);
    m_main->FullScreen1->trigger();
    QVERIFY2(shown.failure().isEmpty(), qPrintable(shown.failure()));
    QVERIFY(heldInFullScreen);
    QVERIFY(fullScreensOnScreen);
    QTRY_COMPARE_WITH_TIMEOUT(m_service->calls(),
                              (QStringList{"Inhibit Korvalo", "UnInhibit", "Inhibit Korvalo", "UnInhibit"}), Timeout);
    QCOMPARE(m_service->held(), 0);
    QVERIFY2(Printed.isEmpty(), qPrintable(Printed.join(u'\n')));
}

void TestDesktopPlayback::noServiceNothingPrinted()
{
    // The service goes away after DesktopPlayback was built, so playing, pausing and resetting all
    // happen with nobody to take the calls. None of them may log a message.
    m_service.reset();
    play(m_picture);
    playOn(1);
    mainMovie()->togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(mainMovie()->isPaused(), Timeout);
    m_main->ResetPlayer();
    QVERIFY2(Printed.isEmpty(), qPrintable(Printed.join(u'\n')));
}

void TestDesktopPlayback::desktopControls_data()
{
    QTest::addColumn<QString>("method");
    QTest::newRow("Raise shows the minimised main window") << "Raise";
    QTest::newRow("Quit closes as File > Exit") << "Quit";
    QTest::newRow("Pause pauses the movie on screen") << "Pause";
    QTest::newRow("Stop goes back to Ready..") << "Stop";
}

void TestDesktopPlayback::desktopControls()
{
    QFETCH(QString, method);
    // The calls below are addressed to this name, so the test waits until the player has it.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->busName(), QStringLiteral("org.mpris.MediaPlayer2.korvalo"), Timeout);
    play(m_picture);
    MovieWidget* movie = mainMovie();
    // Makes sure the movie is really running, so that Pause and Stop have something to act on.
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.2, Timeout);
    if (method == "Raise")
        m_main->showMinimized();
    QDBusConnection desktop = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "desktop");
    // MPRIS puts Raise and Quit on its root interface, and Pause and Stop on the Player interface,
    // at the same object path.
    const QString interface = method == "Raise" || method == "Quit" ? "org.mpris.MediaPlayer2"
                                                                    : "org.mpris.MediaPlayer2.Player";
    const QDBusMessage reply = desktop.call(
        QDBusMessage::createMethodCall(m_desktop->busName(), "/org/mpris/MediaPlayer2", interface, method),
        QDBus::BlockWithGui, Timeout);
    QDBusConnection::disconnectFromBus("desktop");
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    if (method == "Raise") {
        QTRY_VERIFY_WITH_TIMEOUT(!(m_main->windowState() & Qt::WindowMinimized), Timeout);
        QVERIFY(m_main->isVisible());
    } else if (method == "Quit") {
        QTRY_VERIFY_WITH_TIMEOUT(!m_main->isVisible(), Timeout);
        // File > Exit's close step: the pages are deleted.
        QVERIFY(!QFile::exists(m_dir->filePath("temp.html")));
    } else if (method == "Pause") {
        QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused(), Timeout);
    } else if (method == "Stop") {
        // The widget is fetched anew on each try, since Stop takes it away and the pointer saved
        // earlier must not be used after that.
        QTRY_VERIFY_WITH_TIMEOUT(!mainMovie(), Timeout);
        QCOMPARE(m_main->StatusBar1->panelText(0), QStringLiteral("Ready.."));
    }
}

// An empty refusal means the address is accepted; otherwise it is the exact error text expected.
// Nothing has to answer at the addresses, as the test checks which source was taken up and not a
// picture. The "%20" and the query must arrive unchanged.
void TestDesktopPlayback::openUri_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<bool>("fromFullScreen");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("address") << "http://127.0.0.1:9/a%20b.flv?x=1" << false << "";
    QTest::newRow("address while full screen shows") << "rtmp://127.0.0.1:9/live/x" << true << "";
    QTest::newRow("scheme that is refused") << "lavfi://testsrc" << false << "lavfi addresses are not played";
    QTest::newRow("a path, not an address") << "/v/clip.flv" << false << "/v/clip.flv is not an address";
}

void TestDesktopPlayback::openUri()
{
    QFETCH(QString, uri);
    QFETCH(bool, fromFullScreen);
    QFETCH(QString, refusal);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->busName(), QStringLiteral("org.mpris.MediaPlayer2.korvalo"), Timeout);
    const QString folder = m_main->DirectoryListBox1->directory();
    play(m_picture);
    QDBusMessage reply;
    if (fromFullScreen) {
        // The call is made while the full-screen form is open, and nothing in this test closes
        // that form. OpenUri has to do so itself before the address can play in the main window.
        ModalHelper shown(m_full, [&] { reply = callPlayer("OpenUri", {uri}); }, Timeout + 5000);
        m_main->FullScreen1->trigger();
        QVERIFY2(shown.failure().isEmpty(), qPrintable(shown.failure()));
    } else {
        reply = callPlayer("OpenUri", {uri});
    }
    if (!refusal.isEmpty()) {
        QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(reply.errorName(), QStringLiteral("org.freedesktop.DBus.Error.NotSupported"));
        QCOMPARE(reply.errorMessage(), refusal);
        // Gives a refused address a second to take effect late before checking that the first
        // movie is still the current one.
        QTest::qWait(1000);
        QCOMPARE(m_main->CurrentFLV, m_picture);
        QCOMPARE(m_main->StatusBar1->panelText(1), m_picture);
        return;
    }
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // Played in the main window as from the URL dialog: the pane stays.
    QTRY_COMPARE_WITH_TIMEOUT(m_main->StatusBar1->panelText(1), uri, Timeout);
    QCOMPARE(m_main->StatusBar1->panelText(0), QStringLiteral("Now Playing.."));
    QCOMPARE(m_main->CurrentFLV, uri);
    QVERIFY(mainMovie());
    QCOMPARE(mainMovie()->source(), uri);
    QVERIFY(!m_full->isVisible());
    QCOMPARE(m_main->DirectoryListBox1->directory(), folder);
    // The row that goes through full screen expects exactly one question, so a second one on the
    // way back would fail here. The other accepted row expects none.
    QCOMPARE(m_dialogs->texts(), fromFullScreen ? QStringList{"Reload FLV for FullScreen Playback?"} : QStringList{});
}

// "from" and "to" are positions in the list of three, 0 to 2. The ends do not wrap round: Next at
// 2 stays at 2 and Previous at 0 stays at 0.
void TestDesktopPlayback::nextAndPrevious_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<QString>("method");
    QTest::addColumn<bool>("fromFullScreen");
    QTest::addColumn<int>("to");
    QTest::newRow("Next from the first") << 0 << "Next" << false << 1;
    QTest::newRow("Next to the last") << 1 << "Next" << false << 2;
    QTest::newRow("Previous from the last") << 2 << "Previous" << false << 1;
    QTest::newRow("Previous to the first") << 1 << "Previous" << false << 0;
    QTest::newRow("Next at the last: stays") << 2 << "Next" << false << 2;
    QTest::newRow("Previous at the first: stays") << 0 << "Previous" << false << 0;
    QTest::newRow("Next while full screen shows") << 0 << "Next" << true << 1;
}

// Next and previous go through the file list as its arrow keys do.
void TestDesktopPlayback::nextAndPrevious()
{
    QFETCH(int, from);
    QFETCH(QString, method);
    QFETCH(bool, fromFullScreen);
    QFETCH(int, to);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->busName(), QStringLiteral("org.mpris.MediaPlayer2.korvalo"), Timeout);
    const QString folder = showThreeMovies();
    FileListBox* list = m_main->FileListBox1;
    QCOMPARE(list->itemTexts(), (QStringList{"a.flv", "b.flv", "c.flv"}));
    // Choosing an item also starts it, which is why play is not called here and the status is
    // awaited straight away.
    list->chooseItem(from);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->StatusBar1->panelText(0), QStringLiteral("Now Playing.."), Timeout);
    QCOMPARE(m_main->CurrentFLV, list->filePath(from));
    QTRY_COMPARE_WITH_TIMEOUT(playerProperty("CanGoNext"), QVariant(from < 2), Timeout);
    QCOMPARE(playerProperty("CanGoPrevious"), QVariant(from > 0));
    QDBusMessage reply;
    if (fromFullScreen) {
        // As with OpenUri, the form is left for the player to close: the checks below expect the
        // new movie in the main window and full screen gone.
        ModalHelper shown(m_full, [&] { reply = callPlayer(method); }, Timeout + 5000);
        m_main->FullScreen1->trigger();
        QVERIFY2(shown.failure().isEmpty(), qPrintable(shown.failure()));
    } else {
        reply = callPlayer(method);
    }
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    // Indexing the literal picks one letter, so a "to" of 1 gives the path ending in "/b.flv".
    const QString expected = folder + "/" + "abc"[to] + ".flv";
    QTRY_COMPARE_WITH_TIMEOUT(m_main->StatusBar1->panelText(1), expected, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->StatusBar1->panelText(0), QStringLiteral("Now Playing.."), Timeout);
    QCOMPARE(m_main->CurrentFLV, expected);
    QCOMPARE(list->itemIndex(), to);
    QVERIFY(mainMovie());
    QCOMPARE(mainMovie()->source(), expected);
    QVERIFY(!m_full->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(playerProperty("CanGoNext"), QVariant(to < 2), Timeout);
    QCOMPARE(playerProperty("CanGoPrevious"), QVariant(to > 0));
}

// Three sources that are not in the listed folder. "picture" and "same name" are keys that the
// test turns into paths, while the address is used as it stands.
void TestDesktopPlayback::nextFromElsewhereDoesNothing_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("a file of another folder") << "picture";
    QTest::newRow("an address") << "http://127.0.0.1:9/b.flv";
    QTest::newRow("the list's folder shows the same name elsewhere") << "same name";
}

void TestDesktopPlayback::nextFromElsewhereDoesNothing()
{
    QFETCH(QString, source);
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->busName(), QStringLiteral("org.mpris.MediaPlayer2.korvalo"), Timeout);
    const QString folder = showThreeMovies();
    FileListBox* list = m_main->FileListBox1;
    list->chooseItem(0);
    // Seeing true here first means that the false awaited later comes from the change of source
    // and not from a value that was never set.
    QTRY_COMPARE_WITH_TIMEOUT(playerProperty("CanGoNext"), QVariant(true), Timeout);
    if (source == "picture") {
        source = m_picture;
    } else if (source == "same name") {
        // b.flv of another folder, while the list's own b.flv is selected.
        source = m_dir->filePath("b.flv");
        QVERIFY(QFile::copy(m_short, source));
        list->setItemIndex(1);
    }
    play(source);
    QTRY_COMPARE_WITH_TIMEOUT(m_main->StatusBar1->panelText(1), source, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(playerProperty("CanGoNext"), QVariant(false), Timeout);
    QCOMPARE(playerProperty("CanGoPrevious"), QVariant(false));
    // With nowhere to go, both methods still give a normal reply and not an error. The wait that
    // follows gives a wrong move time to show itself.
    QCOMPARE(callPlayer("Next").type(), QDBusMessage::ReplyMessage);
    QCOMPARE(callPlayer("Previous").type(), QDBusMessage::ReplyMessage);
    QTest::qWait(1500);
    QCOMPARE(m_main->CurrentFLV, source);
    QCOMPARE(m_main->StatusBar1->panelText(1), source);
    QCOMPARE(m_main->DirectoryListBox1->directory(), folder);
}

QTEST_MAIN(TestDesktopPlayback)
#include "tst_desktopplayback.moc"
