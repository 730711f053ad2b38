/*
 * Sends key clicks to a movie widget inside a page widget and checks which of them act on the
 * movie, which go on to the page, and how focus and sound level behave around that. showMovie puts
 * a paused movie into a Page on the test's stack, so both are gone before cleanup looks for
 * windows left behind. The page records the keys that get through to it, so its list tells who
 * took a key. The player follows a command with a delay, so an expected change is polled for with
 * a timeout.
 */
#include "platform/movie/moviecontrols.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/moviewidget.h"
#include "platform/movie/soundlevel.h"
#include "support/flvfixture.h"
#include "support/playingtwin.h"
#include "support/windowleakcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QScreen>
#include <QSlider>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QtTest>

#include <algorithm>
#include <cmath>
#include <memory>

namespace {

constexpr int Timeout = 10000;
const QSize MovieSize(320, 260);

// The page under the movie: what the movie leaves reaches it.
class Page : public QWidget {
public:
    // In order of arrival. Only presses are recorded, and the press of a modifier key is an entry
    // of its own.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        keys << event->key();
        event->accept();
    }
};

// Each colour channel may be off by up to 15: a highlight with red 48 accepts 33 to 63.
bool IsHighlight(QRgb pixel, const QColor& highlight)
{
    return std::abs(qRed(pixel) - highlight.red()) < 16 && std::abs(qGreen(pixel) - highlight.green()) < 16
        && std::abs(qBlue(pixel) - highlight.blue()) < 16;
}

// Whether this process has the file open, as a core opening it ahead has.
bool IsOpen(const QString& path)
{
    // The links under /proc/self/fd name resolved paths, so a path that leads through a symbolic
    // link has to be resolved before it can match.
    const QString file = QFileInfo(path).canonicalFilePath();
    const QFileInfoList descriptors = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::AllEntries | QDir::System);
    return std::any_of(descriptors.begin(), descriptors.end(),
                       [&](const QFileInfo& descriptor) { return descriptor.symLinkTarget() == file; });
}

} // namespace

class TestMovieKeys : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void keysActOnTheMovie_data();
    void keysActOnTheMovie();
    void otherKeysReachThePage_data();
    void otherKeysReachThePage();
    void keysOffLeaveEverythingToThePage();
    void tabReachesTheMovie();
    void focusMarkOnScreenOnly();
    void soundKeptForTheNextMovie_data();
    void soundKeptForTheNextMovie();

private:
    // A paused movie in a page, its first frame shown, at `seconds`.
    MovieWidget* showMovie(Page& page, double seconds = 0, SoundLevel* sound = nullptr);

    QTemporaryDir m_dir;
    QString m_movie;
    WindowLeakCheck m_windows;
};

void TestMovieKeys::initTestCase()
{
    QVERIFY2(m_dir.isValid(), qPrintable(m_dir.errorString()));
    m_movie = m_dir.filePath(QStringLiteral("twelve.flv"));
    QString error;
    // Twelve seconds long: the seek rows and the duration check in showMovie count on that length.
    QVERIFY2(!MakeFlvFixture(m_movie, {FlvCodecs::H264Aac, 12, {160, 120}}, &error).isEmpty(), qPrintable(error));
}

void TestMovieKeys::init()
{
    m_windows.start();
}

void TestMovieKeys::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

// Returns null if the window, the first frame, the length or the seek does not come in time, so
// callers verify the result first. The page owns the movie as its child; a SoundLevel passed in
// stays with the caller.
MovieWidget* TestMovieKeys::showMovie(Page& page, double seconds, SoundLevel* sound)
{
    // The false turns off automatic start, so the movie stays paused until a test starts it.
    auto* movie = new MovieWidget(std::make_unique<MoviePlayer>(m_movie, false, QString(), sound), &page);
    auto* layout = new QVBoxLayout(&page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(movie);
    page.resize(MovieSize);
    page.show();
    if (!QTest::qWaitForWindowExposed(&page))
        return nullptr;
    if (!QTest::qWaitFor([&] { return movie->framesRendered() > 0 && movie->duration() > 11; }, Timeout))
        return nullptr;
    if (seconds > 0) {
        movie->seek(seconds);
        // The seek must have arrived before a key is sent, because the arrow keys seek from the
        // current position.
        if (!QTest::qWaitFor([&] { return std::abs(movie->position() - seconds) < 0.1; }, Timeout))
            return nullptr;
    }
    return movie;
}

void TestMovieKeys::keysActOnTheMovie_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("from");
    // What follows: "playing", "at <seconds>", "end", "volume <percent>", "muted".
    QTest::addColumn<QString>("outcome");

    QTest::newRow("space plays") << int(Qt::Key_Space) << 0.0 << "playing";
    // An arrow key seeks by five seconds: 2 + 5 = 7 here and 8 - 5 = 3 in the next row. From 2
    // back would be -3, which is held at 0, and from 9 on would be 14, past the end.
    QTest::newRow("right seeks on") << int(Qt::Key_Right) << 2.0 << "at 7";
    QTest::newRow("left seeks back") << int(Qt::Key_Left) << 8.0 << "at 3";
    QTest::newRow("left stops at the start") << int(Qt::Key_Left) << 2.0 << "at 0";
    // libmpv may show the end from the last keyframe's time on.
    QTest::newRow("right stops at the end") << int(Qt::Key_Right) << 9.0 << "end";
    // One step is five percent, down from the full volume a movie starts with.
    QTest::newRow("down lowers the volume") << int(Qt::Key_Down) << 0.0 << "volume 95";
    QTest::newRow("up stays at full volume") << int(Qt::Key_Up) << 0.0 << "volume 100";
    QTest::newRow("m mutes") << int(Qt::Key_M) << 0.0 << "muted";
}

