/*
 * Drives a WebBrowser with page files written to a temporary folder and checks what it signals,
 * shows and deletes. Page bytes come from PlayerPageText, BlankPageText or PageWithObject; Page
 * writes them to disk, Show navigates to them and waits, and a Guard records the signals. Navigate
 * asks for permission and swaps the page before it returns, while the document-complete signal
 * comes later from the event loop. Tests that call Navigate directly look at the state between
 * those two moments. Browsers live only as long as their test function, because cleanup fails the
 * test if a top-level window is left.
 */
#include "platform/base/filenamecodec.h"
#include "platform/movie/moviewidget.h"
#include "platform/pagehost/webbrowser.h"
#include "support/testpages.h"
#include "support/windowleakcheck.h"

#include <QPointer>
#include <QtTest>

#include <memory>

namespace {

// Lines 1 to 4 and 10 to 11 of the player page around the given object.
QByteArray PageWithObject(const QByteArray& object)
{
    // The object goes in as it is, without escaping, so a row writes its own references such as
    // &amp;. The black BGCOLOR is what objects() expects even when no movie comes of the object.
    return "<HTML><CENTER>\r\n"
           "<BODY BGCOLOR='#000000' LEFTMARGIN='0' TOPMARGIN='0' MARGINWIDTH='0' MARGINHEIGHT='0' "
           "oncontextmenu='return false' scroll='no'>\r\n"
           "<TABLE WIDTH='100%' HEIGHT='100%' BORDER='0' CELLSPACING='0' CELLPADDING='0'>\r\n"
           "<TR><TD VALIGN='MIDDLE' ALIGN='CENTER' WIDTH='100%' HEIGHT='100%'>\r\n"
        + object
        + "\r\n</TD></TR></TABLE>\r\n"
          "</BODY></HTML>\r\n";
}

// Records the navigations a browser is asked to make and lets each through
// unless told to cancel.
struct Guard {
    // The lambdas hold this Guard's address, yet the connections end with the browser, not with
    // the Guard. So a Guard must not be copied to record elsewhere, and the browser must not
    // navigate once it is gone. Declare it after the browser.
    explicit Guard(WebBrowser& browser)
    {
        // The slot runs directly inside the signal, so the value put into cancel is there when the
        // browser looks at it. The flag cancelAll is read at each request, so a test can change it
        // between two navigations.
        QObject::connect(&browser, &WebBrowser::OnBeforeNavigate2, &browser, [this](const QString& url, bool& cancel) {
            asked << url;
            cancel = cancelAll;
        });
        QObject::connect(&browser, &WebBrowser::OnDocumentComplete, &browser,
            [this](const QString& url) { completed << url; });
    }
    // Locations in the order they were asked for, cancelled ones included.
    QStringList asked;
    // Locations in the order they completed; a cancelled one must not turn up here.
    QStringList completed;
    bool cancelAll = false;
};

// Stands in as the parent window. Qt passes a key event that a child ignores on to its parent, so
// a key the browser did not keep would be counted here. Presses and releases share one count,
// which makes a click two.
class KeyRecorder : public QWidget {
public:
    int keys = 0;

protected:
    void keyPressEvent(QKeyEvent*) override { ++keys; }
    void keyReleaseEvent(QKeyEvent*) override { ++keys; }
};

// A page's completion is one posted call: once this returns, any completion
// that was coming has arrived.
void RunPostedCompletions()
{
    // Delivers what is queued for this thread and returns without waiting, so a test can show that
    // no further completion comes without sleeping for a timeout.
    QCoreApplication::sendPostedEvents();
}

} // namespace

