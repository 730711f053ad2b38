/*
 * Drives the main form through PlayFLV() and ResetPlayer() and checks what follows: the page
 * written to the temporary folder, the two status panels, the movie in the page host and the
 * RefreshList1 trigger. A play or a reset writes a page, opens it in WebBrowser1 and has it
 * deleted when the document completes. Completion arrives through the event loop, so checks made
 * straight after the call still find the page on disk, and later ones must let events run first.
 * PlayFLV() also handles events while it pauses, which the last two tests use to choose another
 * file or to reset in the middle of a play.
 */
#include "app/tmainform.h"
#include "platform/base/filenamecodec.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/statusbar.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/playerpage.h"
#include "playback/tfullscreenform.h"
#include "support/modalhelper.h"
#include "support/programfixture.h"
#include "support/unprivileged.h"

#include <QAction>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

#include <optional>
#include <sys/stat.h>

// Playing in the main window: the pages it writes, the status it shows and the
// guard that keeps its page host where the program sent it.
class TestMainPlayback : public QObject, private ProgramFixture<> {
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each test function and, in a data-driven test,
    // around each row, so startProgram() and finishProgram() are called once per row.
    void init();
    void cleanup();
    void resetShowsBlankPageAndDeletesIt();
    void playShowsSourceExactly_data();
    void playShowsSourceExactly();
    void emptySourceStillPlays();
    void navigationNotOpenedByProgramIsDropped();
    void firstCompletionDeletesBothPages();
    void unwritablePageShowsMessage_data();
    void unwritablePageShowsMessage();
    void alwaysFullScreenLeavesMainWindowReady();
    void playChosenDuringPauseTakesItsPlace();
    void resetDuringPauseCallsPlayOff();

private:
    QString page(const char* name) const { return m_dir->filePath(QLatin1String(name)); }
    // Panel 0 holds the state, such as "Ready..", and panel 1 the source being played, which is
    // empty when the window is ready.
    QString status(int panel) const { return m_form->StatusBar1->panelText(panel); }
    // Completion is one posted call: a completion that was coming has run after this.
    static void settle() { QCoreApplication::sendPostedEvents(); }
};

void TestMainPlayback::init()
{
    startProgram();
}

void TestMainPlayback::cleanup()
{
    finishProgram();
}

void TestMainPlayback::resetShowsBlankPageAndDeletesIt()
{
    // The spy has to be connected before the reset, or a completion could pass uncounted.
    QSignalSpy completed(m_form->WebBrowser1, &WebBrowser::OnDocumentComplete);
    m_form->ResetPlayer();
    QVERIFY(QFile::exists(page("reset.html")));
    // The guard is open from the program's own navigation until the document completes. No events
    // run between ResetPlayer() and the wait below, so the page and the open guard can be checked
    // here without a race.
    QVERIFY(m_form->MainNavigateAllowed);
    QCOMPARE(status(0), QStringLiteral("Ready.."));
    QCOMPARE(status(1), QString());
    QVERIFY(completed.wait(2000));
    QCOMPARE(completed.count(), 1);
    QVERIFY(!m_form->MainNavigateAllowed);
    QVERIFY(!QFile::exists(page("reset.html")));
    QVERIFY(!m_form->WebBrowser1->movie());
}

void TestMainPlayback::playShowsSourceExactly_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("plain path") << "/home/ann/clip.flv";
    QTest::newRow("every escaped character") << "/v/a&b 'c' \"d\" <e>.flv";
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("/v/été 動画.flv");
    QTest::newRow("url with query") << "http://127.0.0.1:9/x.flv?a=1&autoStart=false";
    QTest::newRow("carriage return") << "/v/car\rret.flv";
    // The byte E9 alone is not valid UTF-8. DecodeFileName() has to turn it into a string that the
    // page and the movie carry through unchanged, since the test compares whole strings.
    QTest::newRow("bytes that are not UTF-8") << DecodeFileName("/v/caf\xe9.flv");
    // Both code points lie above U+FFFF, so each becomes a surrogate pair. The 2 passed to
    // fromUcs4() counts code points, while the resulting string holds four UTF-16 units.
    const char32_t privateUse[] = {0x10FE80, 0x10FEFF};
    QTest::newRow("private-use letters") << "/v/" + QString::fromUcs4(privateUse, 2) + ".flv";
}

