#include "platform/movie/framepresenter.h"
#include "platform/movie/moviecontrols.h"
#include "platform/movie/movierenderer.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/litpixels.h"
#include "support/playingtwin.h"
#include "support/windowleakcheck.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPainter>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QThread>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <dlfcn.h>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr int Timeout = 10000;
const QSize MovieSize(500, 395);

QImage Picture(MovieWidget& movie)
{
    return movie.grab(movie.pictureRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// An FLV file header announcing audio and video, as a source that is not FLV
// may start.
const QByteArray FlvHeader("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);

// libmpv's start-up held back while a test keeps this shut, as a slow sound
// server or a loaded machine holds it up. A start-up waits at most a few
// seconds, so a movie that waits for libmpv on the test's thread cannot hang
// the test; it is then counted as let through.
class StartGate {
public:
    void shut()
    {
        const std::lock_guard lock(m_mutex);
        m_shut = true;
        m_waiting = m_letThrough = 0;
        m_ranOnTestThread = false;
    }
    void open()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_shut = false;
        }
        m_opened.notify_all();
    }
    int waiting()
    {
        const std::lock_guard lock(m_mutex);
        return m_waiting;
    }
    int letThrough()
    {
        const std::lock_guard lock(m_mutex);
        return m_letThrough;
    }
    bool ranOnTestThread()
    {
        const std::lock_guard lock(m_mutex);
        return m_ranOnTestThread;
    }

    void pass()
    {
        std::unique_lock lock(m_mutex);
        if (!m_shut)
            return;
        m_ranOnTestThread = m_ranOnTestThread || std::this_thread::get_id() == m_testThread;
        ++m_waiting;
        if (!m_opened.wait_for(lock, std::chrono::seconds(5), [this] { return !m_shut; }))
            ++m_letThrough;
        --m_waiting;
    }

private:
    // Made before main(), on the thread the tests run on.
    const std::thread::id m_testThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_shut = false;
    int m_waiting = 0;
    int m_letThrough = 0;
    bool m_ranOnTestThread = false;
};

StartGate TheStartGate;

QImage Opaque(QImage image)
{
    image = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] |= 0xff000000u;
    }
    return image;
}

// Frames put on a screen of its own: it says the first two are shown, and
// holds the third, as a busy window system would, until let go; that one,
// and any after it, it could not show.
class HeldPresenter : public FramePresenter {
public:
    Memory allocate(std::size_t bytes) override
    {
        const std::lock_guard lock(m_mutex);
        return {static_cast<uchar*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)), ++m_lastId};
    }
    void release(const Memory& memory) override { std::free(memory.pixels); }
    bool present(const QImage& frame, std::uint32_t) override
    {
        std::unique_lock lock(m_mutex);
        if (++m_presents < 3)
            return true;
        if (m_presents == 3) {
            m_held = Opaque(frame);
            m_letGo.wait(lock, [this] { return m_released; });
        }
        return false;
    }
    bool holds()
    {
        const std::lock_guard lock(m_mutex);
        return !m_held.isNull() && !m_released;
    }
    QImage held()
    {
        const std::lock_guard lock(m_mutex);
        return m_held;
    }
    void letGo()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_released = true;
        }
        m_letGo.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_letGo;
    std::uint32_t m_lastId = 0;
    int m_presents = 0;
    QImage m_held;
    bool m_released = false;
};

// Takes frames as a window system would, and notes the row length of each;
// the widget draws them.
class RowRecorder : public FramePresenter {
public:
    Memory allocate(std::size_t bytes) override
    {
        const std::lock_guard lock(m_mutex);
        return {static_cast<uchar*>(std::aligned_alloc(64, (bytes + 63) / 64 * 64)), ++m_lastId};
    }
    void release(const Memory& memory) override { std::free(memory.pixels); }
    bool present(const QImage& frame, std::uint32_t) override
    {
        const std::lock_guard lock(m_mutex);
        m_rowBytes.push_back(frame.bytesPerLine());
        return false;
    }
    std::vector<qsizetype> rowBytes()
    {
        const std::lock_guard lock(m_mutex);
        return m_rowBytes;
    }

private:
    std::mutex m_mutex;
    std::uint32_t m_lastId = 0;
    std::vector<qsizetype> m_rowBytes;
};

// Shuts the gate for a test's length.
class ShutStartGate {
public:
    ShutStartGate() { TheStartGate.shut(); }
    ~ShutStartGate() { TheStartGate.open(); }
};

} // namespace

// Every libmpv start-up of this test passes the gate: defined here, it stands
// in for libmpv's own, which it then calls.
extern "C" int mpv_initialize(mpv_handle* mpv)
{
    using Initialize = int (*)(mpv_handle*);
    static const auto initialize = reinterpret_cast<Initialize>(dlsym(RTLD_NEXT, "mpv_initialize"));
    TheStartGate.pass();
    return initialize(mpv);
}