class TestWebBrowser : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init and cleanup around each test function, and again for each data row, so
    // files of one row are not there for the next.
    void init();
    void cleanup();

    void pageTexts();
    void allowedNavigationCompletesOnceAfterNavigate();
    void cancelledNavigationChangesNothing();
    void pageDeletedRightAfterNavigateStillShows();
    void unreadableLocationShowsEmptyPage_data();
    void unreadableLocationShowsEmptyPage();
    void twoNavigationsCompleteInOrder();
    void pagePathWithBlanksAndNonAscii();
    void sourceReachesMovie_data();
    void sourceReachesMovie();
    void playersComeFromTheFactoryGiven();
    void objects_data();
    void objects();
    void geometry_data();
    void geometry();
    void backgroundShown();
    void blankPageIsBlackWithoutMovie();
    void newPageDeletesOldMovieAtOnce();
    void takesFocusAndKeepsItsKeys();

private:
    // Writes the bytes under the given name in the test's folder and returns the full path; a
    // subfolder in the name is made by the caller first.
    QString Page(const QString& name, const QByteArray& bytes);
    // Navigates and waits for the navigation's document-complete.
    void Show(WebBrowser& browser, Guard& guard, const QString& location);

    // Made anew by init and dropped by cleanup; Page and the tests build their paths in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    WindowLeakCheck m_windows;
};

void TestWebBrowser::init()
{
    // Starts the window check before the test can make a window, so that cleanup compares against
    // the state before the test.
    m_windows.start();
    m_dir = std::make_unique<QTemporaryDir>();
    // A failure here makes Qt Test skip the test function, so Page does not run without a folder.
    QVERIFY(m_dir->isValid());
}

void TestWebBrowser::cleanup()
{
    // Destroying the QTemporaryDir deletes the folder with the pages in it.
    m_dir.reset();
    // The test function has returned by now, so its local browsers and windows are destroyed and
    // no top-level widget may remain.
    QVERIFY(QApplication::topLevelWidgets().isEmpty());
    QVERIFY(m_windows.noneLeft());
}

QString TestWebBrowser::Page(const QString& name, const QByteArray& bytes)
{
    const QString path = WritePageFile(m_dir->filePath(name), bytes);
    // The QVERIFY macros return without a value, which does not compile in a function that returns
    // a QString, so a failed write ends the program instead.
    if (path.isEmpty())
        qFatal("cannot write page %s", qPrintable(name));
    return path;
}

void TestWebBrowser::Show(WebBrowser& browser, Guard& guard, const QString& location)
{
    // Counted before Navigate, so completions of earlier pages are left out: the second Show of a
    // test starts at 1 and waits for 2. A check that fails here returns from Show only, and the
    // caller goes on, so a test that needs the movie checks for it first.
    const qsizetype completed = guard.completed.size();
    browser.Navigate(location);
    QTRY_COMPARE(guard.completed.size(), completed + 1);
    QCOMPARE(guard.completed.last(), location);
}

void TestWebBrowser::pageTexts()
{
    // The second page is one byte longer because 1024 has a digit more than the default width of
    // 500, while 768 and 395 both have three.
    QCOMPARE(PlayerPageText(QStringLiteral("C:\\Videos\\a.flv")).size(), 615);
    QCOMPARE(PlayerPageText(QStringLiteral("C:\\Videos\\a.flv"), QSize(1024, 768)).size(), 616);
    QCOMPARE(BlankPageText().size(), 161);
    // The five special characters of the source become references, but the & that starts autoStart
    // stays bare.
    QVERIFY(PlayerPageText(QStringLiteral("a&'\"<>b")).contains("file=a&amp;&#39;&quot;&lt;&gt;b&autoStart=true"));
}

void TestWebBrowser::allowedNavigationCompletesOnceAfterNavigate()
{
    WebBrowser browser;
    Guard guard(browser);
    const QString page = Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("/v/a.flv")));

    browser.Navigate(page);
    // The question has been put by the time Navigate returns, but the completion has not: it needs
    // the event loop, which has not run yet. The completed location stays empty until then.
    QCOMPARE(guard.asked, QStringList {page});
    QVERIFY(guard.completed.isEmpty());
    QVERIFY(browser.completedLocation().isEmpty());
    // The page shows as soon as Navigate returns.
    QVERIFY(browser.movie() != nullptr);
    QCOMPARE(browser.movie()->source(), QStringLiteral("/v/a.flv"));

    QTRY_COMPARE(guard.completed, QStringList {page});
    QCOMPARE(browser.completedLocation(), page);
    // The wait above ends at the first completion; this would bring in a second one.
    RunPostedCompletions();
    QCOMPARE(guard.completed.size(), 1);
    QCOMPARE(guard.asked.size(), 1);
}