void TestMainPlayback::playShowsSourceExactly()
{
    QFETCH(QString, source);
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    m_form->CurrentFLV = source;
    m_form->PlayFLV();
    QCOMPARE(status(0), QStringLiteral("Now Playing.."));
    QCOMPARE(status(1), source);
    QCOMPARE(refreshed.count(), 1);
    MovieWidget* movie = m_form->WebBrowser1->movie();
    QVERIFY(movie);
    // The source has gone through escaping into the page and back out of it by now, so a character
    // escaped wrongly on either side shows up as a difference here.
    QCOMPARE(movie->source(), source);
    QVERIFY(movie->autoStart());
    QTRY_VERIFY(!QFile::exists(page("temp.html")));
    QVERIFY(m_dialogs->boxes().isEmpty());
}

void TestMainPlayback::emptySourceStillPlays()
{
    m_form->PlayFLV();
    QCOMPARE(status(0), QStringLiteral("Now Playing.."));
    QCOMPARE(status(1), QString());
    QVERIFY(m_form->WebBrowser1->movie());
    QCOMPARE(m_form->WebBrowser1->movie()->source(), QString());
    // A shown page is not enough to count as playing: with an empty CurrentFLV the movie exists
    // and the status says "Now Playing..", yet somethingPlaying() is false.
    QVERIFY(!m_form->somethingPlaying());
}

void TestMainPlayback::navigationNotOpenedByProgramIsDropped()
{
    QSignalSpy completed(m_form->WebBrowser1, &WebBrowser::OnDocumentComplete);
    const QString stray = page("stray.html");
    // The stray page is a complete player page, so if the guard let it through a movie with
    // another source would appear.
    WritePage(stray, PlayerPageLines("/v/other.flv"));

    // Before any page has completed: the guard is closed after construction.
    m_form->WebBrowser1->Navigate(stray);
    settle();
    QCOMPARE(completed.count(), 0);
    QVERIFY(!m_form->WebBrowser1->movie());

    m_form->CurrentFLV = "/v/clip.flv";
    m_form->PlayFLV();
    QVERIFY(completed.wait(2000));
    QCOMPARE(completed.count(), 1);
    MovieWidget* playing = m_form->WebBrowser1->movie();

    // After a completed page: the page or the user cannot move the host.
    m_form->WebBrowser1->Navigate(stray);
    settle();
    QCOMPARE(completed.count(), 1);
    // Comparing the pointer as well as the source shows that the movie was left alone, not
    // replaced by a new one for the same file.
    QCOMPARE(m_form->WebBrowser1->movie(), playing);
    QCOMPARE(playing->source(), QStringLiteral("/v/clip.flv"));
}

void TestMainPlayback::firstCompletionDeletesBothPages()
{
    // The player page completes while an old blank page is still on disk.
    WritePage(page("reset.html"), BlankPageLines());
    m_form->CurrentFLV = "/v/clip.flv";
    m_form->PlayFLV();
    QVERIFY(QFile::exists(page("temp.html")));
    QTRY_VERIFY(!QFile::exists(page("temp.html")));
    QVERIFY(!QFile::exists(page("reset.html")));
}

void TestMainPlayback::unwritablePageShowsMessage_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing folder") << "missing-folder" << false << "No such file or directory";
    QTest::newRow("read-only folder") << "read-only" << true << "Permission denied";
}