class TestMovieWidget : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsCodecs_data();
    void playsCodecs();
    void withoutAutoStartShowsFirstFramePaused();
    void clickOnPictureTogglesPause();
    void playButtonTogglesPause();
    void controlBarTakesBottomRows();
    void seekBarAndTimesFollowTheMovie();
    void seekBarMovesAFewTimesASecondWhilePlaying();
    void muteButtonMutes();
    void pictureIsLetterboxed_data();
    void pictureIsLetterboxed();
    void lastFrameStaysAtTheEnd();
    void playingAtTheEndStartsAgain_data();
    void playingAtTheEndStartsAgain();
    void grabOfAncestorShowsPicture();
    void resizedPictureIsLetterboxedAgain_data();
    void resizedPictureIsLetterboxedAgain();
    void framesKeepComingWhileTheInterfaceIsBusy();
    void frameBeingPresentedIsNotTakenForShown();
    void presentedRowsAreThePictureWidth();
    void slowLibmpvStartHoldsNothingUp_data();
    void slowLibmpvStartHoldsNothingUp();
    void preparedLibmpvPlaysAsAsked_data();
    void preparedLibmpvPlaysAsAsked();
    void movieOpenedAheadPlaysOnlyItsOwnFile_data();
    void movieOpenedAheadPlaysOnlyItsOwnFile();
    void movieOpenedAheadThatFailsShowsMessage_data();
    void movieOpenedAheadThatFailsShowsMessage();
    void soundOnlyShowsCaption();
    void droppedHandleFollowsRealPosition();

    void messageIsDrawnInThePicture();
    void unplayableBarShowsNothingPlays_data();
    void unplayableBarShowsNothingPlays();
    void localFileWithoutSignatureIsRefusedAtOnce_data();
    void localFileWithoutSignatureIsRefusedAtOnce();


    void manyMoviesInARow();

    void timeText_data();
    void timeText();

private:
    std::unique_ptr<MovieWidget> show(const QString& source, bool autoStart, QSize size = MovieSize);
    QString fixture(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    WindowLeakCheck m_windows;
};

void TestMovieWidget::init()
{
    m_windows.start();
}

void TestMovieWidget::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestMovieWidget::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const struct {
        const char* name;
        FlvFixtureOptions options;
    } fixtures[] = {
        {"sorenson-mp3.flv", {FlvCodecs::SorensonMp3, 3, {320, 240}}},
        {"h264-aac.flv", {FlvCodecs::H264Aac, 3, {320, 240}}},
        {"screen-nelly.flv", {FlvCodecs::ScreenVideoNelly, 3, {320, 240}}},
        {"sorenson-adpcm.flv", {FlvCodecs::SorensonAdpcm, 3, {320, 240}}},
        {"wide.flv", {FlvCodecs::H264Aac, 2, {320, 180}}},
        {"short.flv", {FlvCodecs::SorensonMp3, 0.5, {160, 120}}},
        {"mp4-inside.flv", {FlvCodecs::H264Aac, 3, {320, 240}, "mp4"}},
        {"clip.f4v", {FlvCodecs::H264Aac, 3, {320, 240}, "f4v"}},
        {"sound-only.flv", {FlvCodecs::SorensonMp3, 3, {320, 240}, "flv", false}},
        // No keyframe index, a keyframe every 10 s at most, as live recorders write.
        {"long.flv", {FlvCodecs::H264Aac, 24, {320, 240}, "flv", true, 400}},
    };
    for (const auto& fixture : fixtures) {
        QString error;
        QVERIFY2(!MakeFlvFixture(m_dir.filePath(fixture.name), fixture.options, &error).isEmpty(), qPrintable(error));
    }
}

// The lit pixels span shown, give or take scaling blur.
bool ShowsPictureIn(const QImage& picture, const QRect& shown)
{
    const QRect lit = LitBounds(picture);
    return std::abs(lit.left() - shown.left()) <= 1 && std::abs(lit.top() - shown.top()) <= 1
        && std::abs(lit.right() - shown.right()) <= 1 && std::abs(lit.bottom() - shown.bottom()) <= 1;
}

std::unique_ptr<MovieWidget> TestMovieWidget::show(const QString& source, bool autoStart, QSize size)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(source, autoStart));
    movie->resize(size);
    movie->show();
    return movie;
}

void TestMovieWidget::playsCodecs_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("sorenson + mp3") << "sorenson-mp3.flv";
    QTest::newRow("h264 + aac") << "h264-aac.flv";
    QTest::newRow("screen video + nellymoser") << "screen-nelly.flv";
    QTest::newRow("sorenson + adpcm") << "sorenson-adpcm.flv";
    QTest::newRow("MP4 named .flv") << "mp4-inside.flv";
    QTest::newRow("F4V") << "clip.f4v";
}

void TestMovieWidget::playsCodecs()
{
    QFETCH(QString, file);
    auto movie = show(fixture(file), true);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QVERIFY(!movie->isPaused());
    const QImage first = Picture(*movie);
    QVERIFY(LitShare(first, first.rect()) > 0.5);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(Picture(*movie) != first, Timeout);
    QCOMPARE(movie->duration() > 2.5 && movie->duration() < 3.5, true);
    QVERIFY(movie->message().isEmpty());
}

