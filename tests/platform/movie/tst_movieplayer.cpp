#include "platform/base/filenamecodec.h"
#include "platform/movie/movieplayer.h"
#include "support/flvfixture.h"
#include "support/playingtwin.h"
#include "support/testhttpserver.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <random>

// The player alone, without a view: what it reads, how it fails and what it
// gives up on.

namespace {

constexpr int Timeout = 10000;

// Answers every GET with the same bytes, whole, whatever range it asks.
TestHttpReply WholeFile(QByteArray body)
{
    return {.bodies = {std::move(body)}, .ranges = TestHttpReply::Ranges::Ignore, .keepAlive = false};
}

// Answers every GET with `prefix` and then zeros for ever, as fast as they are read.
TestHttpReply Endless(QByteArray prefix)
{
    return {.bodies = {std::move(prefix)},
            .ranges = TestHttpReply::Ranges::Ignore,
            .keepAlive = false,
            .endless = TestHttpReply::Repeat(QByteArray(64 * 1024, '\0'))};
}

// Processor time this process has used, in seconds.
double ProcessorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

// An FLV file header announcing audio and video, as a source that is not FLV
// may start.
const QByteArray FlvHeader("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);

// Stalls are given up on after this long in these tests, not the program's 15 s.
constexpr std::chrono::milliseconds ShortStall = std::chrono::seconds(4);

// A movie played at once, as a player page starts it.
std::unique_ptr<MoviePlayer> play(const QString& source)
{
    auto player = std::make_unique<MoviePlayer>(source, true);
    player->start();
    return player;
}

// A movie played without a window, its stalls given up on after ShortStall.
std::unique_ptr<MoviePlayer> PlayShortStalled(const QString& source, bool autoStart = true)
{
    auto player = std::make_unique<MoviePlayer>(source, autoStart);
    player->setStallTimeout(ShortStall);
    player->start();
    return player;
}

// An FLV's tags again and again, their times running on, as a live stream
// that never ends: the header and the first round, then one round a chunk.
struct LiveStream {
    QByteArray header;
    std::function<QByteArray(qint64)> rounds;
    // Bytes a second of the stream.
    double rate = 0;
};

LiveStream LiveStreamOf(const QByteArray& flv)
{
    QList<QByteArray> tags;
    quint32 last = 0;
    for (qsizetype at = 13; at + 11 <= flv.size();) {
        const qsizetype size = (qsizetype(uchar(flv[at + 1])) << 16) | (uchar(flv[at + 2]) << 8) | uchar(flv[at + 3]);
        const QByteArray tag = flv.mid(at, 11 + size + 4);
        // onMetaData gives a length, which a live stream has not.
        if ((tag[0] & 0x1f) != 18)
            tags.append(tag);
        last = qMax(last, quint32((uchar(tag[7]) << 24) | (uchar(tag[4]) << 16) | (uchar(tag[5]) << 8) | uchar(tag[6])));
        at += tag.size();
    }
    const quint32 roundMs = last + 40;
    qint64 roundBytes = 0;
    for (const QByteArray& tag : tags)
        roundBytes += tag.size();
    const auto round = [tags, roundMs](qint64 number) {
        QByteArray bytes;
        for (QByteArray tag : tags) {
            const quint32 time = ((uchar(tag[7]) << 24) | (uchar(tag[4]) << 16) | (uchar(tag[5]) << 8) | uchar(tag[6]))
                + quint32(number) * roundMs;
            tag[4] = char(time >> 16);
            tag[5] = char(time >> 8);
            tag[6] = char(time);
            tag[7] = char(time >> 24);
            bytes += tag;
        }
        return bytes;
    };
    return {flv.left(13), round, roundBytes * 1000.0 / roundMs};
}

} // namespace

class TestMoviePlayer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void unplayableShowsMessage_data();
    void unplayableShowsMessage();
    void endlessSourceStopsReading_data();
    void endlessSourceStopsReading();
    void refusedSchemeNeverReachesLibmpv_data();
    void refusedSchemeNeverReachesLibmpv();
    void folderShowsMessage();
    void closedPortShowsMessage();
    void sourceBringingNothingIsGivenUp();
    void sourceBringingNothingPlayableIsGivenUp_data();
    void sourceBringingNothingPlayableIsGivenUp();
    void movieHeldStillIsNotGivenUp_data();
    void movieHeldStillIsNotGivenUp();
    void liveStreamIsReadAsItPlays();
    void playsOverHttp_data();
    void playsOverHttp();
    void playsPathWithSpecialCharacters_data();
    void playsPathWithSpecialCharacters();
    void destroyingWhileNetworkHangsIsPrompt_data();
    void destroyingWhileNetworkHangsIsPrompt();

private:
    QString fixture(const QString& name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
};

void TestMoviePlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    const struct {
        const char* name;
        FlvFixtureOptions options;
    } fixtures[] = {
        {"h264-aac.flv", {FlvCodecs::H264Aac, 3, {320, 240}}},
        {"short.flv", {FlvCodecs::SorensonMp3, 0.5, {160, 120}}},
        {"mp4-inside.flv", {FlvCodecs::H264Aac, 3, {320, 240}, "mp4"}},
        {"clip.f4v", {FlvCodecs::H264Aac, 3, {320, 240}, "f4v"}},
        // No keyframe index, a keyframe every 10 s at most, as live recorders write.
        {"long.flv", {FlvCodecs::H264Aac, 24, {320, 240}, "flv", true, 400}},
    };
    for (const auto& fixture : fixtures) {
        QString error;
        QVERIFY2(!MakeFlvFixture(m_dir.filePath(fixture.name), fixture.options, &error).isEmpty(), qPrintable(error));
    }
}