void TestWebBrowser::cancelledNavigationChangesNothing()
{
    WebBrowser browser;
    Guard guard(browser);
    const QString first = Page(QStringLiteral("first.html"), PlayerPageText(QStringLiteral("/v/a.flv")));
    const QString second = Page(QStringLiteral("second.html"), BlankPageText());
    Show(browser, guard, first);
    // A QPointer turns null when its widget is deleted, so the checks below can tell the old movie
    // from a new one that happens to have the same address.
    const QPointer<MovieWidget> movie = browser.movie();

    // Set only now, because the first page had to be let through to give the cancelled navigation
    // something to leave alone.
    guard.cancelAll = true;
    browser.Navigate(second);
    // The browser asks before it knows the answer, so the cancelled page is in asked but not in
    // completed.
    QCOMPARE(guard.asked.last(), second);
    RunPostedCompletions();
    QCOMPARE(guard.completed, QStringList {first});
    QCOMPARE(browser.completedLocation(), first);
    QVERIFY(!movie.isNull());
    QCOMPARE(browser.movie(), movie.data());
    QCOMPARE(browser.movie()->source(), QStringLiteral("/v/a.flv"));
}

void TestWebBrowser::pageDeletedRightAfterNavigateStillShows()
{
    WebBrowser browser;
    Guard guard(browser);
    const QString page = Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("/v/gone.flv")));

    browser.Navigate(page);
    // No event has been handled since Navigate, so the movie and the background can only come from
    // what Navigate had already read.
    QVERIFY(QFile::remove(page));
    QTRY_COMPARE(guard.completed, QStringList {page});
    QVERIFY(browser.movie() != nullptr);
    QCOMPARE(browser.movie()->source(), QStringLiteral("/v/gone.flv"));
    QCOMPARE(browser.backgroundColor(), QColor(Qt::black));
}

void TestWebBrowser::unreadableLocationShowsEmptyPage_data()
{
    // The missing file and the folder are names in the test's folder; the empty location and the
    // url are handed over unchanged.
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << "missing.html";
    QTest::newRow("folder") << "folder";
    QTest::newRow("empty location") << "";
    QTest::newRow("url") << "http://127.0.0.1:9/temp.html";
}

void TestWebBrowser::unreadableLocationShowsEmptyPage()
{
    QFETCH(QString, name);
    // Made for each row, though only the folder row uses it; there the path exists but is not a
    // file.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("folder")));
    // A colon marks the url. Joining the empty name to the folder would give the folder's path and
    // repeat the folder row.
    const QString location = name.isEmpty() || name.contains(QLatin1Char(':')) ? name : m_dir->filePath(name);
    WebBrowser browser;
    browser.resize(200, 100);
    Guard guard(browser);
    // A movie is shown first, so that the empty page has something to take away.
    Show(browser, guard, Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("/v/a.flv"))));
    QVERIFY(browser.movie() != nullptr);

    Show(browser, guard, location);
    QCOMPARE(guard.asked.last(), location);
    QCOMPARE(browser.movie(), nullptr);
    // White sets the empty page apart from the player page and the blank page, which are black.
    QCOMPARE(browser.backgroundColor(), QColor(Qt::white));
    // The middle of the 200 by 100 view, where the centred movie was before.
    QCOMPARE(browser.grab().toImage().pixelColor(100, 50), QColor(Qt::white));
    RunPostedCompletions();
    // One completion for each Show: a location that cannot be read still completes, and only once.
    QCOMPARE(guard.completed.size(), 2);
}

