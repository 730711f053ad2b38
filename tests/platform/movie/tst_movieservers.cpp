#include "platform/movie/moviewidget.h"
#include "support/flvfixture.h"
#include "support/nginxserver.h"
#include "support/playingtwin.h"
#include "support/windowleakcheck.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

constexpr int Timeout = 15000;

} // namespace

// The movie against a real server nobody here wrote: Debian's nginx, serving
// files with byte ranges, an RTMP live application and RTMP video on demand.
class TestMovieServers : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void playsFromNginx_data();
    void playsFromNginx();
    void refusedContentFromNginx_data();
    void refusedContentFromNginx();
    void liveStreamWithoutPublisherIsGivenUp();
    void seekWithoutIndexOverSlowServer();
    void seekInRtmpVideoOnDemand();

private:
    std::unique_ptr<MovieWidget> show(const QString& source);

    std::unique_ptr<NginxServer> m_server;
    WindowLeakCheck m_windows;
};

void TestMovieServers::init()
{
    m_windows.start();
}

void TestMovieServers::cleanup()
{
    QVERIFY(m_windows.noneLeft());
}

void TestMovieServers::initTestCase()
{
    m_server = std::make_unique<NginxServer>(NginxServer::Options{0, true});
    QVERIFY2(m_server->error().isEmpty(), qPrintable(m_server->error()));
    const QDir folder(m_server->folder());
    const struct {
        const char* name;
        FlvFixtureOptions options;
    } fixtures[] = {
        {"clip.flv", {FlvCodecs::H264Aac, 3, {320, 240}}},
        {"download.flv", {FlvCodecs::H264Aac, 3, {320, 240}, "mp4"}},
        {"clip.f4v", {FlvCodecs::H264Aac, 3, {320, 240}, "f4v"}},
    };
    for (const auto& fixture : fixtures) {
        QString error;
        QVERIFY2(!MakeFlvFixture(folder.filePath(fixture.name), fixture.options, &error).isEmpty(), qPrintable(error));
    }
    QFile edl(folder.filePath("edl.flv"));
    QVERIFY(edl.open(QIODevice::WriteOnly));
    edl.write("# mpv EDL v0\n" + folder.filePath("clip.flv").toUtf8() + "\n");
    QFile playlist(folder.filePath("list.flv"));
    QVERIFY(playlist.open(QIODevice::WriteOnly));
    playlist.write("#EXTM3U\n" + m_server->httpUrl("clip.flv").toUtf8() + "\n");
}

std::unique_ptr<MovieWidget> TestMovieServers::show(const QString& source)
{
    auto movie = std::make_unique<MovieWidget>(std::make_unique<MoviePlayer>(source, true));
    movie->resize(500, 395);
    movie->show();
    return movie;
}

void TestMovieServers::playsFromNginx_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("FLV") << "clip.flv";
    QTest::newRow("MP4 downloaded as .flv") << "download.flv";
    QTest::newRow("F4V") << "clip.f4v";
}

void TestMovieServers::playsFromNginx()
{
    QFETCH(QString, name);
    auto movie = show(m_server->httpUrl(name));
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
    QVERIFY(movie->duration() > 2.5 && movie->duration() < 3.5);
    QVERIFY(movie->message().isEmpty());
}

void TestMovieServers::refusedContentFromNginx_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("EDL named .flv") << "edl.flv";
    QTest::newRow("playlist named .flv") << "list.flv";
}

void TestMovieServers::refusedContentFromNginx()
{
    QFETCH(QString, name);
    auto movie = show(m_server->httpUrl(name));
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    // What it points to would have shown by now: a movie from the same server has.
    QVERIFY(WaitForPlayingTwin(m_server->httpUrl("clip.flv"), 0.2, Timeout));
    QCOMPARE(movie->framesRendered(), 0);
}

void TestMovieServers::liveStreamWithoutPublisherIsGivenUp()
{
    QElapsedTimer timer;
    timer.start();
    auto movie = show(m_server->rtmpUrl("nobody"));
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), 20000);
    // Given up on at its time, not at the first silence.
    QVERIFY2(timer.elapsed() > 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(movie->framesRendered(), 0);
    QCOMPARE(movie->position(), 0.0);
}

