// Seeks in FLVs served by Debian's nginx and prints how long the picture takes
// to go on from the target, beside mpv seeking the same file from the same
// server:
// - FLVs without keyframe index (60 s, and an hour) at 500 kB/s with byte
//   ranges, over HTTP and over HTTPS with a certificate authority made here
//   (trusted through SSL_CERT_FILE). Goal: within 1.5 s.
// - A server that stalls after a seek: every read to the end of the file made
//   after the seek gets nothing, bounded range reads are answered. Goal: the
//   movie's message within 20 s, the window answering throughout.
// - RTMP video on demand (nginx's RTMP module playing a 20-minute file), with
//   and without keyframe index in its metadata, and back once played to the
//   end. Goal: within 3 s.
// - Local files: a 2 GB recording without keyframe index (made here with
//   ffmpeg's stream copy, removed after), seeks to 50 % and 95 %, cold (the
//   file's pages dropped from the page cache first) and warm, with Korvalo's
//   CPU time for the seek; and a recording still being written (ffmpeg
//   copying a file at its playing speed), the seek to its newest second.
//   Goal: within 0.2 s, Korvalo's CPU under 0.1 s.
// Needs nginx, libnginx-mod-rtmp, openssl, ffmpeg and mpv (the local part
// ffmpeg and mpv only, and 2.5 GB free in the temporary folder); no display
// needed. Arguments, if any, name the parts to run: http https stall rtmp local.
#include "platform/flv/flvtagscan.h"
#include "platform/movie/moviewidget.h"
#include "benchtools.h"
#include "support/nginxserver.h"
#include "support/stallwatch.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// How long a seek is watched for before it is called one that did not land.
constexpr int LandWaitSeconds = 20;

struct Clip {
    double seconds;
    const char* size;
    const char* videoRate;
};

// ffmpeg writes no keyframe index unless asked, as live recorders do. A keyframe
// every 2 s, as streaming services use.
bool MakeClip(const QString& path, const Clip& clip)
{
    return RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                              "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(clip.size).arg(clip.seconds),
                              "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(clip.seconds),
                              "-c:v", "libx264", "-preset", "veryfast", "-b:v", clip.videoRate, "-g", "50", "-pix_fmt", "yuv420p",
                              "-c:a", "aac", "-b:a", "64k", "-shortest", "-f", "flv", path});
}

// A clip in folder copied on `copies` times, its times running on (ffmpeg's
// concat, a stream copy), which is quicker than encoding them all.
bool CopyOn(const QString& path, const QDir& folder, const QString& clip, int copies)
{
    QFile list(folder.filePath("copies.txt"));
    list.open(QIODevice::WriteOnly);
    for (int i = 0; i < copies; ++i)
        list.write("file '" + clip.toUtf8() + "'\n");
    list.close();
    const bool made = RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0",
                                         "-i", list.fileName(), "-c", "copy", "-f", "flv", path});
    QFile::remove(list.fileName());
    return made;
}

// Minutes made of one minute encoded once and copied on.
bool MakeMinutes(const QString& path, const QDir& folder, int minutes)
{
    const QString minute = folder.filePath("oneminute.flv");
    if (!QFileInfo::exists(minute) && !MakeClip(minute, {60, "320x180", "120k"}))
        return false;
    return CopyOn(path, folder, "oneminute.flv", minutes);
}

// The same file with the keyframe index (times and file positions in its
// metadata) that servers and players look up to seek.
bool AddKeyframeIndex(const QString& from, const QString& to)
{
    return RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-i", from, "-c", "copy",
                              "-flvflags", "add_keyframe_index", "-f", "flv", to});
}