void TestMovieWidget::withoutAutoStartShowsFirstFramePaused()
{
    auto movie = show(fixture("h264-aac.flv"), false);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(LitShare(Picture(*movie), movie->pictureRect()) > 0.5, Timeout);
    QVERIFY(movie->isPaused());
    const QImage first = Picture(*movie);
    // Staying paused is seen once the same movie, playing, has moved on.
    QVERIFY(WaitForPlayingTwin(fixture("h264-aac.flv"), 0.5, Timeout));
    QVERIFY(movie->isPaused());
    QVERIFY(movie->position() < 0.1);
    QCOMPARE(Picture(*movie), first);
}

void TestMovieWidget::clickOnPictureTogglesPause()
{
    auto movie = show(fixture("h264-aac.flv"), false);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTest::mouseClick(movie.get(), Qt::LeftButton, {}, movie->pictureRect().center());
    QTRY_VERIFY_WITH_TIMEOUT(!movie->isPaused(), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.2, Timeout);
    QTest::mouseClick(movie.get(), Qt::LeftButton, {}, movie->pictureRect().center());
    QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused(), Timeout);
}

void TestMovieWidget::playButtonTogglesPause()
{
    auto movie = show(fixture("h264-aac.flv"), false);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    auto* button = movie->findChild<MovieControls*>()->findChild<QToolButton*>();
    QVERIFY(button);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->isPaused(), Timeout);
    QTest::mouseClick(button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused(), Timeout);
}

void TestMovieWidget::controlBarTakesBottomRows()
{
    auto movie = show(fixture("h264-aac.flv"), true);
    auto* controls = movie->findChild<MovieControls*>();
    QVERIFY(controls);
    QCOMPARE(controls->geometry(), QRect(0, 375, 500, 20));
    QCOMPARE(movie->pictureRect(), QRect(0, 0, 500, 375));
    QVERIFY(controls->isVisible());

    movie->resize(640, 300);
    QCOMPARE(controls->geometry(), QRect(0, 280, 640, 20));
    QCOMPARE(movie->pictureRect(), QRect(0, 0, 640, 280));
}

void TestMovieWidget::seekBarAndTimesFollowTheMovie()
{
    auto movie = show(fixture("h264-aac.flv"), false);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0 && movie->duration() > 2.5, Timeout);
    auto* times = movie->findChild<MovieControls*>()->findChild<QLabel*>();
    auto* seekBar = movie->findChild<MovieControls*>()->findChild<QSlider*>();
    QCOMPARE(times->text(), "0:00 / 0:03");
    const QImage first = Picture(*movie);
    QSignalSpy seeked(&movie->player(), &MoviePlayer::seeked);

    movie->seek(2.2);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(movie->position() - 2.2) < 0.1, Timeout);
    QTRY_COMPARE_WITH_TIMEOUT(seeked.count(), 1, Timeout);
    QCOMPARE(times->text(), "0:02 / 0:03");
    QVERIFY(std::abs(seekBar->value() - 2200) <= 100);
    QVERIFY(movie->isPaused());
    QTRY_VERIFY_WITH_TIMEOUT(Picture(*movie) != first, Timeout);

    // A click on the groove steps back a second.
    seekBar->triggerAction(QAbstractSlider::SliderPageStepSub);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(movie->position() - 1.2) < 0.1, Timeout);
}

void TestMovieWidget::seekBarMovesAFewTimesASecondWhilePlaying()
{
    auto movie = show(fixture("h264-aac.flv"), true);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.2 && movie->duration() > 2.5, Timeout);
    auto* seekBar = movie->findChild<MovieControls*>()->findChild<QSlider*>("seekBar");
    auto* times = movie->findChild<MovieControls*>()->findChild<QLabel*>();
    const auto milliseconds = [](double seconds) { return int(std::lround(seconds * 1000)); };
    // Looked at as each position comes, once the bar has been given it.
    double from = -1;
    double to = -1;
    int positions = 0;
    int moves = 0;
    int shownValue = seekBar->value();
    std::optional<bool> landingShown;
    QObject watcher;
    connect(&movie->player(), &MoviePlayer::positionChanged, &watcher, [&](double seconds) {
        if (from < 0)
            from = seconds;
        to = seconds;
        ++positions;
        moves += seekBar->value() != shownValue;
        shownValue = seekBar->value();
    });
    connect(&movie->player(), &MoviePlayer::seeked, &watcher,
            [&] { landingShown = seekBar->value() == milliseconds(movie->position()); });
    const int framesBefore = movie->framesRendered();
    QTRY_VERIFY_WITH_TIMEOUT(to > from + 1.5 || movie->player().isAtEnd(), Timeout);
    QVERIFY(to > from + 1.5);
    // A quarter second of the movie apart, whatever the frame rate.
    const QString counts = QStringLiteral("%1 moves, %2 positions, %3 frames over %4 s")
                               .arg(moves).arg(positions).arg(movie->framesRendered() - framesBefore).arg(to - from);
    QVERIFY2(moves <= 4 * (to - from) + 2, qPrintable(counts));
    QVERIFY2(moves >= 2, qPrintable(counts));

    // A seek lands on the bar at once, and so does a pause.
    movie->seek(0.6);
    QTRY_VERIFY_WITH_TIMEOUT(landingShown.has_value(), Timeout);
    QVERIFY(*landingShown);
    movie->togglePause();
    QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused(), Timeout);
    QCOMPARE(seekBar->value(), milliseconds(movie->position()));
    QCOMPARE(times->text(), MovieControls::timeText(movie->position()) + " / 0:03");
}