void TestMovieKeys::keysActOnTheMovie()
{
    QFETCH(int, key);
    QFETCH(double, from);
    QFETCH(QString, outcome);

    Page page;
    MovieWidget* movie = showMovie(page, from);
    QVERIFY(movie);
    movie->setFocus();
    QTest::keyClick(movie, Qt::Key(key));
    // Qt offers a key that a widget ignores to its parent, so an empty list shows that the movie
    // accepted this one.
    QVERIFY(page.keys.isEmpty());

    // "at 7" splits into the kind and its number; outcomes of one word are compared whole.
    const QStringList words = outcome.split(QLatin1Char(' '));
    if (outcome == QLatin1String("playing")) {
        // The position must move too, so a movie that merely reports itself as unpaused does not
        // pass.
        QTRY_VERIFY_WITH_TIMEOUT(!movie->isPaused() && movie->position() > 0.2, Timeout);
        // Again: paused.
        QTest::keyClick(movie, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused(), Timeout);
    } else if (words[0] == QLatin1String("at")) {
        const double target = words[1].toDouble();
        QTRY_VERIFY2_WITH_TIMEOUT(std::abs(movie->position() - target) < 0.3,
                                  qPrintable(QString::number(movie->position())), Timeout);
        QVERIFY(movie->isPaused());
    } else if (outcome == QLatin1String("end")) {
        // The movie started from 9, so a position above 9.9 can only come from the key.
        QTRY_VERIFY2_WITH_TIMEOUT(movie->position() > 9.9 && movie->position() <= movie->duration() + 0.05,
                                  qPrintable(QString::number(movie->position())), Timeout);
    } else if (words[0] == QLatin1String("volume")) {
        const int volume = words[1].toInt();
        QTRY_COMPARE_WITH_TIMEOUT(movie->player().volume(), volume, Timeout);
        // The slider is compared without waiting: it must agree as soon as the player reports the
        // volume. The volume slider is expected to be the last one found in the controls.
        QCOMPARE(movie->findChild<MovieControls*>()->findChildren<QSlider*>().last()->value(), volume);
    } else {
        // Any outcome not matched above lands here, so a new kind of outcome needs its own branch.
        QTRY_VERIFY_WITH_TIMEOUT(movie->isMuted(), Timeout);
        QTest::keyClick(movie, Qt::Key_M);
        QTRY_VERIFY_WITH_TIMEOUT(!movie->isMuted(), Timeout);
    }
}

void TestMovieKeys::otherKeysReachThePage_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");

    QTest::newRow("a letter") << int(Qt::Key_A) << int(Qt::NoModifier);
    QTest::newRow("enter") << int(Qt::Key_Return) << int(Qt::NoModifier);
    // Right and space act on the movie when pressed alone; with a modifier they belong to the
    // page.
    QTest::newRow("ctrl+right") << int(Qt::Key_Right) << int(Qt::ControlModifier);
    QTest::newRow("shift+space") << int(Qt::Key_Space) << int(Qt::ShiftModifier);
}

void TestMovieKeys::otherKeysReachThePage()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);

    Page page;
    // Four seconds in, a seek either way would show: to 9 or to 0.
    MovieWidget* movie = showMovie(page, 4);
    QVERIFY(movie);
    movie->setFocus();
    QTest::keyClick(movie, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // After the modifier's own press, if any.
    QVERIFY(!page.keys.isEmpty());
    // For ctrl+right the list holds the Control key and then the Right key, so just the last entry
    // is compared.
    QCOMPARE(page.keys.last(), key);
    // Time enough for the movie to have moved, had it been told to.
    QVERIFY(WaitForPlayingTwin(m_movie, 0.3, Timeout));
    QVERIFY(movie->isPaused());
    QVERIFY(std::abs(movie->position() - 4) < 0.1);
}