void TestWebBrowser::twoNavigationsCompleteInOrder()
{
    WebBrowser browser;
    Guard guard(browser);
    const QString first = Page(QStringLiteral("first.html"), PlayerPageText(QStringLiteral("/v/first.flv")));
    const QString second = Page(QStringLiteral("second.html"), PlayerPageText(QStringLiteral("/v/second.flv")));

    // No event is handled between the two calls, so the first completion is still waiting when the
    // second page replaces the first.
    browser.Navigate(first);
    browser.Navigate(second);
    QVERIFY(guard.completed.isEmpty());
    // The parentheses are needed: the preprocessor does not group by braces and would split the
    // list at its comma into two macro arguments.
    QTRY_COMPARE(guard.completed, (QStringList {first, second}));
    RunPostedCompletions();
    QCOMPARE(guard.completed.size(), 2);
    QCOMPARE(browser.completedLocation(), second);
    QCOMPARE(browser.movie()->source(), QStringLiteral("/v/second.flv"));
    // Counts the widgets in the tree, so a first movie that was merely hidden or replaced in
    // movie() would show up.
    QCOMPARE(browser.findChildren<MovieWidget*>().size(), 1);
}

void TestWebBrowser::pagePathWithBlanksAndNonAscii()
{
    QVERIFY(QDir(m_dir->path()).mkdir(QString::fromUtf8("Vidéos à moi")));
    WebBrowser browser;
    Guard guard(browser);
    Show(browser, guard,
        Page(QString::fromUtf8("Vidéos à moi/temp.html"), PlayerPageText(QStringLiteral("/v/a.flv"))));
    QVERIFY(browser.movie() != nullptr);
    QCOMPARE(browser.movie()->source(), QStringLiteral("/v/a.flv"));
}

void TestWebBrowser::sourceReachesMovie_data()
{
    // A literal streamed into a row is read as UTF-8 and stored as a QString, which is the type
    // the column must have.
    QTest::addColumn<QString>("source");
    QTest::newRow("plain path") << "/home/ann/clip.flv";
    QTest::newRow("ampersand") << "/v/a&b.flv";
    QTest::newRow("apostrophe") << "/v/it's.flv";
    QTest::newRow("quotation mark") << "/v/say \"hi\".flv";
    QTest::newRow("less and greater") << "/v/<a>.flv";
    // The source already looks escaped. Its & is written as &amp; in the page, so the reader has
    // to undo exactly one level.
    QTest::newRow("looks like a reference") << "/v/&amp;&#39;&copy.flv";
    // Decoding percent signs would turn %41 into A and %20 into a blank, and name another file.
    QTest::newRow("percent kept") << "/v/%41%20.flv";
    QTest::newRow("hash") << "/v/a#1.flv";
    QTest::newRow("question mark and equals") << "/v/a?b=c.flv";
    QTest::newRow("blanks") << "/v/my  clip .flv";
    QTest::newRow("non-ASCII letters") << QString::fromUtf8("/v/Ünïcödé ж 動画.flv");
    QTest::newRow("url with query") << "http://127.0.0.1:9/get.php?id=7&fmt=flv";
    // The source has autoStart parameters of its own. The file must run up to the one the page
    // adds at the end, and the false inside the source must not stop the movie from starting.
    QTest::newRow("url holding autoStart") << "http://127.0.0.1:9/v.flv?autoStart=false&x=1&autoStart=true";
    // An empty source still gives a movie, one whose source is empty.
    QTest::newRow("empty source") << "";

    // The parser turns CR and CR LF into LF, and stray bytes into U+FFFD.
    QTest::newRow("carriage return") << "/v/car\rret.flv";
    QTest::newRow("CR LF") << "/v/car\r\nret.flv";
    QTest::newRow("CR at the end") << "/v/car.flv\r";
    QTest::newRow("line feed") << "/v/line\nfeed.flv";
    QTest::newRow("LF CR") << "/v/a\n\rb.flv";
    // Goes through DecodeFileName because a plain literal would be read as UTF-8 and lose these
    // bytes before the test began.
    QTest::newRow("bytes that are not UTF-8") << DecodeFileName("/v/caf\xe9 \xff\xfe.flv");
    QTest::newRow("bytes that are not UTF-8, and CR") << DecodeFileName("/v/\xe9\r\xe8.flv");
    // Letters inside U+10FE00 to U+10FEFF and the nearest one on either side, U+10FDFF and
    // U+10FF00. A source may hold them itself, so they must come back unchanged, both in a page
    // that is valid UTF-8 and next to stray bytes.
    const char32_t privateUse[] = {0x10FE80, 0x10FEFF, 0x10FE00, 0x10FE0D, 0x10FDFF, 0x10FF00};
    const QString letters = QString::fromUcs4(privateUse, std::size(privateUse));
    QTest::newRow("private-use letters in a valid page") << "/v/" + letters + ".flv";
    QTest::newRow("private-use letters beside stray bytes") << DecodeFileName("/v/\xe9") + letters + "\n\r";
}