void TestMovieWidget::muteButtonMutes()
{
    auto movie = show(fixture("h264-aac.flv"), true);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QVERIFY(!movie->isMuted());
    const auto buttons = movie->findChild<MovieControls*>()->findChildren<QToolButton*>();
    QCOMPARE(buttons.size(), 2);
    QTest::mouseClick(buttons.last(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(movie->isMuted(), Timeout);
    QTest::mouseClick(buttons.last(), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->isMuted(), Timeout);
}

void TestMovieWidget::pictureIsLetterboxed_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("shown");

    // 16:9 in 500 x 375: 500 x 281, bars of 47 above and below.
    QTest::newRow("bars above and below") << "wide.flv" << MovieSize << QRect(0, 47, 500, 281);
    // 4:3 in 600 x 375: 500 x 375, bars of 50 left and right.
    QTest::newRow("bars left and right") << "h264-aac.flv" << QSize(600, 395) << QRect(50, 0, 500, 375);
}

void TestMovieWidget::pictureIsLetterboxed()
{
    QFETCH(QString, file);
    QFETCH(QSize, size);
    QFETCH(QRect, shown);
    auto movie = show(fixture(file), false, size);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QCOMPARE(Picture(*movie).size(), movie->pictureRect().size());
    // The test picture reaches every edge of its frame somewhere, so the lit
    // pixels span exactly the shown rectangle, give or take scaling blur.
    auto near = [](const QRect& a, const QRect& b) {
        return std::abs(a.left() - b.left()) <= 1 && std::abs(a.top() - b.top()) <= 1
            && std::abs(a.right() - b.right()) <= 1 && std::abs(a.bottom() - b.bottom()) <= 1;
    };
    QTRY_VERIFY2_WITH_TIMEOUT(near(LitBounds(Picture(*movie)), shown),
                              qPrintable(QDebug::toString(LitBounds(Picture(*movie)))), Timeout);
    // Every pixel is opaque, picture and bars alike, in whatever format the
    // platform's grab gives (RGB32 on X11, premultiplied ARGB on Wayland).
    const QImage grabbed = movie->grab().toImage();
    for (const QPoint point : {shown.center(), QPoint(1, 1), QPoint(size.width() - 2, size.height() - 2)})
        QCOMPARE(qAlpha(grabbed.pixel(point)), 255);
}

void TestMovieWidget::lastFrameStaysAtTheEnd()
{
    auto movie = show(fixture("short.flv"), true);
    QSignalSpy atEnd(&movie->player(), &MoviePlayer::atEndChanged);
    QVERIFY(movie->player().isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(movie->isPaused() && movie->position() > 0.3, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->player().isAtEnd(), Timeout);
    QCOMPARE(atEnd.count(), 1);
    QVERIFY(!movie->player().isPlaying());
    QVERIFY(movie->message().isEmpty());
    QVERIFY(LitShare(Picture(*movie), movie->pictureRect()) > 0.5);
}

void TestMovieWidget::playingAtTheEndStartsAgain_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("play button") << "button";
    QTest::newRow("Space") << "space";
    QTest::newRow("click on the picture") << "click";
    // What the desktop's Play and PlayPause ask of the player.
    QTest::newRow("player's play") << "play";
    QTest::newRow("player's play after a seek to the start") << "seek, play";
}

void TestMovieWidget::playingAtTheEndStartsAgain()
{
    QFETCH(QString, how);
    auto movie = show(fixture("wide.flv"), true);
    QTRY_VERIFY_WITH_TIMEOUT(movie->player().isAtEnd() && movie->isPaused(), Timeout);
    QVERIFY(movie->position() > 1.5);
    const int framesAtEnd = movie->framesRendered();
    // At the end the button offers to play.
    auto* controls = movie->findChild<MovieControls*>();
    QVERIFY(controls->isPaused());
    QSignalSpy positions(&movie->player(), &MoviePlayer::positionChanged);

    if (how == QLatin1String("button")) {
        QTest::mouseClick(controls->findChild<QToolButton*>("playPause"), Qt::LeftButton);
    } else if (how == QLatin1String("space")) {
        movie->setFocus();
        QTest::keyClick(movie.get(), Qt::Key_Space);
    } else if (how == QLatin1String("click")) {
        QTest::mouseClick(movie.get(), Qt::LeftButton, {}, movie->pictureRect().center());
    } else {
        if (how.startsWith(QLatin1String("seek")))
            movie->player().seek(0);
        movie->player().setPaused(false);
    }
    // Played again from its beginning, not paused again at its end.
    const auto fromStart = [&positions] {
        return std::any_of(positions.begin(), positions.end(), [](const QList<QVariant>& emitted) {
            return emitted.first().toDouble() < 0.5;
        });
    };
    QTRY_VERIFY_WITH_TIMEOUT(fromStart(), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5 && movie->framesRendered() > framesAtEnd + 5, Timeout);
    QVERIFY(movie->message().isEmpty());
    QVERIFY(!controls->isPaused() || movie->player().isAtEnd());
}

void TestMovieWidget::grabOfAncestorShowsPicture()
{
    QWidget panel;
    panel.resize(502, 395);
    auto* movie = new MovieWidget(std::make_unique<MoviePlayer>(fixture("h264-aac.flv"), false), &panel);
    movie->setGeometry(1, 0, 500, 395);
    panel.show();
    QTRY_VERIFY_WITH_TIMEOUT(LitShare(Picture(*movie), movie->pictureRect()) > 0.5, Timeout);
    const QImage shown = panel.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.copy(movie->geometry().adjusted(0, 0, 0, -MovieWidget::ControlBarHeight)), Picture(*movie));
}

