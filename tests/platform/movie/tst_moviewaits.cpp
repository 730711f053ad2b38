// What the movie shows while it waits for the network: the host it connects
// to in place of a black picture, and a seek on its way held at its target
// with a turning ring on the bar until the server answers and the picture
// lands there.

#include "drawntext.h"
#include "platform/movie/moviecontrols.h"
#include "platform/movie/movieteardown.h"
#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/litpixels.h"
#include "support/testhttpserver.h"
#include "support/windowleakcheck.h"

#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <memory>

namespace {

constexpr int Timeout = 15000;
// How long the slow server keeps a load's body back.
constexpr int HeldBackMs = 4000;

QImage Picture(MovieWidget& movie)
{
    return movie.grab(movie.pictureRect()).toImage().convertToFormat(QImage::Format_RGB32);
}

// The bounds of what is drawn in the bar's glyph colour or near it, light
// in every channel: nothing else on the seek bar is, neither the groove in
// the highlight colour nor the handle.
QRect LightBounds(const QImage& image)
{
    QRect bounds;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) >= 166)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// The centre of the bar's handle, where it shows value.
int HandleCentre(QSlider& bar, int value)
{
    QStyleOptionSlider option;
    option.initFrom(&bar);
    option.orientation = bar.orientation();
    option.minimum = bar.minimum();
    option.maximum = bar.maximum();
    option.sliderPosition = option.sliderValue = value;
    const QRect handle = bar.style()->subControlRect(QStyle::CC_Slider, &option, QStyle::SC_SliderHandle, &bar);
    return handle.center().x();
}

// The turning ring in place of the handle, at the bar's value.
bool ShowsRingAtValue(QSlider& bar, QString* why)
{
    const QRect ring = LightBounds(bar.grab().toImage());
    const int centre = HandleCentre(bar, bar.value());
    *why = QStringLiteral("light pixels %1, handle centre %2").arg(QDebug::toString(ring)).arg(centre);
    return ring.width() >= 6 && ring.height() >= 6 && std::abs(ring.center().x() - centre) <= 2;
}

bool ShowsNoRing(QSlider& bar)
{
    return LightBounds(bar.grab().toImage()).isEmpty();
}

// The movie's first load: the file from its start.
bool FirstLoad(const TestHttpRequest& request)
{
    return request.range == "bytes=0-";
}

// A load from a keyframe: the file from a place past its start, to its end.
bool FromKeyframe(const TestHttpRequest& request)
{
    return request.range.startsWith("bytes=") && !FirstLoad(request) && request.range.endsWith('-');
}

// Records the first position the movie reports past after: where a seek
// from before it landed, whatever it played since.
class Arrival : public QObject {
public:
    Arrival(MovieWidget& movie, double after)
    {
        connect(&movie.player(), &MoviePlayer::positionChanged, this, [this, after](double seconds) {
            if (m_seconds < 0 && seconds > after)
                m_seconds = seconds;
        });
    }
    // -1 until then.
    double seconds() const { return m_seconds; }

private:
    double m_seconds = -1;
};

} // namespace

class TestMovieWaits : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void networkMovieShowsItsHostWhileConnecting();
    void seekBarHoldsTargetWithRing();
    void seekWaitingForServerHoldsBarUntilPictureLands();
    void stepsWhileSeekWaitsGoOnFromTarget();

private:
    std::unique_ptr<MovieWidget> show(const QString& source, bool autoStart = true);
    QString fixture(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    QByteArray m_long;
    WindowLeakCheck m_windows;
};

void TestMovieWaits::init()
{
    m_windows.start();
}

void TestMovieWaits::cleanup()
{
    // libmpv of the test's movie is gone before the next test, or the process, starts.
    QTRY_COMPARE_WITH_TIMEOUT(TeardownsRunning(), 0, Timeout);
    QVERIFY(m_windows.noneLeft());
}