void TestWebBrowser::sourceReachesMovie()
{
    QFETCH(QString, source);
    WebBrowser browser;
    Guard guard(browser);
    Show(browser, guard, Page(QStringLiteral("temp.html"), PlayerPageText(source)));
    QVERIFY(browser.movie() != nullptr);
    QCOMPARE(browser.movie()->source(), source);
    QVERIFY(browser.movie()->autoStart());
    // The size is the page's default; the browser was given none, so it cannot come from the view.
    QCOMPARE(browser.movie()->size(), QSize(500, 395));
}

void TestWebBrowser::playersComeFromTheFactoryGiven()
{
    WebBrowser browser;
    Guard guard(browser);
    QStringList asked;
    QPointer<MoviePlayer> made;
    // The browser keeps this function and calls it for each movie, so asked and made have to
    // outlive the last navigation. Ownership of the player passes to the caller; made only watches
    // it.
    browser.setMovieFactory([&](const QString& source, bool autoStart) {
        asked << source + (autoStart ? " at once" : " paused");
        auto player = std::make_unique<MoviePlayer>(source, autoStart, QStringLiteral("/films"));
        made = player.get();
        return player;
    });
    Show(browser, guard, Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("clips/a.flv"))));
    QCOMPARE(asked, QStringList{"clips/a.flv at once"});
    QVERIFY(made);
    // The browser, its movie and the factory must all speak of one and the same player, not of a
    // copy.
    QCOMPARE(browser.player(), made.data());
    QCOMPARE(&browser.movie()->player(), made.data());
    // The folder the factory gave is where the relative source is read.
    QCOMPARE(browser.player()->location(), QStringLiteral("/films/clips/a.flv"));

    // The next page's movie is made the same way, once the first has gone.
    Show(browser, guard, Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("b.flv"))));
    // One call for each page. The factory has pointed made at the second player, so the next check
    // also shows that the first is no longer in use.
    QCOMPARE(asked.size(), 2);
    QCOMPARE(browser.player(), made.data());
    QCOMPARE(browser.player()->source(), QStringLiteral("b.flv"));
}