void TestMovieWidget::resizedPictureIsLetterboxedAgain_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("shown");
    // 16:9 in 600 x 375: 600 x 337.5, bars of 18.75 above and below.
    QTest::newRow("grown") << QSize(600, 395) << QRect(0, 19, 600, 337);
    // 16:9 in 400 x 280: 400 x 225, bars of 27.5 above and below.
    QTest::newRow("shrunk") << QSize(400, 300) << QRect(0, 28, 400, 225);
}

void TestMovieWidget::resizedPictureIsLetterboxedAgain()
{
    QFETCH(QSize, size);
    QFETCH(QRect, shown);
    auto movie = show(fixture("wide.flv"), false);
    QTRY_VERIFY_WITH_TIMEOUT(ShowsPictureIn(Picture(*movie), QRect(0, 47, 500, 281)), Timeout);
    movie->resize(size);
    // Whatever the grab shows while the new size is rendered, it is the picture's size and opaque.
    const QImage during = movie->grab().toImage();
    QCOMPARE(during.size(), size);
    QCOMPARE(reinterpret_cast<const QRgb*>(during.constScanLine(size.height() / 2))[size.width() - 2] >> 24, 0xffu);
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsPictureIn(Picture(*movie), shown),
                              qPrintable(QDebug::toString(LitBounds(Picture(*movie)))), Timeout);
}

void TestMovieWidget::framesKeepComingWhileTheInterfaceIsBusy()
{
    auto movie = show(fixture("h264-aac.flv"), true);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0 && movie->position() > 0.2, Timeout);
    const int before = movie->framesRendered();
    // Half a second of a busy user-interface thread is a dozen frames of this movie.
    QThread::msleep(500);
    QCoreApplication::processEvents();
    QVERIFY2(movie->framesRendered() - before >= 4, qPrintable(QString::number(movie->framesRendered() - before)));
    QVERIFY(LitShare(Picture(*movie), movie->pictureRect()) > 0.5);
}

void TestMovieWidget::frameBeingPresentedIsNotTakenForShown()
{
    const QSize size(160, 120);
    auto presenter = std::make_shared<HeldPresenter>();
    MoviePlayer player(fixture("h264-aac.flv"), true);
    player.setFramePresenter(presenter);
    player.setTargetSize(size, 1);
    player.start();
    QTRY_VERIFY_WITH_TIMEOUT(presenter->holds(), Timeout);
    // While the third frame is put on the screen, the frame a widget would
    // draw is either the second, which is there, or the third, which is not yet.
    QImage drawn(size, QImage::Format_RGB32);
    {
        QPainter painter(&drawn);
        player.renderer()->draw(painter, drawn.rect(), true);
    }
    const bool presented = player.renderer()->framePresented();
    presenter->letGo();
    QVERIFY2(!presented || drawn != presenter->held(), "the frame being put on the screen is taken for shown");
    // Not shown by the presenter, it is left to the widget.
    QTRY_VERIFY_WITH_TIMEOUT(!player.renderer()->framePresented(), Timeout);
}

// The X server copies a frame whose rows fill their memory as one block, and
// a part of each row through a slower path.
void TestMovieWidget::presentedRowsAreThePictureWidth()
{
    // Rows of 1000 bytes, which an alignment to 64 would pad.
    const QSize size(250, 141);
    auto presenter = std::make_shared<RowRecorder>();
    MoviePlayer player(fixture("h264-aac.flv"), true);
    player.setFramePresenter(presenter);
    player.setTargetSize(size, 1);
    player.start();
    QTRY_VERIFY_WITH_TIMEOUT(presenter->rowBytes().size() >= 3, Timeout);
    for (const qsizetype bytes : presenter->rowBytes())
        QCOMPARE(bytes, qsizetype(size.width() * 4));
}