void TestMoviePlayer::unplayableShowsMessage_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("bytes");

    QFile flv(fixture("h264-aac.flv"));
    QVERIFY(flv.open(QIODevice::ReadOnly));
    const QByteArray whole = flv.readAll();
    QByteArray noise(64 * 1024, '\0');
    std::mt19937 random(7);
    for (char& byte : noise)
        byte = char(random());

    QTest::newRow("header only") << "header.flv" << whole.left(13);
    QTest::newRow("cut inside the first tags") << "cut.flv" << whole.left(400);
    QTest::newRow("zero bytes") << "empty.flv" << QByteArray();
    QTest::newRow("random bytes") << "noise.flv" << noise;
    QTest::newRow("missing file") << "missing.flv" << QByteArray("(none)");
    QTest::newRow("playlist named .flv") << "list.flv" << "#EXTM3U\n" + fixture("short.flv").toUtf8() + "\n";
    QTest::newRow("edl named .flv") << "edl.flv" << "# mpv EDL v0\n" + fixture("short.flv").toUtf8() + "\n";
    QTest::newRow("ffconcat named .flv") << "concat.flv" << QByteArray("ffconcat version 1.0\nfile short.flv\n");
    QTest::newRow("ISO media box alone") << "box.flv" << QByteArray("\x00\x00\x00\x14" "ftypisom\x00\x00\x02\x00isom", 20);
    QTest::newRow("playlist behind an ISO media box")
        << "boxlist.flv" << QByteArray("\x00\x00\x00\x08" "ftyp", 8) + "#EXTM3U\n" + fixture("short.flv").toUtf8() + "\n";
}

void TestMoviePlayer::unplayableShowsMessage()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, bytes);
    const QString path = fixture(name);
    if (bytes != "(none)") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    auto movie = play(path);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    QCOMPARE(movie->message(), QStringLiteral("This movie cannot be played."));
    QCOMPARE(movie->framesRendered(), 0);
    QVERIFY(movie->isPaused());
}

void TestMoviePlayer::endlessSourceStopsReading_data()
{
    QTest::addColumn<QString>("source");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("seconds");
    QTest::newRow("zeros over HTTP") << "(http)" << QByteArray() << 10;
    QTest::newRow("an HTML page, then zeros, over HTTP") << "(http)" << QByteArray("<html><body>") << 10;
    // Taken for FLV by its header: given up on only after a while.
    QTest::newRow("FLV header, then 50 GB of zeros") << "(sparse)" << FlvHeader << 40;
}