void TestMovieWaits::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QString error;
    QVERIFY2(!MakeFlvFixture(fixture("clip.flv"), {FlvCodecs::H264Aac, 3, {320, 240}}, &error).isEmpty(), qPrintable(error));
    // No keyframe index, a keyframe every 10 s at most, as live recorders write.
    QVERIFY2(!MakeFlvFixture(fixture("long.flv"), {FlvCodecs::H264Aac, 30, {320, 240}, "flv", true, 800}, &error).isEmpty(),
             qPrintable(error));
    QFile file(fixture("long.flv"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    m_long = file.readAll();
}

std::unique_ptr<MovieWidget> TestMovieWaits::show(const QString& source, bool autoStart)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(source, autoStart));
    movie->resize(500, 395);
    movie->show();
    return movie;
}

void TestMovieWaits::networkMovieShowsItsHostWhileConnecting()
{
    QFile clip(fixture("clip.flv"));
    QVERIFY(clip.open(QIODevice::ReadOnly));
    const QByteArray bytes = clip.readAll();
    // The answer's head at once, its body some seconds later.
    TestHttpServer server({.bodies = {bytes}, .dripBytes = int(bytes.size()), .dripMs = HeldBackMs});
    auto movie = show(server.url("clip.flv"));
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsTextLines(Picture(*movie), movie->font(), {QString::fromUtf8("Connecting to 127.0.0.1…")},
                                             true, &why),
                              qPrintable(why), Timeout);
    QCOMPARE(movie->framesRendered(), 0);
    // Once the movie comes, its picture takes the text's place.
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout + HeldBackMs);
    QTRY_VERIFY_WITH_TIMEOUT(LitShare(Picture(*movie)) > 0.5, Timeout);
    QVERIFY(movie->message().isEmpty());
}

void TestMovieWaits::seekBarHoldsTargetWithRing()
{
    MovieControls controls;
    controls.resize(500, MovieControls::Height);
    controls.show();
    controls.setDuration(30);
    controls.setPosition(2);
    auto* bar = controls.findChild<QSlider*>("seekBar");
    auto* times = controls.findChild<QLabel*>();
    QVERIFY(ShowsNoRing(*bar));

    controls.setSeekTarget(20);
    // The movie goes on playing where it was while the seek waits.
    controls.setPosition(2.5);
    controls.setPosition(3.1);
    QCOMPARE(bar->value(), 20000);
    QCOMPARE(times->text(), "0:20 / 0:30");
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsRingAtValue(*bar, &why), qPrintable(why), Timeout);
    // It turns, so a wait is seen as a wait.
    const QImage once = bar->grab().toImage();
    QTRY_VERIFY_WITH_TIMEOUT(bar->grab().toImage() != once, Timeout);
    QCOMPARE(bar->value(), 20000);

    // Landed a keyframe before the target.
    controls.setPosition(18.2);
    controls.clearSeekTarget();
    QCOMPARE(bar->value(), 18200);
    QCOMPARE(times->text(), "0:18 / 0:30");
    QVERIFY(ShowsNoRing(*bar));
    controls.setPosition(19.3);
    QCOMPARE(bar->value(), 19300);
}