void TestMovieWidget::slowLibmpvStartHoldsNothingUp_data()
{
    // What was made ahead: "nothing" (as for the full-screen window), "core", "file".
    QTest::addColumn<QString>("ahead");
    QTest::addColumn<bool>("autoStart");
    // Paused with a click while libmpv still starts.
    QTest::addColumn<bool>("pausedEarly");
    QTest::newRow("nothing made ahead") << "nothing" << true << false;
    QTest::newRow("core still being made") << "core" << true << false;
    QTest::newRow("file still being opened ahead") << "file" << true << false;
    QTest::newRow("file still being opened ahead, paused") << "file" << false << false;
    QTest::newRow("paused before libmpv is up") << "nothing" << true << true;
}

void TestMovieWidget::slowLibmpvStartHoldsNothingUp()
{
    QFETCH(QString, ahead);
    QFETCH(bool, autoStart);
    QFETCH(bool, pausedEarly);
    const QString file = fixture("h264-aac.flv");
    // Whatever an earlier test made ahead is used up, and libmpv is up for it.
    {
        auto earlier = show(fixture("short.flv"), false);
        QTRY_VERIFY_WITH_TIMEOUT(earlier->framesRendered() > 0, Timeout);
    }

    ShutStartGate shut;
    if (ahead != QLatin1String("nothing")) {
        MoviePlayer::prepareLibmpv(ahead == QLatin1String("file") ? file : QString());
        QTRY_COMPARE_WITH_TIMEOUT(TheStartGate.waiting(), 1, Timeout);
    }
    auto movie = show(file, autoStart);
    if (pausedEarly)
        QTest::mouseClick(movie.get(), Qt::LeftButton, {}, movie->pictureRect().center());
    // Made while libmpv was still starting, none of which ran on this thread.
    QCOMPARE(TheStartGate.letThrough(), 0);
    QVERIFY(!TheStartGate.ranOnTestThread());
    QVERIFY(movie->message().isEmpty());
    QCOMPARE(movie->isPaused(), !autoStart || pausedEarly);

    TheStartGate.open();
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(LitShare(Picture(*movie), movie->pictureRect()) > 0.5, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(movie->duration() - 3) < 0.3, Timeout);
    if (autoStart && !pausedEarly) {
        QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
    } else {
        QVERIFY(WaitForPlayingTwin(file, 0.5, Timeout));
        QVERIFY(movie->isPaused());
        QVERIFY(movie->position() < 0.1);
    }
    QCOMPARE(TheStartGate.letThrough(), 0);
    QVERIFY(movie->message().isEmpty());
}

void TestMovieWidget::preparedLibmpvPlaysAsAsked_data()
{
    QTest::addColumn<bool>("autoStart");
    QTest::newRow("auto start") << true;
    QTest::newRow("paused") << false;
}

void TestMovieWidget::preparedLibmpvPlaysAsAsked()
{
    QFETCH(bool, autoStart);
    MoviePlayer::prepareLibmpv();
    // A second request while one is prepared changes nothing.
    MoviePlayer::prepareLibmpv();
    auto movie = show(fixture("h264-aac.flv"), autoStart);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(LitShare(Picture(*movie), movie->pictureRect()) > 0.5, Timeout);
    if (autoStart) {
        QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
        QVERIFY(!movie->isPaused());
    } else {
        QVERIFY(WaitForPlayingTwin(fixture("h264-aac.flv"), 0.5, Timeout));
        QVERIFY(movie->isPaused());
        QVERIFY(movie->position() < 0.1);
    }
    // The next movie, with nothing prepared, starts as well.
    auto next = show(fixture("short.flv"), true);
    QTRY_VERIFY_WITH_TIMEOUT(next->framesRendered() > 0, Timeout);
}

void TestMovieWidget::movieOpenedAheadPlaysOnlyItsOwnFile_data()
{
    QTest::addColumn<QStringList>("opened");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("autoStart");
    QTest::addColumn<double>("duration");
    QTest::newRow("same file") << QStringList{"h264-aac.flv"} << "h264-aac.flv" << true << 3.0;
    QTest::newRow("same file, paused") << QStringList{"h264-aac.flv"} << "h264-aac.flv" << false << 3.0;
    QTest::newRow("another file") << QStringList{"h264-aac.flv"} << "wide.flv" << true << 2.0;
    QTest::newRow("opened twice, last shown") << QStringList{"h264-aac.flv", "wide.flv"} << "wide.flv" << true << 2.0;
    QTest::newRow("opened twice, first shown") << QStringList{"wide.flv", "h264-aac.flv"} << "wide.flv" << true << 2.0;
    QTest::newRow("address given") << QStringList{"http://127.0.0.1:9/h264-aac.flv"} << "h264-aac.flv" << true << 3.0;
}

