// Seeks to 80 % of FLVs without keyframe index (60 s, and an hour), served by
// Debian's nginx at 500 kB/s with byte ranges, and prints how long the picture
// takes to go on from there, beside mpv seeking the same file from the same
// server. Goal: within 1.5 s. Needs nginx, ffmpeg and mpv; no display needed.
#include "platform/movie/moviewidget.h"
#include "support/nginxserver.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

struct Clip {
    double seconds;
    const char* size;
    const char* videoRate;
};

// ffmpeg writes no keyframe index unless asked, as live recorders do. A keyframe
// every 2 s, as streaming services use.
bool MakeClip(const QString& path, const Clip& clip)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                            "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=%2").arg(clip.size).arg(clip.seconds),
                            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(clip.seconds),
                            "-c:v", "libx264", "-preset", "veryfast", "-b:v", clip.videoRate, "-g", "50", "-pix_fmt", "yuv420p",
                            "-c:a", "aac", "-b:a", "64k", "-shortest", "-f", "flv", path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// An hour made of one minute encoded once and copied on, its times running on,
// which is quicker than encoding an hour.
bool MakeHour(const QString& path, const QDir& folder)
{
    const QString minute = folder.filePath("hourminute.flv");
    if (!MakeClip(minute, {60, "320x180", "120k"}))
        return false;
    QFile list(folder.filePath("hour.txt"));
    list.open(QIODevice::WriteOnly);
    for (int i = 0; i < 60; ++i)
        list.write("file 'hourminute.flv'\n");
    list.close();
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0",
                            "-i", list.fileName(), "-c", "copy", "-f", "flv", path});
    const bool made = ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    QFile::remove(minute);
    QFile::remove(list.fileName());
    return made;
}

// Seconds from the seek to a new picture at the target, or -1.
double SeekInKorvalo(const QString& url, double target)
{
    MovieWidget movie(url, true);
    movie.resize(500, 395);
    movie.show();
    if (!QTest::qWaitFor([&] { return movie.framesRendered() > 0; }, 15000))
        return -1;
    QTest::qWait(1000);
    QElapsedTimer timer;
    timer.start();
    movie.seek(target);
    // A frame painted once the position is at the target: libmpv gives the
    // target as the position while it seeks, before any picture from there.
    int framesAtTarget = -1;
    const bool landed = QTest::qWaitFor(
        [&] {
            if (framesAtTarget < 0 && movie.position() >= target - 3)
                framesAtTarget = movie.framesRendered();
            return framesAtTarget >= 0 && movie.framesRendered() > framesAtTarget;
        },
        40000);
    return landed ? timer.elapsed() / 1000.0 : -1;
}

double SeekInMpv(const QString& url, const QDir& folder, double target)
{
    const QString script = folder.filePath("seek.lua");
    QFile file(script);
    file.open(QIODevice::WriteOnly);
    file.write(QStringLiteral(R"(
local t0
mp.register_event("file-loaded", function()
  mp.add_timeout(1.0, function() t0 = mp.get_time(); mp.commandv("seek", "%1", "absolute") end)
end)
mp.observe_property("time-pos", "number", function(_, v)
  if t0 and v and v >= %2 and not mp.get_property_bool("seeking") then
    print(string.format("LANDED %.3f", mp.get_time() - t0)); mp.command("quit")
  end
end)
mp.add_timeout(45, function() mp.command("quit") end)
)").arg(target).arg(target - 3).toUtf8());
    file.close();
    QProcess mpv;
    mpv.start("mpv", {"--no-config", "--vo=null", "--ao=null", "--msg-level=all=no,seek=info", "--script=" + script, url});
    mpv.waitForFinished(60000);
    const auto match = QRegularExpression("LANDED ([0-9.]+)").match(QString::fromLocal8Bit(mpv.readAll()));
    return match.hasMatch() ? match.captured(1).toDouble() : -1;
}

void Print(const char* who, double seconds)
{
    if (seconds < 0)
        std::printf("%-8s did not land within 40 s\n", who);
    else
        std::printf("%-8s %6.2f s\n", who, seconds);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    NginxServer server(NginxServer::Options{500, false});
    if (!server.error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server.error()));
        return 1;
    }
    const QDir folder(server.folder());
    if (!MakeClip(folder.filePath("noindex.flv"), {60, "640x360", "800k"})
        || !MakeHour(folder.filePath("hour.flv"), folder))
        return 1;
    std::printf("Seek to 80 %% of an FLV without keyframe index, HTTP at 500 kB/s (goal: 1.5 s)\n");
    const struct {
        const char* file;
        const char* title;
        double target;
    } cases[] = {{"noindex.flv", "60 s file, to 48 s", 48}, {"hour.flv", "1-hour file, to 48:00", 2880}};
    for (const auto& [file, title, target] : cases) {
        const QString url = server.httpUrl(file);
        std::printf("%s (%.1f MB)\n", title, QFileInfo(folder.filePath(file)).size() / 1e6);
        Print("Korvalo", SeekInKorvalo(url, target));
        Print("mpv", SeekInMpv(url, folder, target));
    }
    return 0;
}