// A TCP relay in front of nginx, on a thread of its own so that it answers
// whatever the user-interface thread does. Once stalled, a connection whose
// last request reads to the end of the file (no range, or "bytes=a-") gets
// nothing more, its connection held open; bounded range reads ("bytes=a-b",
// the header read and keyframe searches) go on being answered.
class StallingRelay : public QObject {
public:
    explicit StallingRelay(quint16 upstream)
        : m_upstream(upstream)
    {
        moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(this, [this] {
            m_server = new QTcpServer(this);
            connect(m_server, &QTcpServer::newConnection, this, &StallingRelay::accept);
            m_server->listen(QHostAddress::LocalHost);
            m_port = m_server->serverPort();
        }, Qt::BlockingQueuedConnection);
    }
    ~StallingRelay() override
    {
        QMetaObject::invokeMethod(this, [this] {
            qDeleteAll(children());
            qDeleteAll(m_pairs);
        }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name); }
    void stall() { m_stalled = true; }
    int heldReads() const { return m_held; }

private:
    struct Pair {
        QTcpSocket* client;
        QTcpSocket* server;
        bool toEnd = true;
        bool held = false;
    };

    void accept()
    {
        while (QTcpSocket* client = m_server->nextPendingConnection()) {
            auto* pair = new Pair{client, new QTcpSocket(this)};
            m_pairs.append(pair);
            client->setParent(this);
            connect(client, &QTcpSocket::readyRead, this, [this, pair] { fromClient(pair); });
            connect(pair->server, &QTcpSocket::readyRead, this, [this, pair] { fromServer(pair); });
            connect(pair->server, &QTcpSocket::disconnected, this, [pair] {
                if (!pair->held)
                    pair->client->disconnectFromHost();
            });
            connect(client, &QTcpSocket::disconnected, pair->server, &QTcpSocket::disconnectFromHost);
            pair->server->connectToHost(QHostAddress::LocalHost, m_upstream);
        }
    }

    void hold(Pair* pair)
    {
        if (!pair->held)
            ++m_held;
        pair->held = true;
    }

    void fromClient(Pair* pair)
    {
        const QByteArray bytes = pair->client->readAll();
        if (pair->held)
            return;
        static const QRegularExpression requestLine("^(GET|HEAD) ", QRegularExpression::MultilineOption);
        static const QRegularExpression boundedRange("^Range: *bytes=\\d+-\\d+\\r?$",
                                                     QRegularExpression::MultilineOption | QRegularExpression::CaseInsensitiveOption);
        if (requestLine.match(bytes).hasMatch())
            pair->toEnd = !boundedRange.match(bytes).hasMatch();
        if (m_stalled && pair->toEnd) {
            hold(pair);
            return;
        }
        pair->server->write(bytes);
    }

    void fromServer(Pair* pair)
    {
        const QByteArray bytes = pair->server->readAll();
        if (m_stalled && pair->toEnd)
            hold(pair);
        if (!pair->held)
            pair->client->write(bytes);
    }

    QThread m_thread;
    QTcpServer* m_server = nullptr;
    QList<Pair*> m_pairs;
    quint16 m_upstream;
    quint16 m_port = 0;
    std::atomic_bool m_stalled = false;
    std::atomic_int m_held = 0;
};

void ShowMovie(MovieWidget& movie)
{
    movie.resize(500, 395);
    movie.show();
}

// Seeks to target and waits for a frame painted once the position is at the
// target: libmpv gives the target as the position while it seeks, before any
// picture from there. Servers that seek themselves go on from a keyframe
// after it. Seconds from the seek to that frame, or -1.
double SeekAndLand(MovieWidget& movie, double target)
{
    QElapsedTimer timer;
    timer.start();
    movie.seek(target);
    const auto there = [&] { return movie.position() >= target - 3 && movie.position() <= target + 15; };
    int framesAtTarget = -1;
    const bool landed = QTest::qWaitFor(
        [&] {
            if (framesAtTarget < 0 && there())
                framesAtTarget = movie.framesRendered();
            return framesAtTarget >= 0 && there() && movie.framesRendered() > framesAtTarget;
        },
        LandWaitSeconds * 1000);
    return landed ? timer.elapsed() / 1000.0 : -1;
}

// Seconds from the seek to a new picture at the target, or -1. With endFrom
// set, the movie is first played to its end from there, then seeked.
double SeekInKorvalo(const QString& url, double target, double endFrom = -1)
{
    MovieWidget movie(std::make_unique<MoviePlayer>(url, true));
    ShowMovie(movie);
    if (!QTest::qWaitFor([&] { return movie.framesRendered() > 0; }, 15000))
        return -1;
    QTest::qWait(1000);
    if (endFrom >= 0) {
        movie.seek(endFrom);
        if (!QTest::qWaitFor([&] { return movie.duration() > 0 && movie.position() >= movie.duration() - 0.5; },
                             (movie.duration() - endFrom + 15) * 1000)) {
            std::printf("  Korvalo  did not play to the end\n");
            return -1;
        }
        QTest::qWait(1000);
    }
    return SeekAndLand(movie, target);
}