void TestMainPlayback::unwritablePageShowsMessage()
{
    QFETCH(QString, folder);
    QFETCH(bool, readOnly);
    QFETCH(QString, reason);
    // AppPath carries its trailing slash, because file names are appended to it directly, as in
    // appPath + "Favorites.dat".
    const QString appPath = m_dir->filePath(folder) + "/";
    const QByteArray stored = "/v/kept.flv\r\n";
    if (readOnly) {
        QVERIFY(QDir(m_dir->path()).mkdir(folder));
        QFile favorites(appPath + "Favorites.dat");
        QVERIFY(favorites.open(QIODevice::WriteOnly));
        favorites.write(stored);
        favorites.close();
        // Mode 0555 allows listing and entering the folder but not creating files in it. It is set
        // after Favorites.dat is written, as the folder must still be writable for that.
        QCOMPARE(::chmod(QFile::encodeName(appPath).constData(), 0555), 0);
        // Only the program folder is closed to the user, not the way to it.
        QCOMPARE(::chmod(QFile::encodeName(m_dir->path()).constData(), 0711), 0);
    }
    // Restores the modes on every way out, including a failed check, so that the temporary folder
    // can be removed. In the missing-folder row the first chmod fails and its result is ignored.
    const auto writable = qScopeGuard([&] {
        ::chmod(QFile::encodeName(appPath).constData(), 0755);
        ::chmod(QFile::encodeName(m_dir->path()).constData(), 0700);
    });
    m_form->AppPath = appPath;
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    QSignalSpy navigating(m_form->WebBrowser1, &WebBrowser::OnBeforeNavigate2);
    m_form->CurrentFLV = "/v/clip.flv";
    {
        // Root writes anywhere: the read-only folder is tried as an ordinary user.
        std::optional<EffectivelyUnprivileged> nobody;
        // The missing folder fails for root too, so the user is switched for the read-only row
        // alone. The optional ends with the block, which gives the rights back before the checks
        // below.
        if (readOnly)
            nobody.emplace();
        m_form->PlayFLV();
    }
    // The message, then which folder and why; the window is ready again.
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Message), QStringList{"Unable To Load FLV File.."});
    // The two-argument arg() fills both places in one pass, so a percent sign in the path could
    // not be taken for a place marker.
    QCOMPARE(m_dialogs->texts(RecordingDialogs::Kind::Error),
             QStringList{QStringLiteral("Cannot write to folder %1: %2.").arg(appPath, reason)});
    QCOMPARE(m_dialogs->boxes().first().kind, RecordingDialogs::Kind::Message);
    QCOMPARE(status(0), QStringLiteral("Ready.."));
    QCOMPARE(status(1), QString());
    QCOMPARE(refreshed.count(), 0);
    // The failure is found before the page host is asked to go anywhere: not even
    // OnBeforeNavigate2 is emitted.
    QCOMPARE(navigating.count(), 0);
    // Nothing stored is touched, and nothing is left behind.
    if (readOnly) {
        QFile favorites(appPath + "Favorites.dat");
        QVERIFY(favorites.open(QIODevice::ReadOnly));
        QCOMPARE(favorites.readAll(), stored);
        // Hidden entries are listed too, so a leftover temporary or probe file would be noticed.
        QCOMPARE(QDir(appPath).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"Favorites.dat"});
    } else {
        QVERIFY(!QFile::exists(appPath));
    }
}

void TestMainPlayback::alwaysFullScreenLeavesMainWindowReady()
{
    TFullScreenForm fullScreen(m_form->state(), m_form.get());
    m_form->attach(fullScreen);
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    // Stays false if the callback never runs, so the later check covers both a window that was not
    // visible and one that was never met. It is declared before the helper that captures it and so
    // outlives it.
    bool shown = false;
    ModalHelper fullScreenShown(&fullScreen, [&] {
        shown = fullScreen.isVisible();
        fullScreen.close();
    });
    m_form->AlwaysPlayFullScreen->setChecked(true);
    m_form->CurrentFLV = "/v/clip.flv";
    m_form->PlayFLV();
    QVERIFY2(fullScreenShown.failure().isEmpty(), qPrintable(fullScreenShown.failure()));
    QVERIFY(shown);
    QCOMPARE(status(0), QStringLiteral("Ready.."));
    QCOMPARE(status(1), QString());
    QCOMPARE(refreshed.count(), 0);
}