void TestMovieWidget::movieOpenedAheadPlaysOnlyItsOwnFile()
{
    QFETCH(QStringList, opened);
    QFETCH(QString, shown);
    QFETCH(bool, autoStart);
    QFETCH(double, duration);
    for (const QString& name : opened)
        MoviePlayer::prepareLibmpv(name.startsWith("http") ? name : fixture(name));
    // As long as the pause before a page: the file opened ahead is decoded by then.
    QTest::qWait(700);
    auto movie = show(fixture(shown), autoStart);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(LitShare(Picture(*movie), movie->pictureRect()) > 0.4, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 0, Timeout);
    QVERIFY2(std::abs(movie->duration() - duration) < 0.3, qPrintable(QString::number(movie->duration())));
    if (autoStart) {
        QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
    } else {
        // Opened ahead, the movie did not play on while it waited, nor after.
        QVERIFY(WaitForPlayingTwin(fixture(shown), 0.5, Timeout));
        QVERIFY(movie->isPaused());
        QVERIFY(movie->position() < 0.1);
        // Its first frame was drawn, not dropped while nobody showed it.
        QCOMPARE(movie->framesDropped(), 0);
    }
    QVERIFY(movie->message().isEmpty());
}

void TestMovieWidget::movieOpenedAheadThatFailsShowsMessage_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QByteArray noise(64 * 1024, '\0');
    std::mt19937 random(11);
    for (char& byte : noise)
        byte = char(random());
    QTest::newRow("header only") << FlvHeader;
    QTest::newRow("header, then noise") << FlvHeader + noise;
}

void TestMovieWidget::movieOpenedAheadThatFailsShowsMessage()
{
    QFETCH(QByteArray, bytes);
    const QString path = fixture("opened-ahead.flv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    MoviePlayer::prepareLibmpv(path);
    // The core has given up on the file before the movie takes it over.
    QTest::qWait(700);
    auto movie = show(path, true);
    QTRY_COMPARE_WITH_TIMEOUT(movie->message(), QStringLiteral("This movie cannot be played."), Timeout);
    QCOMPARE(movie->framesRendered(), 0);
}

void TestMovieWidget::soundOnlyShowsCaption()
{
    auto movie = show(fixture("sound-only.flv"), true);
    auto* caption = movie->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly);
    QVERIFY(caption);
    QTRY_VERIFY_WITH_TIMEOUT(caption->isVisible(), Timeout);
    QCOMPARE(caption->text(), "Sound only");
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
    QVERIFY(movie->message().isEmpty());
    // Seen in the middle of the picture area, and nowhere near its edges.
    const QImage picture = Picture(*movie);
    const QRect lit = LitBounds(picture);
    QVERIFY2(lit.isValid() && movie->pictureRect().adjusted(100, 100, -100, -100).contains(lit),
             qPrintable(QDebug::toString(lit)));

    // A movie with a picture has no caption.
    auto pictured = show(fixture("h264-aac.flv"), true);
    // Its tracks are known long before it has played half a second.
    QTRY_VERIFY_WITH_TIMEOUT(pictured->framesRendered() > 0 && pictured->position() > 0.5, Timeout);
    QVERIFY(!pictured->findChild<QLabel*>(QString(), Qt::FindDirectChildrenOnly)->isVisible());
}

void TestMovieWidget::droppedHandleFollowsRealPosition()
{
    MovieControls controls;
    controls.resize(500, MovieControls::Height);
    controls.show();
    QSignalSpy seeks(&controls, &MovieControls::seekRequested);
    controls.setDuration(10);
    controls.setPosition(2);
    auto* seekBar = controls.findChild<QSlider*>();

    // Dragged to 8 s: it seeks there, but the movie never gets there.
    seekBar->setSliderDown(true);
    seekBar->setSliderPosition(8000);
    QCOMPARE(seeks.size(), 1);
    QCOMPARE(seeks.last().first().toDouble(), 8.0);
    controls.setPosition(2.04);
    QCOMPARE(seekBar->value(), 8000); // Held while it is dragged.
    seekBar->setSliderDown(false);
    QCOMPARE(seekBar->value(), 2040);
    QCOMPARE(seeks.size(), 1);

    // A seek that lands moves it on as usual.
    controls.setPosition(7.5);
    QCOMPARE(seekBar->value(), 7500);
}

void TestMovieWidget::messageIsDrawnInThePicture()
{
    const QString path = fixture("header.flv");
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(FlvHeader);
    }
    auto movie = show(path, true);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    // The text is drawn in the picture area: some pixels are lit, most are black.
    const double lit = LitShare(Picture(*movie), movie->pictureRect());
    QVERIFY(lit > 0 && lit < 0.2);
    QFile::remove(path);
}