struct MpvSeek {
    double landed = -1; // seconds from the seek, or -1
    double cacheEnd = -1; // the demuxer's furthest time when it gave up, or -1
};

// waitSeconds: how long the seek is watched for.
MpvSeek SeekInMpv(const QString& url, const QDir& folder, double target, const QStringList& options = {}, double endFrom = -1,
                  int waitSeconds = LandWaitSeconds)
{
    const QString script = folder.filePath("seek.lua");
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"(
local t0
local function seek()
  if t0 then return end
  t0 = mp.get_time(); mp.commandv("seek", "%1", "absolute")
  mp.add_timeout(%3, function()
    print("CACHEEND " .. (mp.get_property("demuxer-cache-time") or "-1")); mp.command("quit")
  end)
end
mp.register_event("file-loaded", function()
  mp.add_timeout(1.0, function()
    if %4 >= 0 then mp.commandv("seek", "%4", "absolute") else seek() end
  end)
end)
mp.observe_property("eof-reached", "bool", function(_, v)
  if v and %4 >= 0 then mp.add_timeout(1.0, seek) end
end)
mp.observe_property("time-pos", "number", function(_, v)
  if t0 and v and v >= %2 and v <= %5 and not mp.get_property_bool("seeking") then
    print(string.format("LANDED %.3f", mp.get_time() - t0)); mp.command("quit")
  end
end)
mp.add_timeout(%6, function() mp.command("quit") end)
)").arg(target).arg(target - 3).arg(waitSeconds + 5).arg(endFrom).arg(target + 15).arg(waitSeconds + 60).toUtf8());
    file.close();
    QProcess mpv;
    // Kept open at the end, as Korvalo's movie is.
    mpv.start("mpv", QStringList{"--no-config", "--vo=null", "--ao=null", "--keep-open=yes", "--msg-level=all=no,seek=info",
                                 "--script=" + script}
                         + options + QStringList{url});
    mpv.waitForFinished((waitSeconds + 70) * 1000);
    const QString printed = QString::fromLocal8Bit(mpv.readAll());
    MpvSeek seek;
    if (const auto match = QRegularExpression("LANDED ([0-9.]+)").match(printed); match.hasMatch())
        seek.landed = match.captured(1).toDouble();
    if (const auto match = QRegularExpression("CACHEEND ([0-9.-]+)").match(printed); match.hasMatch())
        seek.cacheEnd = match.captured(1).toDouble();
    return seek;
}

void Print(const char* who, double seconds, int waitSeconds = LandWaitSeconds)
{
    if (seconds < 0)
        std::printf("  %-8s did not land within %d s\n", who, waitSeconds);
    else
        std::printf("  %-8s %6.2f s\n", who, seconds);
    std::fflush(stdout);
}

struct SeekCase {
    const char* file;
    const char* title;
    double target;
};

void SeekOverHttp(const char* heading, const QStringList& mpvOptions, const QDir& folder,
                  const std::function<QString(const QString&)>& url)
{
    std::printf("%s\n", heading);
    const SeekCase cases[] = {{"noindex.flv", "60 s file, to 48 s", 48}, {"hour.flv", "1-hour file, to 48:00", 2880}};
    for (const auto& [file, title, target] : cases) {
        std::printf(" %s (%.1f MB)\n", title, QFileInfo(folder.filePath(file)).size() / 1e6);
        Print("Korvalo", SeekInKorvalo(url(file), target));
        Print("mpv", SeekInMpv(url(file), folder, target, mpvOptions).landed);
    }
}