void TestWebBrowser::objects_data()
{
    QTest::addColumn<QByteArray>("object");
    QTest::addColumn<bool>("hasMovie");
    QTest::addColumn<QString>("file");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<QSize>("size");

    // Left open before the closing bracket, so that a row can add a data attribute or close the
    // tag and put a param inside.
    const QByteArray flash("<object type='application/x-shockwave-flash' width='320' height='240'");
    // In rows without a movie the last three columns are fillers, because objects() returns before
    // it compares them.
    QTest::newRow("not Flash") << QByteArray("<object type='application/x-director' width='320' height='240' "
                                             "data='flvplayer.swf?file=a&autoStart=true'></object>")
                               << false << "" << false << QSize();
    QTest::newRow("no type") << QByteArray("<object width='320' height='240' "
                                           "data='flvplayer.swf?file=a&autoStart=true'></object>")
                             << false << "" << false << QSize();
    // The type is compared without regard to case. In the two rows above the data names the
    // player, but the type is wrong or absent and there is no movie.
    QTest::newRow("type in capitals") << QByteArray("<object type='APPLICATION/X-SHOCKWAVE-FLASH' width='320' height='240' "
                                                    "data='flvplayer.swf?file=a&autoStart=true'></object>")
                                      << true << "a" << true << QSize(320, 240);
    QTest::newRow("other movie") << flash + " data='other.swf?file=a&autoStart=true'></object>"
                                 << false << "" << false << QSize();
    // The movie's name has to match as a whole: neither a folder before it nor a character after
    // it is accepted.
    QTest::newRow("movie in a subfolder") << flash + " data='sub/flvplayer.swf?file=a&autoStart=true'></object>"
                                          << false << "" << false << QSize();
    QTest::newRow("movie with a longer name") << flash + " data='flvplayer.swf2?file=a&autoStart=true'></object>"
                                              << false << "" << false << QSize();
    QTest::newRow("movie param only")
        << flash + "><param name='movie' value='flvplayer.swf?file=/v/a&amp;b.flv&autoStart=true' /></object>"
        << true << "/v/a&b.flv" << true << QSize(320, 240);
    QTest::newRow("movie param in capitals")
        << flash + "><param name='MOVIE' value='flvplayer.swf?file=b&autoStart=true' /></object>"
        << true << "b" << true << QSize(320, 240);
    // The param names the player, but it counts only when there is no data attribute, and here
    // data names another movie.
    QTest::newRow("data wins over param")
        << flash + " data='other.swf?file=a'><param name='movie' value='flvplayer.swf?file=b' /></object>"
        << false << "" << false << QSize();
    QTest::newRow("neither data nor movie param")
        << flash + "><param name='wmode' value='transparent' /></object>" << false << "" << false << QSize();
    QTest::newRow("no autoStart") << flash + " data='flvplayer.swf?file=a'></object>" << true << "a" << false
                                  << QSize(320, 240);
    // The player without parameters is still a movie, with an empty file and autoStart off.
    QTest::newRow("no query") << flash + " data='flvplayer.swf'></object>" << true << "" << false << QSize(320, 240);
    QTest::newRow("first player after another object")
        << flash + " data='other.swf?file=a'></object>" + flash + " data='flvplayer.swf?file=b'></object>"
        << true << "b" << false << QSize(320, 240);
    // The sizes differ, so taking the second player would show in the size as well as in the file.
    QTest::newRow("first of two players")
        << flash + " data='flvplayer.swf?file=a'></object>"
               "<object type='application/x-shockwave-flash' width='10' height='10' data='flvplayer.swf?file=b'></object>"
        << true << "a" << false << QSize(320, 240);
    // An object without a size gets 300 by 150, the usual default of HTML for embedded content.
    QTest::newRow("no size") << QByteArray("<object type='application/x-shockwave-flash' data='flvplayer.swf?file=a'>"
                                           "</object>")
                             << true << "a" << false << QSize(300, 150);
    // Blanks before the number are skipped and reading stops at the first character that is no
    // digit, so ' 640px' gives 640 and '480 ' gives 480.
    QTest::newRow("size with blanks and junk")
        << QByteArray("<object type='application/x-shockwave-flash' width=' 640px' height='480 ' "
                      "data='flvplayer.swf?file=a'></object>")
        << true << "a" << false << QSize(640, 480);
    // A percentage is not taken as pixels: '50%' falls back to 300 rather than giving 50, and 'x'
    // falls back to 150.
    QTest::newRow("size as percentage")
        << QByteArray("<object type='application/x-shockwave-flash' width='50%' height='x' "
                      "data='flvplayer.swf?file=a'></object>")
        << true << "a" << false << QSize(300, 150);
}