void TestMoviePlayer::endlessSourceStopsReading()
{
    QFETCH(QString, source);
    QFETCH(QByteArray, bytes);
    QFETCH(int, seconds);
    std::unique_ptr<TestHttpServer> server;
    if (source == "(http)") {
        server = std::make_unique<TestHttpServer>(Endless(bytes));
        source = server->url("endless.flv");
    } else {
        QFile file(fixture("endless.flv"));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
        QVERIFY(file.resize(50LL << 30));
        source = file.fileName();
    }
    auto movie = play(source);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), seconds * 1000);
    QCOMPARE(movie->framesRendered(), 0);
    // Reading has stopped: a second comes in which the process is next to idle
    // and the server sends next to nothing. Read on, no second would be.
    QElapsedTimer second;
    double before = 0;
    qint64 sent = 0;
    const auto startSecond = [&] {
        second.start();
        before = ProcessorSeconds();
        sent = server ? server->bodyBytesSent() : 0;
    };
    double busiest = 0;
    startSecond();
    const bool quiet = QTest::qWaitFor(
        [&] {
            if (second.elapsed() < 1000)
                return false;
            const double used = ProcessorSeconds() - before;
            busiest = std::max(busiest, used);
            if (used < 0.3 && (!server || server->bodyBytesSent() - sent < 1024 * 1024))
                return true;
            startSecond();
            return false;
        },
        Timeout * 2);
    QVERIFY2(quiet, qPrintable(QStringLiteral("%1 s of processor in the busiest second").arg(busiest)));
    QFile::remove(fixture("endless.flv"));
}

void TestMoviePlayer::refusedSchemeNeverReachesLibmpv_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("lavfi") << "lavfi://testsrc";
    QTest::newRow("av") << "av://lavfi:testsrc";
    QTest::newRow("edl") << "edl://" + fixture("h264-aac.flv");
    QTest::newRow("fd") << "fd://0";
    QTest::newRow("memory") << "memory://FLV";
    QTest::newRow("empty") << "";
}

void TestMoviePlayer::refusedSchemeNeverReachesLibmpv()
{
    QFETCH(QString, source);
    auto movie = play(source);
    // Refused before anything is loaded, so the message is there at once.
    QVERIFY(!movie->message().isEmpty());
    QVERIFY(WaitForPlayingTwin(fixture("h264-aac.flv"), 0.2, Timeout));
    QCOMPARE(movie->framesRendered(), 0);
    QCOMPARE(movie->position(), 0.0);
}

void TestMoviePlayer::folderShowsMessage()
{
    // A folder of movies must not turn into a playlist of them.
    QTemporaryDir folder;
    QVERIFY(QFile::copy(fixture("short.flv"), folder.filePath("a.flv")));
    QVERIFY(QFile::copy(fixture("short.flv"), folder.filePath("b.flv")));
    auto movie = play(folder.path());
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    QVERIFY(WaitForPlayingTwin(fixture("h264-aac.flv"), 0.2, Timeout));
    QCOMPARE(movie->framesRendered(), 0);
}

void TestMoviePlayer::closedPortShowsMessage()
{
    TestHttpServer server;
    QVERIFY(server.isListening());
    const QString url = server.url("clip.flv");
    server.close();
    auto movie = play(url);
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), Timeout);
    QCOMPARE(movie->framesRendered(), 0);
}