void StallAfterSeek(const NginxServer& server)
{
    std::printf("A server that stalls after a seek, 60 s file at 500 kB/s, to 48 s "
                "(goal: message within 20 s, the window answering throughout)\n");
    StallingRelay relay(QUrl(server.httpUrl("x")).port());
    MovieWidget movie(std::make_unique<MoviePlayer>(relay.url("noindex.flv"), true));
    ShowMovie(movie);
    if (!QTest::qWaitFor([&] { return movie.framesRendered() > 0; }, 15000)) {
        std::printf("  Korvalo did not start\n");
        return;
    }
    QTest::qWait(1000);
    relay.stall();
    StallWatch stalls;
    const int framesBefore = movie.framesRendered();
    QElapsedTimer timer;
    timer.start();
    movie.seek(48);
    constexpr int WatchSeconds = 30;
    const bool told = QTest::qWaitFor([&] { return !movie.message().isEmpty(); }, WatchSeconds * 1000);
    if (told)
        std::printf("  Korvalo  message after %.2f s", timer.elapsed() / 1000.0);
    else
        std::printf("  Korvalo  no message within %d s (%d frames painted after the seek)", WatchSeconds,
                    movie.framesRendered() - framesBefore);
    std::printf("; longest stall of the window %lld ms; %d reads held\n", static_cast<long long>(stalls.longest()),
                relay.heldReads());
    std::fflush(stdout);
}

void SeekOverRtmp(const NginxServer& server, const QDir& folder)
{
    std::printf("RTMP video on demand, nginx's RTMP module, 20-minute file, to 16:00 (goal: 3 s)\n");
    const SeekCase cases[] = {{"vodindex.flv", "with keyframe index", 960}, {"vodnoindex.flv", "without keyframe index", 960}};
    for (const auto& [file, title, target] : cases) {
        std::printf(" %s (%.1f MB)\n", title, QFileInfo(folder.filePath(file)).size() / 1e6);
        const double korvalo = SeekInKorvalo(server.rtmpVodUrl(file), target);
        Print("Korvalo", korvalo);
        const MpvSeek mpv = SeekInMpv(server.rtmpVodUrl(file), folder, target);
        Print("mpv", mpv.landed);
        if (mpv.landed < 0 && mpv.cacheEnd >= 0)
            std::printf("  why: asked to seek (NetStream.seek), the server played the file again from its start in real time:\n"
                        "       %d s after the seek mpv had read up to %.1f s of the file, not 16:00. nginx's RTMP module\n"
                        "       finds the target only in a keyframe index (keyframes.times and filepositions in the\n"
                        "       metadata); without one it rewinds to the first tag.\n",
                        LandWaitSeconds + 4, mpv.cacheEnd);
        std::fflush(stdout);
    }
    std::printf(" with keyframe index, played to its end from 19:55, then to 10:00\n");
    Print("Korvalo", SeekInKorvalo(server.rtmpVodUrl("vodindex.flv"), 600, 1195));
    const MpvSeek mpv = SeekInMpv(server.rtmpVodUrl("vodindex.flv"), folder, 600, {}, 1195);
    Print("mpv", mpv.landed);
    if (mpv.landed < 0)
        std::printf("  why: at the end nginx sends NetStream.Play.Stop; it still answers a later NetStream.seek and sends\n"
                    "       from there, but the player has taken the end of the stream as final (FFmpeg's avio_seek_time,\n"
                    "       the RTMP seek, clears no end-of-file mark, unlike avio_seek).\n");
    std::fflush(stdout);
}

// mpv may read most of a cold 2 GB file to seek: watched for longer.
constexpr int LocalMpvWaitSeconds = 120;
constexpr qint64 RecordingBytes = 2000LL * 1000 * 1000;
constexpr int LocalRuns = 3;

double CpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The share of the file's pages in the page cache.
double CachedShare(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    const off_t size = fd >= 0 ? ::lseek(fd, 0, SEEK_END) : 0;
    void* map = size > 0 ? ::mmap(nullptr, size_t(size), PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    double share = -1;
    if (map != MAP_FAILED) {
        const long page = ::sysconf(_SC_PAGESIZE);
        std::vector<unsigned char> resident(size_t((size + page - 1) / page));
        if (::mincore(map, size_t(size), resident.data()) == 0)
            share = double(std::count_if(resident.begin(), resident.end(), [](unsigned char in) { return in & 1; }))
                    / double(resident.size());
        ::munmap(map, size_t(size));
    }
    if (fd >= 0)
        ::close(fd);
    return share;
}

// Drops the file's pages from the page cache, as after a restart: only the
// file's, so nothing else on the machine is slowed. Written pages are put on
// disk first, as only those can be dropped.
void DropFromPageCache(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
    ::close(fd);
}

void ReadThrough(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QByteArray buffer(8 << 20, Qt::Uninitialized);
    while (file.read(buffer.data(), buffer.size()) > 0) {
    }
}

// The time of the file's last whole tag, from its tail (ffmpeg's files start at 0).
double FlvLength(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const qint64 from = std::max<qint64>(0, file.size() - (4 << 20));
    file.seek(from);
    const std::vector<FlvTag> tags = ScanFlvTags(file.read(4 << 20), from);
    return tags.empty() ? -1 : tags.back().timeMs / 1000.0;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? -1 : values[values.size() / 2];
}

struct LocalSeek {
    double seconds = -1;
    double cpu = -1;
};

// The movie opened, playing for a second, then sought to `share` of its
// length: seconds to the picture there, and the CPU time the process spent
// meanwhile (libmpv's threads included, and what playing costs).
LocalSeek SeekLocalInKorvalo(const QString& path, double share, double target = -1)
{
    MovieWidget movie(std::make_unique<MoviePlayer>(path, true));
    ShowMovie(movie);
    if (!QTest::qWaitFor([&] { return movie.framesRendered() > 0 && movie.duration() > 0; }, 15000))
        return {};
    QTest::qWait(1000);
    const double cpu = CpuSeconds();
    const double seconds = SeekAndLand(movie, target >= 0 ? target : share * movie.duration());
    return {seconds, CpuSeconds() - cpu};
}

void PrintLocal(const std::vector<LocalSeek>& seeks)
{
    std::vector<double> seconds;
    std::vector<double> cpu;
    for (const LocalSeek& seek : seeks) {
        if (seek.seconds < 0) {
            Print("Korvalo", -1);
            return;
        }
        seconds.push_back(seek.seconds);
        cpu.push_back(seek.cpu);
    }
    std::printf("  %-8s %6.2f s, CPU %.3f s (median of %zu; slowest %.2f s)\n", "Korvalo", Median(seconds), Median(cpu),
                seconds.size(), *std::max_element(seconds.begin(), seconds.end()));
    std::fflush(stdout);
}

void SeekInLocalRecording(const QDir& folder)
{
    std::printf("Local FLV without keyframe index, a 2 GB recording made with ffmpeg's stream copy (640 x 360 at 1.5 Mbit/s) "
                "(goal: 0.2 s, Korvalo's CPU under 0.1 s)\n");
    std::fflush(stdout);
    if (QStorageInfo(folder.path()).bytesAvailable() < RecordingBytes + (500LL << 20)) {
        std::printf("  left out: less than 2.5 GB free in %s\n", qPrintable(folder.path()));
        return;
    }
    const QString minute = folder.filePath("recordedminute.flv");
    const QString recording = folder.filePath("recording.flv");
    QElapsedTimer making;
    making.start();
    if (!MakeClip(minute, {60, "640x360", "1500k"})) {
        std::fprintf(stderr, "could not make the recording\n");
        return;
    }
    const int minutes = int(std::ceil(double(RecordingBytes) / double(QFileInfo(minute).size())));
    if (!CopyOn(recording, folder, "recordedminute.flv", minutes)) {
        std::fprintf(stderr, "could not make the recording\n");
        QFile::remove(recording);
        return;
    }
    const double length = FlvLength(recording);
    std::printf(" %.2f GB, %d minutes, made in %.0f s\n", QFileInfo(recording).size() / 1e9, minutes, making.elapsed() / 1000.0);
    for (const bool cold : {true, false}) {
        if (!cold)
            ReadThrough(recording);
        for (const double share : {0.5, 0.95}) {
            std::printf(" to %.0f %% (%.0f s), %s\n", share * 100, share * length,
                        cold ? "cold: the file dropped from the page cache before each run" : "warm: the file in the page cache");
            std::vector<LocalSeek> seeks;
            for (int run = 0; run < LocalRuns; ++run) {
                if (cold)
                    DropFromPageCache(recording);
                if (run == 0)
                    std::printf("  (%.1f %% of the file in the page cache at the start)\n", CachedShare(recording) * 100);
                seeks.push_back(SeekLocalInKorvalo(recording, share));
            }
            PrintLocal(seeks);
            if (cold)
                DropFromPageCache(recording);
            Print("mpv", SeekInMpv(recording, folder, share * length, {}, -1, LocalMpvWaitSeconds).landed, LocalMpvWaitSeconds);
        }
    }
    QFile::remove(recording);

    std::printf("A recording still being written: ffmpeg copying 5 minutes of the same at their playing speed, "
                "seek to its newest second after 20 s (goal: 0.2 s)\n");
    const QString source = folder.filePath("live.flv");
    const QString growing = folder.filePath("growing.flv");
    if (!CopyOn(source, folder, "recordedminute.flv", 5)) {
        std::fprintf(stderr, "could not make the recording\n");
        return;
    }
    QFile::remove(minute);
    QProcess writer;
    writer.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-re", "-i", source, "-c", "copy",
                            "-f", "flv", growing});
    QTest::qWait(20000);
    std::vector<LocalSeek> seeks;
    for (int run = 0; run < LocalRuns; ++run)
        seeks.push_back(SeekLocalInKorvalo(growing, 1, -1));
    PrintLocal(seeks);
    // Sought a second after the file is opened: the newest second by then.
    Print("mpv", SeekInMpv(growing, folder, FlvLength(growing), {}, -1, 30).landed, 30);
    writer.kill();
    writer.waitForFinished();
    QFile::remove(source);
    QFile::remove(growing);
}