void TestMovieWidget::unplayableBarShowsNothingPlays_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");
    QByteArray noise(16 * 1024, '\0');
    std::mt19937 random(11);
    for (char& byte : noise)
        byte = char(random());
    // Refused by its first bytes, before libmpv is asked.
    QTest::newRow("zero bytes") << "empty.flv" << QByteArray();
    QTest::newRow("random bytes") << "noise.flv" << noise;
    // Taken for FLV, given up on by libmpv.
    QTest::newRow("FLV header, then random bytes") << "badtags.flv" << FlvHeader + noise;
    QTest::newRow("FLV header only") << "header.flv" << FlvHeader;
}

void TestMovieWidget::unplayableBarShowsNothingPlays()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = fixture(name);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }
    // As a player page starts every movie: at once.
    auto movie = show(path, true);
    QVERIFY(QTest::qWaitForWindowExposed(movie.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    // Whatever libmpv still reports once the movie has failed changes nothing.
    QVERIFY(WaitForPlayingTwin(fixture("h264-aac.flv"), 0.2, Timeout));
    QVERIFY(movie->isPaused());

    auto* controls = movie->findChild<MovieControls*>();
    QVERIFY(controls);
    const QList<QWidget*> parts = controls->findChildren<QWidget*>();
    QCOMPARE(parts.size(), 5);
    for (const QWidget* part : parts)
        QVERIFY2(!part->isEnabled(), part->metaObject()->className());

    // The bar as drawn in the movie: the play glyph, greyed, exactly as a bar
    // told that nothing plays draws it, and not the pause glyph.
    const QRect barArea(0, movie->height() - MovieControls::Height, movie->width(), MovieControls::Height);
    const QImage bar = movie->grab(barArea).toImage().convertToFormat(QImage::Format_RGB32);
    const auto drawnBar = [&](bool paused) {
        MovieControls reference;
        reference.resize(barArea.size());
        reference.setPaused(paused);
        reference.setEnabled(false);
        return reference.grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QRect button(0, 0, MovieControls::Height, MovieControls::Height);
    QVERIFY(drawnBar(true).copy(button) != drawnBar(false).copy(button));
    QCOMPARE(bar.copy(button), drawnBar(true).copy(button));
    // Nothing on the bar stands out as a working control's glyph does.
    const QRgb barColour = bar.pixel(barArea.width() / 2, 0);
    int bright = 0;
    for (int y = 0; y < bar.height(); ++y)
        for (int x = 0; x < bar.width(); ++x)
            bright += qGray(bar.pixel(x, y)) > 160;
    QVERIFY2(bright == 0, qPrintable(QStringLiteral("%1 bright pixels on the bar of colour %2")
                                         .arg(bright).arg(QColor(barColour).name())));
    QFile::remove(path);
}

void TestMovieWidget::localFileWithoutSignatureIsRefusedAtOnce_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("endless zeros") << "/dev/zero" << QByteArray();
    QTest::newRow("endless random bytes") << "/dev/urandom" << QByteArray();
    QTest::newRow("50 GB of zeros") << "(sparse)" << QByteArray();
    QTest::newRow("Matroska named .flv") << "(file)" << QByteArray("\x1a\x45\xdf\xa3\x9f\x42\x86\x81\x01", 9);
    QTest::newRow("ISO media box cut short") << "(file)" << QByteArray("\x00\x00\x00\x20" "fty", 7);
    QTest::newRow("signature in lower case") << "(file)" << "flv" + FlvHeader.mid(3);
    QTest::newRow("file URL of zeros") << "(file url)" << QByteArray(4096, '\0');
}

void TestMovieWidget::localFileWithoutSignatureIsRefusedAtOnce()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    if (source.startsWith('(')) {
        QFile file(fixture("unsigned.flv"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        if (source == "(sparse)")
            QVERIFY(file.resize(50LL << 30));
        source = source == "(file url)" ? QUrl::fromLocalFile(file.fileName()).toString() : file.fileName();
    }
    auto movie = show(source, true);
    // Refused before libmpv reads anything, so the message is there at once.
    QVERIFY(!movie->message().isEmpty());
    QVERIFY(!movie->findChild<QToolButton*>()->isEnabled());
    QFile::remove(fixture("unsigned.flv"));
}

void TestMovieWidget::manyMoviesInARow()
{
    for (int i = 0; i < 100; ++i) {
        auto movie = show(fixture("short.flv"), true);
        if (i % 10 == 0)
            QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
        else
            QCoreApplication::processEvents();
    }
    auto movie = show(fixture("short.flv"), true);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
}

void TestMovieWidget::timeText_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << 0.0 << "0:00";
    QTest::newRow("under a second") << 0.99 << "0:00";
    QTest::newRow("minutes") << 754.2 << "12:34";
    QTest::newRow("hours") << 3723.0 << "1:02:03";
    QTest::newRow("negative") << -3.0 << "0:00";
    QTest::newRow("unknown") << qQNaN() << "0:00";
}

void TestMovieWidget::timeText()
{
    QFETCH(double, seconds);
    QFETCH(QString, text);
    QCOMPARE(MovieControls::timeText(seconds), text);
}

QTEST_MAIN(TestMovieWidget)
#include "tst_moviewidget.moc"