void TestMoviePlayer::sourceBringingNothingIsGivenUp()
{
    // Answers with an FLV header, then keeps the connection open and silent, as a
    // live stream nobody publishes to does.
    TestHttpServer server({.bodies = {FlvHeader},
                           .ranges = TestHttpReply::Ranges::Ignore,
                           .contentLength = false,
                           .hangAfter = FlvHeader.size()});
    QVERIFY(server.isListening());
    QElapsedTimer timer;
    timer.start();
    auto movie = play(server.url("live.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(!movie->message().isEmpty(), 20000);
    QVERIFY2(timer.elapsed() > 10000, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(movie->framesRendered(), 0);
}

void TestMoviePlayer::sourceBringingNothingPlayableIsGivenUp_data()
{
    QTest::addColumn<QString>("source");
    QTest::newRow("a byte a second from a third in") << "drip";
    QTest::newRow("a byte a second on the reload after a seek") << "drip after seek";
    QTest::newRow("zeros without end after the movie") << "zeros";
}

void TestMoviePlayer::sourceBringingNothingPlayableIsGivenUp()
{
    QFETCH(QString, source);
    QFile flv(fixture("long.flv"));
    QVERIFY(flv.open(QIODevice::ReadOnly));
    const QByteArray movie = flv.readAll();
    const auto fromKeyframe = [](const TestHttpRequest& request) {
        return request.range.startsWith("bytes=") && !request.range.startsWith("bytes=0-") && request.range.endsWith('-');
    };
    std::unique_ptr<TestHttpServer> server;
    if (source == QLatin1String("drip")) {
        // The first answer drops a third in; the read taken up again from there drips.
        server = std::make_unique<TestHttpServer>(TestHttpReply{.bodies = {movie}, .closeAt = movie.size() / 3});
        connect(server.get(), &TestHttpServer::requestReceived, server.get(),
                [&server] { server->reply().dripBytes = server->requests().size() > 1; });
    } else if (source == QLatin1String("drip after seek")) {
        // The first answer stops a fifth in, so a seek near the end is played
        // from a keyframe, and that file drips.
        const qint64 fifth = movie.size() / 5;
        server = std::make_unique<TestHttpServer>(TestHttpReply{
            .bodies = {movie}, .hangAfterFor = [fifth](const TestHttpRequest& request) {
                return request.range == "bytes=0-" ? fifth : -1;
            }});
        connect(server.get(), &TestHttpServer::requestReceived, server.get(),
                [&] { server->reply().dripBytes = fromKeyframe(server->requests().last()); });
    } else {
        QFile whole(fixture("h264-aac.flv"));
        QVERIFY(whole.open(QIODevice::ReadOnly));
        server = std::make_unique<TestHttpServer>(Endless(whole.readAll()));
    }
    auto player = PlayShortStalled(server->url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(player->framesRendered() > 0, Timeout);
    if (source == QLatin1String("drip after seek")) {
        QTRY_VERIFY_WITH_TIMEOUT(player->duration() > 23, Timeout);
        player->seek(20);
        QTRY_VERIFY_WITH_TIMEOUT(std::any_of(server->requests().begin(), server->requests().end(), fromKeyframe), Timeout);
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 1, Timeout);
    }
    // Playing, shown as playing, while nothing comes that it can play.
    QVERIFY(player->isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(!player->message().isEmpty(), ShortStall.count() + Timeout);
    QCOMPARE(player->message(), QStringLiteral("This movie cannot be played."));
    QVERIFY(player->isPaused());
    // Reading stops: a second comes in which next to nothing is sent.
    QElapsedTimer second;
    second.start();
    qint64 sent = server->bodyBytesSent();
    const bool stopped = QTest::qWaitFor(
        [&] {
            if (second.elapsed() < 1000)
                return false;
            if (server->bodyBytesSent() - sent < 64 * 1024)
                return true;
            second.start();
            sent = server->bodyBytesSent();
            return false;
        },
        Timeout);
    QVERIFY(stopped);
}

void TestMoviePlayer::movieHeldStillIsNotGivenUp_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("paused while its source drips") << "paused";
    QTest::newRow("a picture shown longer than the stall time") << "still";
}

void TestMoviePlayer::movieHeldStillIsNotGivenUp()
{
    QFETCH(QString, what);
    std::unique_ptr<TestHttpServer> server;
    std::unique_ptr<MoviePlayer> player;
    if (what == QLatin1String("paused")) {
        QFile flv(fixture("long.flv"));
        QVERIFY(flv.open(QIODevice::ReadOnly));
        const QByteArray movie = flv.readAll();
        server = std::make_unique<TestHttpServer>(TestHttpReply{.bodies = {movie}, .closeAt = movie.size() / 3});
        connect(server.get(), &TestHttpServer::requestReceived, server.get(),
                [&server] { server->reply().dripBytes = server->requests().size() > 1; });
        player = PlayShortStalled(server->url("clip.flv"));
        QTRY_VERIFY_WITH_TIMEOUT(player->position() > 1, Timeout);
        player->setPaused(true);
        QTRY_VERIFY_WITH_TIMEOUT(player->isPaused(), Timeout);
        // Longer than the stall time, paused, its source dripping.
        QVERIFY(WaitForPlayingTwin(fixture("long.flv"), ShortStall.count() / 1000.0 + 2, 2 * Timeout));
        QVERIFY(player->message().isEmpty());
    } else {
        // Video only, a picture every 5 s: nothing moves in between, yet the
        // next picture is there to play.
        QProcess ffmpeg;
        ffmpeg.setProcessChannelMode(QProcess::MergedChannels);
        ffmpeg.start(QStringLiteral("ffmpeg"), {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi",
                                                "-i", "testsrc=size=160x120:rate=1/5:duration=10", "-c:v", "libx264",
                                                "-pix_fmt", "yuv420p", "-f", "flv", fixture("still.flv")});
        QVERIFY(ffmpeg.waitForFinished(60000));
        QVERIFY2(ffmpeg.exitCode() == 0, ffmpeg.readAll().constData());
        player = PlayShortStalled(fixture("still.flv"));
        QTRY_VERIFY_WITH_TIMEOUT(player->framesRendered() > 0, Timeout);
        QTRY_VERIFY_WITH_TIMEOUT(player->isAtEnd() || !player->message().isEmpty(), 20000);
        QVERIFY(player->message().isEmpty());
        QVERIFY2(player->framesRendered() >= 2, qPrintable(QString::number(player->framesRendered())));
    }
}

void TestMoviePlayer::liveStreamIsReadAsItPlays()
{
    QFile flv(fixture("h264-aac.flv"));
    QVERIFY(flv.open(QIODevice::ReadOnly));
    const LiveStream live = LiveStreamOf(flv.readAll());
    TestHttpServer server({.bodies = {live.header}, .ranges = TestHttpReply::Ranges::Ignore, .endless = live.rounds});
    auto movie = play(server.url("live.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    // Read a minute ahead of what plays at most, aside from what waits on the
    // way in the reader's, Qt's and the system's buffers (a few megabytes).
    const auto beyond = [&] { return qint64(server.bodyBytesSent() - (movie->position() + 60) * live.rate); };
    qint64 most = 0;
    QTRY_VERIFY_WITH_TIMEOUT((most = std::max(most, beyond()), movie->position() > 5), Timeout);
    QVERIFY2(most < 32 * 1024 * 1024, qPrintable(QStringLiteral("%1 bytes beyond a minute ahead; %2 bytes a second")
                                                   .arg(most).arg(live.rate)));
    QVERIFY(movie->message().isEmpty());
}

void TestMoviePlayer::playsOverHttp_data()
{
    QTest::addColumn<QString>("scheme");
    QTest::addColumn<QString>("file");
    QTest::newRow("lower case") << "http" << "h264-aac.flv";
    QTest::newRow("capitals") << "HTTP" << "h264-aac.flv";
    QTest::newRow("mixed case") << "Http" << "h264-aac.flv";
    QTest::newRow("MP4 named .flv") << "http" << "mp4-inside.flv";
    QTest::newRow("F4V") << "http" << "clip.f4v";
}

void TestMoviePlayer::playsOverHttp()
{
    QFETCH(QString, scheme);
    QFETCH(QString, file);
    QFile flv(fixture(file));
    QVERIFY(flv.open(QIODevice::ReadOnly));
    TestHttpServer server(WholeFile(flv.readAll()));
    const QString url = server.url("clip.flv");
    auto movie = play(scheme + url.mid(url.indexOf(QLatin1String("://"))));
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QTRY_VERIFY_WITH_TIMEOUT(movie->position() > 0.5, Timeout);
    QVERIFY(movie->message().isEmpty());
}

void TestMoviePlayer::playsPathWithSpecialCharacters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("relative");
    QTest::newRow("ampersand, quote, %41, hash, question, blanks, letters")
        << QString::fromUtf8("a & b's %41 #1? ü ñ 漢字.flv") << false;
    QTest::newRow("relative, like stdin") << "-" << true;
    QTest::newRow("relative, like an option") << "--vo=null.flv" << true;
    QTest::newRow("relative, like a protocol") << "av:lavfi:x.flv" << true;
    QTest::newRow("relative, at sign") << "@clip.flv" << true;
    QTest::newRow("bytes that are not UTF-8, a newline") << DecodeFileName("odd\xff\xfe\nline.flv") << false;
}

void TestMoviePlayer::playsPathWithSpecialCharacters()
{
    QFETCH(QString, name);
    QFETCH(bool, relative);
    // Written by its bytes: Qt's own file names cannot hold every byte.
    const QByteArray bytes = EncodeFileName(fixture(name));
    QFile source(fixture("short.flv"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray content = source.readAll();
    FILE* copy = std::fopen(bytes.constData(), "wb");
    QVERIFY(copy);
    QCOMPARE(std::fwrite(content.constData(), 1, size_t(content.size()), copy), size_t(content.size()));
    std::fclose(copy);
    const QString current = QDir::currentPath();
    if (relative)
        QDir::setCurrent(m_dir.path());
    auto movie = play(relative ? name : fixture(name));
    QDir::setCurrent(current);
    QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    QVERIFY(movie->message().isEmpty());
    QCOMPARE(std::remove(bytes.constData()), 0);
}

void TestMoviePlayer::destroyingWhileNetworkHangsIsPrompt_data()
{
    // How much of the movie's first answer the server sends before it hangs
    // (-1: it never answers); every other answer hangs before its body.
    QTest::addColumn<qint64>("hangAfter");
    QTest::newRow("no answer") << qint64(-1);
    QTest::newRow("the FLV header, then nothing") << qint64(FlvHeader.size());
    QTest::newRow("a third of the movie, then nothing") << qint64(0);
}

void TestMoviePlayer::destroyingWhileNetworkHangsIsPrompt()
{
    QFETCH(qint64, hangAfter);
    QFile flv(fixture("long.flv"));
    QVERIFY(flv.open(QIODevice::ReadOnly));
    const QByteArray bytes = flv.readAll();
    // Eight seconds of the movie: it plays while its read waits.
    if (hangAfter == 0)
        hangAfter = bytes.size() / 3;
    TestHttpServer server({.bodies = {bytes}, .silent = hangAfter < 0, .hangAfterFor = [hangAfter](const TestHttpRequest& request) {
                               return request.range == "bytes=0-" ? hangAfter : 0;
                           }});
    const qint64 sentBeforeHang = std::max<qint64>(0, hangAfter);
    auto movie = play(server.url("clip.flv"));
    QTRY_VERIFY_WITH_TIMEOUT(!server.requests().isEmpty() && server.bodyBytesSent() == sentBeforeHang, Timeout);
    if (hangAfter > FlvHeader.size())
        QTRY_VERIFY_WITH_TIMEOUT(movie->framesRendered() > 0, Timeout);
    // The movie waits on the server, which holds every answer at its hang.
    QVERIFY(movie->message().isEmpty());
    QElapsedTimer timer;
    timer.start();
    movie.reset();
    QVERIFY2(timer.elapsed() < 500, qPrintable(QString::number(timer.elapsed())));
    QCOMPARE(server.bodyBytesSent(), sentBeforeHang);
}

QTEST_MAIN(TestMoviePlayer)
#include "tst_movieplayer.moc"