void TestWebBrowser::objects()
{
    QFETCH(QByteArray, object);
    QFETCH(bool, hasMovie);
    QFETCH(QString, file);
    QFETCH(bool, autoStart);
    QFETCH(QSize, size);
    WebBrowser browser;
    Guard guard(browser);
    Show(browser, guard, Page(QStringLiteral("temp.html"), PageWithObject(object)));
    QCOMPARE(browser.movie() != nullptr, hasMovie);
    // Black in each row: a page whose object is refused is still a page that was read, unlike the
    // white empty one.
    QCOMPARE(browser.backgroundColor(), QColor(Qt::black));
    if (!hasMovie) {
        QVERIFY(browser.findChildren<MovieWidget*>().isEmpty());
        return;
    }
    QCOMPARE(browser.movie()->source(), file);
    QCOMPARE(browser.movie()->autoStart(), autoStart);
    QCOMPARE(browser.movie()->size(), size);
}

void TestWebBrowser::geometry_data()
{
    QTest::addColumn<QSize>("object");
    QTest::addColumn<QSize>("view");
    QTest::addColumn<QRect>("movie");

    // The movie is centred, so its corner is half of view minus object: (502 - 500) / 2 = 1 here,
    // (1280 - 1024) / 2 = 128 in the larger view, and (300 - 500) / 2 = -100 where the object is
    // too big and loses its edges.
    QTest::newRow("main window") << QSize(500, 395) << QSize(502, 395) << QRect(1, 0, 500, 395);
    QTest::newRow("full screen on its screen") << QSize(1024, 768) << QSize(1024, 768) << QRect(0, 0, 1024, 768);
    QTest::newRow("full screen in a larger view") << QSize(1024, 768) << QSize(1280, 1024) << QRect(128, 128, 1024, 768);
    QTest::newRow("view smaller than the object") << QSize(500, 395) << QSize(300, 195) << QRect(-100, -100, 500, 395);
}

void TestWebBrowser::geometry()
{
    QFETCH(QSize, object);
    QFETCH(QSize, view);
    QFETCH(QRect, movie);
    WebBrowser browser;
    browser.resize(view);
    browser.show();
    // Visible regions mean something only once the window is on screen, so the view is shown
    // before the page is loaded.
    QVERIFY(QTest::qWaitForWindowExposed(&browser));
    Guard guard(browser);
    Show(browser, guard, Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("/v/a.flv"), object)));

    QVERIFY(browser.movie() != nullptr);
    QCOMPARE(browser.movie()->geometry(), movie);
    QVERIFY(browser.movie()->isVisible());
    // Only the part inside the view shows.
    // The movie's own controls cover part of it: count what they show too.
    QRegion shown = browser.movie()->visibleRegion();
    // A child reports its region in its own coordinates; moving it by the child's position puts it
    // into the movie's.
    for (QWidget* child : browser.movie()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        shown += child->visibleRegion().translated(child->pos());
    // The overlap is worked out in the view's coordinates and then moved into the movie's. In the
    // last row the view covers (0, 0) 300 by 195, and with the movie at (-100, -100) that becomes
    // (100, 100) 300 by 195.
    QCOMPARE(shown.boundingRect(), QRect(QPoint(), view).intersected(movie).translated(-movie.topLeft()));

    // Growing by 100 and 60 moves the centre by 50 and 30. Both are even, so no rounding comes in.
    browser.resize(view + QSize(100, 60));
    QTRY_COMPARE(browser.movie()->geometry(), movie.translated(50, 30));
    browser.resize(view);
    QTRY_COMPARE(browser.movie()->geometry(), movie);
}