void TestMovieServers::seekWithoutIndexOverSlowServer()
{
    // 500 kB/s: reading the 8 MB up to the target would take 12 s or more.
    NginxServer slow(NginxServer::Options{500, false});
    QVERIFY2(slow.error().isEmpty(), qPrintable(slow.error()));
    QString error;
    // ffmpeg writes no keyframe index unless asked, as live recorders do.
    QVERIFY2(!MakeFlvFixture(QDir(slow.folder()).filePath("noindex.flv"), {FlvCodecs::H264Aac, 60, {640, 360}, "flv", true, 1000}, &error)
                  .isEmpty(),
             qPrintable(error));
    auto movie = show(slow.httpUrl("noindex.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->duration() > 59, Timeout);

    const struct {
        double target;
        bool paused;
    } seeks[] = {{48, false}, {50, false}, {5, false}, {30, true}};
    for (const auto& [target, paused] : seeks) {
        if (movie->isPaused() != paused)
            movie->togglePause();
        QTRY_COMPARE(movie->isPaused(), paused);
        const int framesBefore = movie->framesRendered();
        QElapsedTimer timer;
        timer.start();
        movie->seek(target);
        // Lands on a keyframe at or before the target (ffmpeg puts one at least
        // every 10 s) and paints a frame from there. libmpv gives the target as
        // the position while it seeks, before any picture from there, so when
        // playing it takes a frame painted once the position is there.
        int framesThere = paused ? framesBefore : -1;
        const auto there = [&] { return movie->position() >= target - 10.5 && movie->position() <= target + 0.5; };
        QTRY_VERIFY_WITH_TIMEOUT(
            (framesThere < 0 && there() && (framesThere = movie->framesRendered(), false))
                || (framesThere >= 0 && there() && movie->framesRendered() > framesThere),
            5000);
        QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
        QCOMPARE(movie->isPaused(), paused);
        QVERIFY(movie->duration() > 59 && movie->duration() < 61);
        QVERIFY(movie->message().isEmpty());
    }
    // Played from there on, with the movie's own times.
    movie->togglePause();
    const double landed = movie->position();
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > landed + 1, Timeout);
}

void TestMovieServers::seekInRtmpVideoOnDemand()
{
    // nginx's RTMP module sends a file at the pace it plays, from where it was
    // asked to: a seek lands soon only when the server is asked to seek
    // (NetStream.seek), which it finds in the file's keyframe index.
    QString error;
    QVERIFY2(!MakeFlvFixture(QDir(m_server->folder()).filePath("vod.flv"),
                             {FlvCodecs::H264Aac, 240, {160, 120}, "flv", true, 100, true}, &error)
                  .isEmpty(),
             qPrintable(error));
    auto movie = show(m_server->rtmpVodUrl("vod.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);

    const struct {
        double target;
        bool paused;
    } seeks[] = {{200, false}, {120, false}, {170, true}};
    for (const auto& [target, paused] : seeks) {
        if (movie->isPaused() != paused)
            movie->togglePause();
        QTRY_COMPARE(movie->isPaused(), paused);
        const int framesBefore = movie->framesRendered();
        // The server goes on from the first keyframe after the target (ffmpeg
        // puts one at least every 10 s); played from the start, the target
        // would take minutes to come.
        int framesThere = paused ? framesBefore : -1;
        const auto there = [&] { return movie->position() >= target && movie->position() <= target + 10.5; };
        movie->seek(target);
        QTRY_VERIFY_WITH_TIMEOUT(
            (framesThere < 0 && there() && (framesThere = movie->framesRendered(), false))
                || (framesThere >= 0 && there() && movie->framesRendered() > framesThere),
            Timeout);
        QCOMPARE(movie->isPaused(), paused);
        QVERIFY(movie->message().isEmpty());
    }
    movie->togglePause();
    const double landed = movie->position();
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > landed + 1, Timeout);
}

QTEST_MAIN(TestMovieServers)
#include "tst_movieservers.moc"