// The parts served by nginx.
int SeekFromServers(const std::function<bool(const char*)>& runs)
{
    QTemporaryDir certificates;
    if (!certificates.isValid() || !MakeCertificates(certificates.path(), "Korvalo Bench CA")) {
        std::fprintf(stderr, "could not make the test certificates\n");
        return 1;
    }
    // Read by the movie's core when it is made.
    qputenv("SSL_CERT_FILE", certificates.filePath("ca.pem").toLocal8Bit());
    NginxServer server(NginxServer::Options{500, true, certificates.filePath("server.pem"), certificates.filePath("server.key")});
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QDir folder(server.folder());
    if (!MakeClip(folder.filePath("noindex.flv"), {60, "640x360", "800k"}) || !MakeMinutes(folder.filePath("hour.flv"), folder, 60)
        || !MakeMinutes(folder.filePath("vodnoindex.flv"), folder, 20)
        || !AddKeyframeIndex(folder.filePath("vodnoindex.flv"), folder.filePath("vodindex.flv"))) {
        std::fprintf(stderr, "could not make the movies\n");
        return 1;
    }
    QFile::remove(folder.filePath("oneminute.flv"));

    if (runs("http"))
        SeekOverHttp("Seek to 80 % of an FLV without keyframe index, HTTP at 500 kB/s (goal: 1.5 s)", {}, folder,
                 [&](const QString& file) { return server.httpUrl(file); });
    if (runs("https"))
        SeekOverHttp("Seek to 80 % of an FLV without keyframe index, HTTPS with a test CA at 500 kB/s (goal: 1.5 s)",
                 {"--tls-verify=yes", "--tls-ca-file=" + certificates.filePath("ca.pem")}, folder,
                 [&](const QString& file) { return server.httpsUrl(file); });
    if (runs("stall"))
        StallAfterSeek(server);
    if (runs("rtmp"))
        SeekOverRtmp(server, folder);
    qunsetenv("SSL_CERT_FILE");
    return 0;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList parts = app.arguments().mid(1);
    const auto runs = [&](const char* part) { return parts.isEmpty() || parts.contains(QLatin1String(part)); };
    if (runs("http") || runs("https") || runs("stall") || runs("rtmp")) {
        if (const int failed = SeekFromServers(runs))
            return failed;
    }
    if (runs("local")) {
        QTemporaryDir folder;
        if (!folder.isValid()) {
            std::fprintf(stderr, "could not make a temporary folder\n");
            return 1;
        }
        SeekInLocalRecording(QDir(folder.path()));
    }
    return 0;
}