void TestWebBrowser::backgroundShown()
{
    QByteArray page = PlayerPageText(QStringLiteral("/v/a.flv"));
    // If the page text were written differently, nothing would be replaced and the colour check
    // below would fail.
    page.replace("BGCOLOR='#000000'", "BGCOLOR='#3366cc'");
    WebBrowser browser;
    browser.resize(502, 395);
    Guard guard(browser);
    Show(browser, guard, Page(QStringLiteral("temp.html"), page));
    QCOMPARE(browser.backgroundColor(), QColor(0x33, 0x66, 0xcc));
    QVERIFY(browser.movie() != nullptr);
    // The movie leaves the first and last columns to the page.
    const QImage shown = browser.grab().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(0x33, 0x66, 0xcc));
    // In a view 502 wide the movie takes columns 1 to 500, which leaves 0 and 501; row 394 is the
    // last of 395.
    QCOMPARE(shown.pixelColor(501, 394), QColor(0x33, 0x66, 0xcc));
}

void TestWebBrowser::blankPageIsBlackWithoutMovie()
{
    WebBrowser browser;
    browser.resize(502, 395);
    Guard guard(browser);
    Show(browser, guard, Page(QStringLiteral("temp.html"), PlayerPageText(QStringLiteral("/v/a.flv"))));
    Show(browser, guard, Page(QStringLiteral("reset.html"), BlankPageText()));
    QCOMPARE(browser.movie(), nullptr);
    // Looks through the children too, since movie() could be null while the old widget is still
    // there.
    QVERIFY(browser.findChildren<MovieWidget*>().isEmpty());
    QCOMPARE(browser.backgroundColor(), QColor(Qt::black));
    const QImage shown = browser.grab().toImage();
    QCOMPARE(shown.pixelColor(0, 0), QColor(Qt::black));
    // The middle of the view, 502 / 2 = 251 and 395 / 2 = 197, which the movie covered before.
    QCOMPARE(shown.pixelColor(251, 197), QColor(Qt::black));
    QCOMPARE(shown.pixelColor(501, 394), QColor(Qt::black));
}

void TestWebBrowser::newPageDeletesOldMovieAtOnce()
{
    WebBrowser browser;
    Guard guard(browser);
    Show(browser, guard, Page(QStringLiteral("first.html"), PlayerPageText(QStringLiteral("/v/first.flv"))));
    const QPointer<MovieWidget> first = browser.movie();
    QVERIFY(!first.isNull());

    // Gone before Navigate returns, not at some later turn of the event loop.
    browser.Navigate(Page(QStringLiteral("second.html"), PlayerPageText(QStringLiteral("/v/second.flv"))));
    // No event has run since Navigate, so a deletion left to deleteLater would not have happened
    // yet.
    QVERIFY(first.isNull());
    const QPointer<MovieWidget> second = browser.movie();
    QVERIFY(!second.isNull());
    QCOMPARE(second->source(), QStringLiteral("/v/second.flv"));

    browser.Navigate(Page(QStringLiteral("reset.html"), BlankPageText()));
    QVERIFY(second.isNull());
    // One completion came through Show and two belong to the bare Navigate calls, which are waited
    // for here.
    QTRY_COMPARE(guard.completed.size(), 3);
}

void TestWebBrowser::takesFocusAndKeepsItsKeys()
{
    KeyRecorder window;
    // The window owns the browser and deletes it, so the pointer needs no delete of its own.
    auto* browser = new WebBrowser(&window);
    browser->resize(200, 100);
    QVERIFY(browser->focusPolicy() & Qt::TabFocus);
    window.show();
    // Without an active window setFocus would not give the browser the focus, and the wait below
    // would run out.
    QVERIFY(QTest::qWaitForWindowActive(&window));
    browser->setFocus();
    QTRY_VERIFY(browser->hasFocus());

    QTest::keyClick(browser, Qt::Key_A);
    QTest::keyClick(browser, Qt::Key_Escape);
    // Zero means that the browser accepted both clicks, presses and releases alike, and passed
    // none to its parent.
    QCOMPARE(window.keys, 0);
    // Cross-check of the recorder: a click sent straight to the window adds its press and its
    // release, so the zero above was not for want of counting.
    QTest::keyClick(&window, Qt::Key_A);
    QCOMPARE(window.keys, 2);
}

// Widgets need a QApplication, which this macro creates.
QTEST_MAIN(TestWebBrowser)
#include "tst_webbrowser.moc"