void TestMovieKeys::keysOffLeaveEverythingToThePage()
{
    Page page;
    MovieWidget* movie = showMovie(page);
    QVERIFY(movie);
    movie->setTakesKeys(false);
    QCOMPARE(movie->focusPolicy(), Qt::NoFocus);
    // The click is delivered to the movie itself although it takes no focus, which shows that it
    // passes on even keys that reach it.
    QTest::keyClick(movie, Qt::Key_Space);
    QTest::keyClick(movie, Qt::Key_M);
    QCOMPARE(page.keys, (QList<int> {Qt::Key_Space, Qt::Key_M}));
    QVERIFY(WaitForPlayingTwin(m_movie, 0.3, Timeout));
    QVERIFY(movie->isPaused());
    QVERIFY(!movie->isMuted());
}

void TestMovieKeys::tabReachesTheMovie()
{
    Page page;
    // Made before the movie, so it comes earlier in the tab order and Tab leads from it to the
    // movie.
    auto* field = new QLineEdit(&page);
    MovieWidget* movie = showMovie(page);
    QVERIFY(movie);
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    field->setFocus();
    QTest::keyClick(field, Qt::Key_Tab);
    QTRY_VERIFY(movie->hasFocus());
    // Sent to whatever holds the focus, not to the movie by name, as a real key press would be.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->isPaused(), Timeout);
}

void TestMovieKeys::focusMarkOnScreenOnly()
{
    Page page;
    MovieWidget* movie = showMovie(page);
    QVERIFY(movie);
    page.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&page));
    const QColor highlight = movie->palette().color(QPalette::Highlight);
    // Grabs the window anew on each call, so polling sees a later repaint. Points are given in the
    // movie's coordinates and mapped to the page's, which the grabbed image uses.
    const auto screenPixel = [&](QPoint at) {
        return page.screen()->grabWindow(page.winId()).toImage().pixel(movie->mapTo(&page, at));
    };
    const QPoint edge(movie->pictureRect().center().x(), 0);
    // Checks the unmarked state first: if the picture had the highlight colour here anyway, the
    // check after setFocus would prove nothing.
    movie->clearFocus();
    QTRY_VERIFY(!IsHighlight(screenPixel(edge), highlight));

    movie->setFocus();
    QTRY_VERIFY(IsHighlight(screenPixel(edge), highlight));
    // The left edge at half height, so the mark is not just a line along the top.
    QVERIFY(IsHighlight(screenPixel({0, movie->pictureRect().center().y()}), highlight));
    // A screenshot shows the picture as it is.
    QVERIFY(!IsHighlight(movie->grab().toImage().pixel(edge), highlight));

    movie->clearFocus();
    QTRY_VERIFY(!IsHighlight(screenPixel(edge), highlight));
}

void TestMovieKeys::soundKeptForTheNextMovie_data()
{
    QTest::addColumn<bool>("openedAhead");
    QTest::newRow("new core") << false;
    // Its sound output opened before the level was set.
    QTest::newRow("file opened ahead") << true;
}

void TestMovieKeys::soundKeptForTheNextMovie()
{
    QFETCH(bool, openedAhead);
    // Declared outside both pages because it carries the level from the first movie to the second
    // and must outlive them.
    SoundLevel sound;
    {
        Page page;
        MovieWidget* movie = showMovie(page, 0, &sound);
        QVERIFY(movie);
        QCOMPARE(movie->player().volume(), 100);
        movie->setVolume(40);
        movie->toggleMute();
        QCOMPARE(sound.volume(), 40);
        QVERIFY(sound.isMuted());
    }
    if (openedAhead) {
        // Once the earlier movie's core, freed in the background, has let go
        // of the file, the core made ahead opens it.
        QTRY_COMPARE_WITH_TIMEOUT(TeardownsRunning(), 0, Timeout);
        // With the file closed now, finding it open below can only be the work of prepareLibmpv.
        QVERIFY(!IsOpen(m_movie));
        MoviePlayer::prepareLibmpv(m_movie);
        QTRY_VERIFY_WITH_TIMEOUT(IsOpen(m_movie), Timeout);
    }
    Page page;
    MovieWidget* next = showMovie(page, 0, &sound);
    QVERIFY(next);
    // Nothing here sets this movie's level, so 40 and muted, not the initial 100, must come from
    // the shared SoundLevel.
    QTRY_VERIFY_WITH_TIMEOUT(next->player().volume() == 40 && next->isMuted(), Timeout);
    QCOMPARE(next->findChild<MovieControls*>()->findChildren<QSlider*>().last()->value(), 40);
}

QTEST_MAIN(TestMovieKeys)
#include "tst_moviekeys.moc"