void TestMovieWaits::seekWaitingForServerHoldsBarUntilPictureLands()
{
    // The first load stops a fifth of the way in, so a click near the end is
    // played from a keyframe; that load's body comes only some seconds after
    // its head, as from a server slow to start a reload.
    const qint64 fifth = m_long.size() / 5;
    TestHttpServer server({.bodies = {m_long}, .hangAfterFor = [fifth](const TestHttpRequest& request) {
                               return FirstLoad(request) ? fifth : -1;
                           }});
    connect(&server, &TestHttpServer::requestReceived, &server, [&server] {
        const bool reload = FromKeyframe(server.requests().last());
        server.reply().dripBytes = reload ? 64 * 1024 * 1024 : 0;
        server.reply().dripMs = HeldBackMs;
    });
    auto movie = show(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 29 && movie->position() > 0.5, Timeout);
    auto* controls = movie->findChild<MovieControls*>();
    auto* bar = controls->findChild<QSlider*>("seekBar");
    auto* times = controls->findChild<QLabel*>();
    QSignalSpy seeks(controls, &MovieControls::seekRequested);
    QSignalSpy landed(&movie->player(), &MoviePlayer::seeked);
    // The first load stops a fifth of the way in: the movie never gets past 10 s by itself.
    const Arrival arrival(*movie, 10);

    // A click on the groove, five sixths along.
    QTest::mouseClick(bar, Qt::LeftButton, {}, QPoint(bar->width() * 5 / 6, bar->height() / 2));
    QCOMPARE(seeks.size(), 1);
    const double target = seeks.first().first().toDouble();
    QVERIFY2(target > 22 && target < 28, qPrintable(QString::number(target)));
    const QImage before = Picture(*movie);
    const int framesBefore = movie->framesRendered();

    // Held at the target, with its ring, while the keyframe is looked for
    // and then while its load waits, the picture where it was.
    QString why;
    QTRY_VERIFY2_WITH_TIMEOUT(ShowsRingAtValue(*bar, &why), qPrintable(why), Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server.requests().begin(), server.requests().end(), FromKeyframe), Timeout);
    QVERIFY2(ShowsRingAtValue(*bar, &why), qPrintable(why));
    QCOMPARE(bar->value(), int(std::lround(target * 1000)));
    QCOMPARE(times->text(), MovieControls::timeText(target) + " / 0:30");
    QVERIFY(movie->position() < 10);
    QCOMPARE(landed.count(), 0);
    // Still held once the movie had time to move on, as a second glance shows.
    QTest::qWait(500);
    QCOMPARE(bar->value(), int(std::lround(target * 1000)));
    QVERIFY2(ShowsRingAtValue(*bar, &why), qPrintable(why));

    // The server answers: the picture lands at the keyframe before the
    // target, and the bar follows the movie again, without its ring.
    QTRY_COMPARE_WITH_TIMEOUT(landed.count(), 1, Timeout + HeldBackMs);
    QTRY_VERIFY_WITH_TIMEOUT(arrival.seconds() > 0 && movie->framesRendered() > framesBefore + 5, Timeout);
    QVERIFY2(arrival.seconds() > target - 10 && arrival.seconds() < target + 1, qPrintable(QString::number(arrival.seconds())));
    QVERIFY(Picture(*movie) != before);
    QVERIFY(ShowsNoRing(*bar));
    QTRY_VERIFY_WITH_TIMEOUT(std::abs(bar->value() - movie->position() * 1000) < 300, Timeout);
    QVERIFY(movie->message().isEmpty());
}

void TestMovieWaits::stepsWhileSeekWaitsGoOnFromTarget()
{
    const qint64 fifth = m_long.size() / 5;
    TestHttpServer server({.bodies = {m_long}, .hangAfterFor = [fifth](const TestHttpRequest& request) {
                               return FirstLoad(request) ? fifth : -1;
                           }});
    connect(&server, &TestHttpServer::requestReceived, &server, [&server] {
        server.reply().dripBytes = FromKeyframe(server.requests().last()) ? 64 * 1024 * 1024 : 0;
        server.reply().dripMs = HeldBackMs;
    });
    auto movie = show(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 29 && movie->position() > 0.5, Timeout);
    const Arrival arrival(*movie, 10);
    movie->seek(15);
    QCOMPARE(movie->player().seekTarget(), std::optional<double>(15));
    // Right twice while it waits: 25 s, not 5 s from where the picture stands.
    movie->setFocus();
    QTest::keyClick(movie.get(), Qt::Key_Right);
    QTest::keyClick(movie.get(), Qt::Key_Right);
    QCOMPARE(movie->player().seekTarget(), std::optional<double>(25));
    auto* bar = movie->findChild<MovieControls*>()->findChild<QSlider*>("seekBar");
    QCOMPARE(bar->value(), 25000);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->player().seekTarget() && arrival.seconds() > 0, Timeout + HeldBackMs);
    // At the keyframe before 25 s, not before 15 s.
    QVERIFY2(arrival.seconds() > 15 && arrival.seconds() < 26, qPrintable(QString::number(arrival.seconds())));
}

QTEST_MAIN(TestMovieWaits)
#include "tst_moviewaits.moc"