void TestMainPlayback::playChosenDuringPauseTakesItsPlace()
{
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    QSignalSpy navigating(m_form->WebBrowser1, &WebBrowser::OnBeforeNavigate2);
    // The window's own events go on during the pause.
    int turns = 0;
    QTimer ticker;
    ticker.setInterval(20);
    connect(&ticker, &QTimer::timeout, [&] { ++turns; });
    ticker.start();
    QElapsedTimer clock;
    qint64 chosenAt = -1;
    QString statusInPause;
    // Another file chosen while the first waits out its pause.
    QTimer::singleShot(200, m_form.get(), [&] {
        chosenAt = clock.elapsed();
        m_form->CurrentFLV = "/v/second.flv";
        m_form->PlayFLV();
        // The inner PlayFLV() has returned by now while the outer one still waits, so the status
        // must still be "Loading..".
        statusInPause = status(0);
    });
    clock.start();
    m_form->CurrentFLV = "/v/first.flv";
    m_form->PlayFLV();
    const qint64 playedAt = clock.elapsed();

    // Five ticks of 20 ms need about 100 ms, far less than the whole pause, which leaves room for
    // a slow machine. A pause that blocked events would give no ticks.
    QVERIFY2(turns >= 5, qPrintable(QStringLiteral("%1 turns").arg(turns)));
    QCOMPARE(statusInPause, QStringLiteral("Loading.."));
    // One play, of the newest choice, a pause after it was made (a coarse
    // timer may end up to 5 % early).
    QVERIFY(chosenAt >= 0);
    // The pause starts again with the newer choice: if that was made at 200 ms, the play may not
    // come before 670 ms.
    QVERIFY2(playedAt >= chosenAt + 470, qPrintable(QStringLiteral("chosen at %1 ms, played at %2 ms").arg(chosenAt).arg(playedAt)));
    QCOMPARE(navigating.count(), 1);
    QCOMPARE(refreshed.count(), 1);
    QCOMPARE(status(0), QStringLiteral("Now Playing.."));
    QCOMPARE(status(1), QStringLiteral("/v/second.flv"));
    QVERIFY(m_form->WebBrowser1->movie());
    QCOMPARE(m_form->WebBrowser1->movie()->source(), QStringLiteral("/v/second.flv"));
    QTRY_VERIFY(!QFile::exists(page("temp.html")));

    // Later plays pause and play as before.
    m_form->CurrentFLV = "/v/third.flv";
    m_form->PlayFLV();
    QCOMPARE(navigating.count(), 2);
    QCOMPARE(status(1), QStringLiteral("/v/third.flv"));
}

void TestMainPlayback::resetDuringPauseCallsPlayOff()
{
    QSignalSpy refreshed(m_form->RefreshList1, &QAction::triggered);
    // Fires while PlayFLV() is pausing. The outer call then returns without writing its page or
    // triggering a refresh, and the blank page of the reset takes its place.
    QTimer::singleShot(100, m_form.get(), [this] { m_form->ResetPlayer(); });
    m_form->CurrentFLV = "/v/clip.flv";
    m_form->PlayFLV();
    QCOMPARE(status(0), QStringLiteral("Ready.."));
    QCOMPARE(status(1), QString());
    QCOMPARE(refreshed.count(), 0);
    // Waiting for reset.html to go means the blank page has completed, so the checks after it see
    // the settled state.
    QTRY_VERIFY(!QFile::exists(page("reset.html")));
    QVERIFY(!QFile::exists(page("temp.html")));
    QVERIFY(!m_form->WebBrowser1->movie());
}

QTEST_MAIN(TestMainPlayback)
#include "tst_mainplayback.moc"
