// Seeks to 80 % of a 60 s FLV without keyframe index, served by Debian's nginx
// at 500 kB/s with byte ranges, and prints how long the picture takes to go on
// from there, beside mpv seeking the same file from the same server.
// Goal: within 1.5 s. Needs nginx, ffmpeg and mpv; no display needed.
#include "platform/moviewidget.h"
#include "support/nginxserver.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

constexpr double ClipSeconds = 60;
constexpr double Target = 48;

bool MakeClip(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // ffmpeg writes no keyframe index unless asked, as live recorders do.
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                            "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=640x360:rate=25:duration=%1").arg(ClipSeconds),
                            "-f", "lavfi", "-i", QStringLiteral("sine=frequency=440:duration=%1").arg(ClipSeconds),
                            "-c:v", "libx264", "-preset", "veryfast", "-b:v", "800k", "-g", "50", "-pix_fmt", "yuv420p",
                            "-c:a", "aac", "-b:a", "64k", "-shortest", "-f", "flv", path});
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Seconds from the seek to a new picture at the target, or -1.
double SeekInKorvalo(const QString& url)
{
    MovieWidget movie(url, true);
    movie.resize(500, 395);
    movie.show();
    if (!QTest::qWaitFor([&] { return movie.framesRendered() > 0; }, 15000))
        return -1;
    QTest::qWait(1000);
    const int framesBefore = movie.framesRendered();
    QElapsedTimer timer;
    timer.start();
    movie.seek(Target);
    // A frame after the seek, at the target: the position alone may run ahead of the picture.
    const bool landed = QTest::qWaitFor(
        [&] { return movie.position() >= Target - 3 && movie.framesRendered() > framesBefore; }, 40000);
    return landed ? timer.elapsed() / 1000.0 : -1;
}

double SeekInMpv(const QString& url, const QDir& folder)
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
)").arg(Target).arg(Target - 3).toUtf8());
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
    if (!MakeClip(folder.filePath("noindex.flv")))
        return 1;
    const QString url = server.httpUrl("noindex.flv");
    std::printf("Seek to %.0f s of a %.0f s FLV without keyframe index, HTTP at 500 kB/s (goal: 1.5 s)\n", Target,
                ClipSeconds);
    Print("Korvalo", SeekInKorvalo(url));
    Print("mpv", SeekInMpv(url, folder));
    return 0;
}
