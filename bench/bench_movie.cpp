// Plays a 640x360 H.264 FLV for 10 seconds in a 500x395 movie inside a shown
// window and prints CPU time, peak memory and the time to the first painted
// frame, beside mpv playing the same file in a window of the same size.
// Run it under a real X server, e.g. xvfb-run. Goals: CPU within 1.25x of mpv's,
// peak memory within mpv's + 40 MB, first frame within 150 ms.
#include "platform/moviewidget.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int PlaySeconds = 10;

struct Figures {
    double cpuSeconds = 0;
    double peakMegabytes = 0;
    double firstFrameMs = -1;
    int frames = 0;
    double laterFirstFrameMs = -1;
};

double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

bool MakeClip(const QString& path)
{
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                            "-f", "lavfi", "-i", "testsrc2=size=640x360:rate=25:duration=12",
                            "-f", "lavfi", "-i", "sine=frequency=440:duration=12",
                            "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p",
                            "-c:a", "aac", "-b:a", "64k", "-shortest", "-f", "flv", path});
    return ffmpeg.waitForFinished(120000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

Figures PlayInKorvalo(const QString& clip)
{
    QWidget window;
    window.setWindowTitle("bench_movie");
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.resize(500, 395);
    window.show();
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300)
        QCoreApplication::processEvents();

    Figures figures;
    rusage before{};
    getrusage(RUSAGE_SELF, &before);
    QElapsedTimer clock;
    clock.start();
    auto* movie = new MovieWidget(clip, true, &window);
    QObject::connect(movie, &MovieWidget::firstFramePainted, movie,
                     [&] { figures.firstFrameMs = double(clock.nsecsElapsed()) / 1e6; });
    layout->addWidget(movie);
    movie->show();
    // A loop of its own: quitting the application would close the window.
    QEventLoop loop;
    QTimer::singleShot(PlaySeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    figures.frames = movie->framesRendered();
    delete movie;

    rusage after{};
    getrusage(RUSAGE_SELF, &after);
    figures.cpuSeconds = CpuSeconds(after) - CpuSeconds(before);
    figures.peakMegabytes = double(after.ru_maxrss) / 1024;

    // A later movie in the same process starts without libmpv's first-use costs.
    clock.restart();
    movie = new MovieWidget(clip, true, &window);
    QObject::connect(movie, &MovieWidget::firstFramePainted, movie, [&] {
        figures.laterFirstFrameMs = double(clock.nsecsElapsed()) / 1e6;
        loop.quit();
    });
    layout->addWidget(movie);
    movie->show();
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    delete movie;

    return figures;
}

// The peak resident size of a running process, in kB; 0 once it has gone.
long PeakKilobytes(pid_t pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return 0;
}

// mpv's CPU time comes from wait4, so it is its own and not that of every child.
// Its peak memory is read while it runs: a child's ru_maxrss starts from the
// parent's size at the time it was spawned.
std::optional<Figures> PlayInMpv(const QString& clip)
{
    const QByteArray file = clip.toLocal8Bit();
    const QByteArray length = "--length=" + QByteArray::number(PlaySeconds);
    const char* arguments[] = {"mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=x11",
                               "--geometry=500x395", length.constData(), file.constData(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "mpv", nullptr, nullptr, const_cast<char**>(arguments), environ) != 0)
        return std::nullopt;
    int status = 0;
    rusage usage{};
    long peak = 0;
    pid_t waited = 0;
    while ((waited = wait4(pid, &status, WNOHANG, &usage)) == 0) {
        peak = std::max(peak, PeakKilobytes(pid));
        usleep(20000);
    }
    if (waited != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    Figures figures;
    figures.cpuSeconds = CpuSeconds(usage);
    figures.peakMegabytes = double(peak) / 1024;
    return figures;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.flv");
    if (!MakeClip(clip)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    const Figures korvalo = PlayInKorvalo(clip);
    const std::optional<Figures> mpv = PlayInMpv(clip);
    if (!mpv) {
        std::fprintf(stderr, "mpv did not run (is it installed, and is there an X server?)\n");
        return 1;
    }

    std::printf("Playing a 640x360 H.264 FLV for %d s in a 500x395 window\n", PlaySeconds);
    std::printf("%-22s %12s %12s\n", "", "Korvalo", "mpv");
    std::printf("%-22s %12.2f %12.2f   goal: Korvalo <= 1.25 x mpv (%s)\n", "CPU seconds", korvalo.cpuSeconds,
                mpv->cpuSeconds, Verdict(korvalo.cpuSeconds <= 1.25 * mpv->cpuSeconds));
    std::printf("%-22s %12.1f %12.1f   goal: Korvalo <= mpv + 40 MB (%s)\n", "peak memory (MB)",
                korvalo.peakMegabytes, mpv->peakMegabytes, Verdict(korvalo.peakMegabytes <= mpv->peakMegabytes + 40));
    std::printf("%-22s %12d %12s\n", "frames shown", korvalo.frames, "-");
    std::printf("%-22s %12.1f %12s   goal: <= 150 ms (%s)\n", "first frame (ms)", korvalo.firstFrameMs, "-",
                Verdict(korvalo.firstFrameMs >= 0 && korvalo.firstFrameMs <= 150));
    std::printf("%-22s %12.1f %12s   (a later movie in the same process)\n", "first frame (ms)",
                korvalo.laterFirstFrameMs, "-");
    return 0;
}
