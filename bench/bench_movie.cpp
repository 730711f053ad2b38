// Plays three FLV fixtures (made here with ffmpeg) in a 500 x 375 picture, and
// the 1280x720 one at full-screen size (1920 x 1080), in Korvalo's movie widget
// and in the whole `korvalo` program (the file on its command line, in its main
// window), beside `mpv --vo=x11`, VLC (`cvlc`) and, when its source is given,
// the minimal Qt + libmpv client that is the cost floor. All players run in one
// interleaved series; each prints CPU (the player's process and its children,
// plus the X server), peak memory, dropped frames and launch to first frame,
// medians of the runs, with the ratio of each of Korvalo's rows to it. The
// program's first frame is also timed from the end of its designed pause
// (marked by a preloaded library); the program plays for SECONDS from its first
// frame, start-up included in its CPU, then is asked to close.
//
// With --launch-only, only the program's first frame, on one fixture.
// Run it under an X server of at least 1920 x 1100, e.g.
//   xvfb-run -a -s "-screen 0 1920x1200x24" build/bench/bench_movie
// With GL (default 1; 0 leaves them out), also the movie widget drawn by
// OpenGL (KORVALO_RENDER=gl, "GL") beside `mpv --vo=gpu --gpu-sw=yes`, on the
// same renderer (llvmpipe without a GPU); and on a screen of 3840 x 2200 or
// more, the 1280x720 fixture at 3840x2160 too.
// Environment: RUNS (default 5), SECONDS (of playback, default 10),
// FLOOR_SOURCE (path of the floor client's mpvclient.cpp, built here),
// KORVALO (the korvalo binary to time, default the one built beside this),
// BEFORE (a build folder of an earlier version: its korvalo and
// bench/bench_movie are timed too, interleaved, for before/after figures).
// Goals, printed with met or not: CPU at most the best peer's, peak memory at
// most mpv's, the program's first frame within 100 ms of the pause's end.
#include "platform/base/allocatorsettings.h"
#include "platform/movie/movierendering.h"
#include "platform/movie/moviewidget.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <optional>
#include <spawn.h>
#include <string_view>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int BarHeight = MovieWidget::ControlBarHeight;

double MonotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

int EnvInt(const char* name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    return ok && value > 0 ? value : fallback;
}

// ---------------------------------------------------------------- Korvalo's side

// The child that plays one file in Korvalo's movie: a window at the top left
// holding the picture and its control bar, for `seconds` from the first frame.
int PlayInMovie(const QString& file, QSize picture, int seconds)
{
    QWidget window;
    window.setWindowTitle("bench_movie");
    window.setFixedSize(picture.width(), picture.height() + BarHeight);
    window.move(0, 0);
    auto* movie = new MovieWidget(std::make_unique<MoviePlayer>(file, true), &window);
    movie->setGeometry(0, 0, picture.width(), picture.height() + BarHeight);
    QObject::connect(movie, &MovieWidget::firstFramePainted, movie,
                     [seconds] { QTimer::singleShot(seconds * 1000, qApp, &QApplication::quit); });
    window.show();
    QApplication::exec();
    std::printf("DROPPED %d\n", movie->framesDropped());
    std::fflush(stdout);
    delete movie;
    return 0;
}

// ---------------------------------------------------------------- measuring

struct Figures {
    double cpuSeconds = 0; // the player's and the X server's
    double peakMegabytes = 0;
    int dropped = -1;
    double firstFrameMs = -1;
    // The first frame after the designed pause's end (below 0: shown during it).
    std::optional<double> afterPauseMs;
};

// How a player is run and stopped.
struct Launch {
    QStringList command;
    QStringList environment; // NAME=value added to this process's
    // When above 0, the player is asked to close (SIGTERM) this long after its
    // first frame; otherwise it stops by itself.
    int stopAfterSeconds = 0;
    QString pauseMarkFile; // written by the preloaded pause marker, if any
};

Launch Command(QStringList command)
{
    Launch launch;
    launch.command = std::move(command);
    return launch;
}

double CpuSeconds(const rusage& usage)
{
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The X server's pid, from the lock file of the display in DISPLAY.
pid_t XServerPid()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    const QRegularExpressionMatch number = QRegularExpression(":(\\d+)").match(display);
    QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number.captured(1)));
    if (!number.hasMatch() || !lock.open(QIODevice::ReadOnly))
        return 0;
    return pid_t(lock.readAll().trimmed().toInt());
}

double ProcessCpuSeconds(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (pid <= 0 || !stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // Fields after the command name, which ends with the last ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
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

// True once most of a small square at centre of the screen is lit (the test
// pictures are bright there; every player's window starts black or grey).
bool PictureShownAt(QPoint centre)
{
    const QImage square = QGuiApplication::primaryScreen()->grabWindow(0, centre.x() - 8, centre.y() - 8, 16, 16).toImage();
    int lit = 0;
    for (int y = 0; y < square.height(); ++y)
        for (int x = 0; x < square.width(); ++x) {
            const QRgb pixel = square.pixel(x, y);
            lit += std::max({qRed(pixel), qGreen(pixel), qBlue(pixel)}) - std::min({qRed(pixel), qGreen(pixel), qBlue(pixel)}) > 40
                || qGray(pixel) > 160;
        }
    return lit > square.width() * square.height() / 2;
}

std::vector<char*> Pointers(std::vector<QByteArray>& bytes)
{
    std::vector<char*> pointers;
    for (QByteArray& item : bytes)
        pointers.push_back(item.data());
    pointers.push_back(nullptr);
    return pointers;
}

// Runs a player to its end; the figures are its own and its waited-for
// children's (wait4), the X server's CPU in the meantime, and the first time
// the picture showed at pictureCentre. Its output goes to outputFile.
std::optional<Figures> Measure(const Launch& launch, QPoint pictureCentre, const QString& outputFile,
                               int timeLimitSeconds)
{
    const QStringList& command = launch.command;
    std::vector<QByteArray> bytes;
    for (const QString& argument : command)
        bytes.push_back(argument.toLocal8Bit());
    std::vector<char*> argv = Pointers(bytes);
    std::vector<QByteArray> environmentBytes;
    for (char** variable = environ; *variable; ++variable)
        environmentBytes.emplace_back(*variable);
    for (const QString& variable : launch.environment)
        environmentBytes.push_back(variable.toLocal8Bit());
    std::vector<char*> environment = Pointers(environmentBytes);
    if (!launch.pauseMarkFile.isEmpty())
        QFile::remove(launch.pauseMarkFile);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const QByteArray output = outputFile.toLocal8Bit();
    posix_spawn_file_actions_addopen(&actions, 1, output.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);

    const pid_t server = XServerPid();
    const double serverBefore = ProcessCpuSeconds(server);
    const double start = MonotonicMs();
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return std::nullopt;

    Figures figures;
    int status = 0;
    rusage usage{};
    long peak = 0;
    pid_t waited = 0;
    bool asked = false;
    while ((waited = wait4(pid, &status, WNOHANG, &usage)) == 0) {
        peak = std::max(peak, PeakKilobytes(pid));
        const double now = MonotonicMs();
        if (figures.firstFrameMs < 0 && PictureShownAt(pictureCentre))
            figures.firstFrameMs = now - start;
        if (launch.stopAfterSeconds > 0 && !asked && figures.firstFrameMs >= 0
            && now - start > figures.firstFrameMs + launch.stopAfterSeconds * 1000.0) {
            kill(pid, SIGTERM);
            asked = true;
        }
        if (now - start > timeLimitSeconds * 1000.0)
            kill(pid, SIGKILL);
        usleep(figures.firstFrameMs < 0 ? 5000 : 50000);
    }
    if (waited != pid || !WIFEXITED(status))
        return std::nullopt;
    QFile marks(launch.pauseMarkFile);
    if (figures.firstFrameMs >= 0 && !launch.pauseMarkFile.isEmpty() && marks.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> lines = marks.readAll().trimmed().split('\n');
        if (!lines.value(0).isEmpty())
            figures.afterPauseMs = figures.firstFrameMs - (lines.first().toDouble() - start);
    }
    figures.cpuSeconds = CpuSeconds(usage) + ProcessCpuSeconds(server) - serverBefore;
    figures.peakMegabytes = double(peak) / 1024;

    QFile log(outputFile);
    if (log.open(QIODevice::ReadOnly)) {
        const QByteArray text = log.readAll();
        const QRegularExpressionMatch dropped = QRegularExpression("DROPPED (\\d+)").match(QString::fromLocal8Bit(text));
        if (dropped.hasMatch())
            figures.dropped = dropped.captured(1).toInt();
        else if (command.contains(QStringLiteral("cvlc")))
            figures.dropped = int(text.count("too late to be displayed"));
    }
    return figures;
}

// ---------------------------------------------------------------- the series

struct Fixture {
    const char* name;
    QString file;
    QSize video;
    QSize picture;
};

struct Player {
    QString name;
    // An empty command: the player does not play this fixture.
    std::function<Launch(const Fixture&)> launch;
    bool ours = false; // one of Korvalo's rows, held to the goals
    bool program = false; // the whole korvalo program, timed from its pause too
    bool openGl = false; // drawn by OpenGL: held to mpv --vo=gpu instead
};

bool MakeClip(const QString& path, const char* size, bool sorenson)
{
    QStringList arguments = {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                             "-f", "lavfi", "-i", QStringLiteral("testsrc2=size=%1:rate=25:duration=40").arg(size),
                             "-f", "lavfi", "-i", "sine=frequency=440:duration=40:sample_rate=44100"};
    if (sorenson)
        arguments << "-c:v" << "flv1" << "-q:v" << "4" << "-c:a" << "libmp3lame" << "-b:a" << "96k";
    else
        arguments << "-c:v" << "libx264" << "-preset" << "veryfast" << "-pix_fmt" << "yuv420p" << "-c:a" << "aac" << "-b:a" << "96k";
    arguments << "-shortest" << "-f" << "flv" << path;
    QProcess ffmpeg;
    ffmpeg.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ffmpeg.start("ffmpeg", arguments);
    return ffmpeg.waitForFinished(300000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
}

// Builds the floor client from its source; empty when there is none or it fails.
QString BuildFloor(const QString& source, const QString& dir)
{
    if (source.isEmpty() || !QFile::exists(source))
        return {};
    const QString binary = dir + "/mpvclient";
    const QString command = QStringLiteral("g++ -O2 -std=c++17 -fPIC '%1' -o '%2' "
                                           "$(pkg-config --cflags Qt6Widgets Qt6OpenGLWidgets mpv) $(pkg-config --libs mpv) "
                                           "-lQt6OpenGLWidgets -lQt6Widgets -lQt6Gui -lQt6Core")
                                .arg(source, binary);
    QProcess compiler;
    compiler.setProcessChannelMode(QProcess::ForwardedChannels);
    compiler.start("sh", {"-c", command});
    return compiler.waitForFinished(300000) && compiler.exitCode() == 0 ? binary : QString();
}

// VLC refuses to run as root: as root it runs as nobody, with a home of its
// own and a copy of the X authority it can read.
QStringList AsUnprivileged(const QString& dir)
{
    if (geteuid() != 0)
        return {};
    const QString home = dir + "/nobody";
    QDir().mkpath(home);
    chown(home.toLocal8Bit().constData(), 65534, 65534);
    QStringList prefix = {"env", "HOME=" + home};
    const QString authority = qEnvironmentVariable("XAUTHORITY");
    if (!authority.isEmpty()) {
        const QString copy = home + "/Xauthority";
        QFile::remove(copy);
        QFile::copy(authority, copy);
        chown(copy.toLocal8Bit().constData(), 65534, 65534);
        prefix << "XAUTHORITY=" + copy;
    }
    return prefix << "setpriv" << "--reuid=65534" << "--regid=65534" << "--clear-groups" << "--";
}

double Median(std::vector<double> values)
{
    if (values.empty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

QString Ratio(double ours, double theirs)
{
    return ours > 0 && theirs > 0 ? QString::number(ours / theirs, 'f', 2) : QStringLiteral("-");
}

} // namespace

int main(int argc, char* argv[])
{
    if (IsOpenGlProbe())
        return AnswerOpenGlProbe(argc, argv);
    // The movie's child sets up memory and OpenGL as the program's start-up does.
    const bool playing = argc == 4 && std::string_view(argv[1]) == "--play";
    if (playing) {
        TuneAllocator();
        PreferEglOnX11();
    }
    QApplication app(argc, argv);
    if (playing)
        AskForOpenGlInChild(QCoreApplication::applicationFilePath());
    const int seconds = EnvInt("SECONDS", 10);
    const QStringList arguments = QApplication::arguments();
    if (arguments.size() == 4 && arguments[1] == "--play") {
        const QStringList size = arguments[3].split('x');
        return PlayInMovie(arguments[2], QSize(size.value(0).toInt(), size.value(1).toInt()), seconds);
    }

    const int runs = EnvInt("RUNS", 5);
    // --launch-only: only Korvalo's launch to first frame.
    const bool launchOnly = arguments.contains(QStringLiteral("--launch-only"));
    const QSize screen = QGuiApplication::primaryScreen()->size();
    const QSize fullScreen(1920, 1080);
    if (screen.width() < fullScreen.width() || screen.height() < fullScreen.height() + BarHeight) {
        std::fprintf(stderr, "needs a screen of at least 1920x1100 (xvfb-run -s \"-screen 0 1920x1200x24\")\n");
        return 1;
    }
    // OpenGL's rows (GL=0 leaves them out), and the picture at 3840x2160 where the screen holds it.
    const bool openGl = qEnvironmentVariable("GL", QStringLiteral("1")) != QLatin1String("0");
    const QSize ultraHd(3840, 2160);
    const bool fitsUltraHd = screen.width() >= ultraHd.width() && screen.height() >= ultraHd.height() + BarHeight;
    QTemporaryDir dir;
    dir.setAutoRemove(true);
    chmod(dir.path().toLocal8Bit().constData(), 0755);
    std::vector<Fixture> fixtures = {
        {"320x240 Sorenson + MP3", dir.filePath("sorenson.flv"), {320, 240}, {500, 375}},
        {"640x360 H.264 + AAC", dir.filePath("h264-360.flv"), {640, 360}, {500, 375}},
        {"1280x720 H.264 + AAC", dir.filePath("h264-720.flv"), {1280, 720}, {500, 375}},
        {"1280x720 at 1920x1080", dir.filePath("h264-720.flv"), {1280, 720}, fullScreen},
    };
    if (fitsUltraHd)
        fixtures.push_back({"1280x720 at 3840x2160", dir.filePath("h264-720.flv"), {1280, 720}, ultraHd});
    if (!MakeClip(fixtures[0].file, "320x240", true) || !MakeClip(fixtures[1].file, "640x360", false)
        || !MakeClip(fixtures[2].file, "1280x720", false)) {
        std::fprintf(stderr, "ffmpeg could not make the fixtures\n");
        return 1;
    }
    for (const Fixture& fixture : fixtures)
        chmod(fixture.file.toLocal8Bit().constData(), 0644);

    const QString length = QString::number(seconds);
    const QString dropScript = dir.filePath("drops.lua");
    {
        QFile script(dropScript);
        script.open(QIODevice::WriteOnly);
        script.write("mp.add_hook('on_unload', 50, function()\n"
                     "  local n = mp.get_property_number('frame-drop-count', 0) + mp.get_property_number('decoder-frame-drop-count', 0)\n"
                     "  io.stdout:write(string.format('DROPPED %d\\n', n)); io.stdout:flush()\n"
                     "end)\n");
    }
    auto size = [](const Fixture& fixture) { return QStringLiteral("%1x%2").arg(fixture.picture.width()).arg(fixture.picture.height()); };

    // The program's main window is centred; its picture's centre is 86 px left
    // of the screen's centre and, below a menu bar of about 22 px, 9 px higher.
    const QPoint programCentre(screen.width() / 2 - 86, screen.height() / 2 - 9);
    const QString home = dir.filePath("home");
    QDir().mkpath(home);
    const QString pauseMarker = QApplication::applicationDirPath() + "/libbench_pausemark.so";
    const QString pauseMarks = dir.filePath("pause.txt");
    // Only the main window's picture: the program has no command line for full screen.
    auto programLaunch = [&](const QString& korvalo) {
        return [&, korvalo](const Fixture& fixture) {
            if (fixture.picture != QSize(500, 375))
                return Launch();
            QStringList environment = {"HOME=" + home};
            if (QFile::exists(pauseMarker))
                environment << "LD_PRELOAD=" + pauseMarker << "PAUSE_MARK_FILE=" + pauseMarks;
            Launch launch = Command({korvalo, fixture.file});
            launch.environment = environment;
            launch.stopAfterSeconds = seconds;
            if (QFile::exists(pauseMarker))
                launch.pauseMarkFile = pauseMarks;
            return launch;
        };
    };
    auto widgetLaunch = [&](const QString& bench, const QString& rendering = QString()) {
        return [&, bench, rendering](const Fixture& fixture) {
            Launch launch = Command({bench, "--play", fixture.file, size(fixture)});
            if (!rendering.isEmpty())
                launch.environment << "KORVALO_RENDER=" + rendering;
            return launch;
        };
    };
    const QString korvalo = qEnvironmentVariable("KORVALO", QApplication::applicationDirPath() + "/../korvalo");
    const QString before = qEnvironmentVariable("BEFORE");

    std::vector<Player> players;
    players.push_back({"Korvalo", widgetLaunch(QApplication::applicationFilePath()), true});
    if (!before.isEmpty())
        players.push_back({"Korvalo-", widgetLaunch(before + "/bench/bench_movie"), true});
    players.push_back({"program", programLaunch(korvalo), true, true});
    if (!before.isEmpty())
        players.push_back({"program-", programLaunch(before + "/korvalo"), true, true});
    if (openGl)
        players.push_back({"GL", widgetLaunch(QApplication::applicationFilePath(), "gl"), true, false, true});
    const int firstPeer = int(players.size());
    players.push_back({"mpv", [&](const Fixture& fixture) {
                           return Command({"mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=x11", "--hwdec=no",
                                          QStringLiteral("--geometry=%1+0+0").arg(size(fixture)), "--no-border",
                                          "--length=" + length, "--script=" + dropScript, fixture.file});
                       }});
    const QStringList unprivileged = AsUnprivileged(dir.path());
    // VLC draws through its X11 output, as mpv does here: its default OpenGL
    // output would run in software on a server without a GPU. Its window takes
    // the video's size, so the video is zoomed to fit the picture.
    players.push_back({"VLC", [&](const Fixture& fixture) {
                           const double zoom = std::min(double(fixture.picture.width()) / fixture.video.width(),
                                                        double(fixture.picture.height()) / fixture.video.height());
                           return Command(unprivileged + QStringList{"cvlc", "--verbose=1", "--no-osd", "--aout=dummy", "--vout=xcb_x11",
                                                                    "--no-video-deco", "--no-embedded-video", "--video-x=0", "--video-y=0",
                                                                    "--zoom=" + QString::number(zoom, 'f', 6),
                                                                    "--run-time=" + length, "--play-and-exit", fixture.file});
                       }});
    const QString floor = BuildFloor(qEnvironmentVariable("FLOOR_SOURCE"), dir.path());
    if (!floor.isEmpty()) {
        players.push_back({"floor", [&](const Fixture& fixture) {
                               return Command({floor, "--block=0", "--length=" + length, "--script=" + dropScript,
                                              "--video=" + size(fixture),
                                              QStringLiteral("--window=%1x%2").arg(fixture.picture.width()).arg(fixture.picture.height() + BarHeight),
                                              fixture.file});
                           }});
    }
    // mpv's own OpenGL output, allowed onto a software renderer as Korvalo's GL row is.
    int mpvGpuIndex = -1;
    if (openGl) {
        mpvGpuIndex = int(players.size());
        players.push_back({"mpv gpu", [&](const Fixture& fixture) {
                               return Command({"mpv", "--no-config", "--really-quiet", "--ao=null", "--vo=gpu", "--gpu-sw=yes",
                                              "--hwdec=no", QStringLiteral("--geometry=%1+0+0").arg(size(fixture)),
                                              "--no-border", "--length=" + length, "--script=" + dropScript, fixture.file});
                           }});
    }
    const int mpvIndex = firstPeer;
    const int vlcIndex = firstPeer + 1;

    // results[fixture][player] = the runs' figures.
    std::map<int, std::map<int, std::vector<Figures>>> results;
    for (int run = 0; run < runs; ++run) {
        for (int f = 0; f < int(fixtures.size()); ++f) {
            for (int p = 0; p < int(players.size()); ++p) {
                if (launchOnly && (!players[p].program || f != 1))
                    continue;
                const Launch launch = players[p].launch(fixtures[f]);
                if (launch.command.isEmpty())
                    continue;
                const QPoint centre = players[p].program
                    ? programCentre
                    : QPoint(fixtures[f].picture.width() / 2, fixtures[f].picture.height() / 2);
                const std::optional<Figures> figures = Measure(launch, centre, dir.filePath("output.txt"), seconds + 30);
                if (figures)
                    results[f][p].push_back(*figures);
                else
                    std::fprintf(stderr, "%s did not run to its end on %s\n", qPrintable(players[p].name), fixtures[f].name);
            }
        }
        std::fprintf(stderr, "run %d of %d done\n", run + 1, runs);
    }

    std::printf("%d s of playback, median of %d interleaved runs; CPU = player (and its children) + X server\n",
                seconds, runs);
    std::printf("program: the korvalo binary with the file on its command line, start-up included;"
                " \"after pause\": its first frame after the designed pause's end\n");
    std::vector<QString> goals;
    for (int f = 0; f < int(fixtures.size()); ++f) {
        if (results[f].empty())
            continue;
        std::printf("\n%s, picture %dx%d\n", fixtures[f].name, fixtures[f].picture.width(), fixtures[f].picture.height());
        std::printf("  %-9s %7s %8s %8s %12s %12s   %s\n", "", "CPU s", "peak MB", "dropped", "first frame", "after pause",
                    "CPU ratio of Korvalo, program to it");
        std::map<int, double> cpu, memory, afterPause;
        for (int p = 0; p < int(players.size()); ++p) {
            if (results[f][p].empty())
                continue;
            std::vector<double> c, m, d, t, a;
            for (const Figures& figures : results[f][p]) {
                c.push_back(figures.cpuSeconds);
                m.push_back(figures.peakMegabytes);
                if (figures.dropped >= 0)
                    d.push_back(figures.dropped);
                if (figures.firstFrameMs >= 0)
                    t.push_back(figures.firstFrameMs);
                if (figures.afterPauseMs)
                    a.push_back(*figures.afterPauseMs);
            }
            cpu[p] = Median(c);
            memory[p] = Median(m);
            if (!a.empty())
                afterPause[p] = Median(a);
            const QString dropped = d.empty() ? "-" : QString::number(Median(d), 'f', 0);
            const QString first = t.empty() ? "-" : QString::number(Median(t), 'f', 0) + " ms";
            const QString after = a.empty() ? "-" : QString::number(Median(a), 'f', 0) + " ms";
            QString ratios;
            if (!players[p].ours) {
                for (int o = 0; o < firstPeer; ++o) {
                    if (cpu.count(o))
                        ratios += QStringLiteral("%1 %2  ").arg(players[o].name, Ratio(cpu[o], cpu[p]));
                }
            }
            std::printf("  %-9s %7.2f %8.1f %8s %12s %12s   %s\n", qPrintable(players[p].name), cpu[p], memory[p],
                        qPrintable(dropped), qPrintable(first), qPrintable(after), qPrintable(ratios));
        }
        const bool peers = cpu.count(mpvIndex) && cpu.count(vlcIndex);
        const double bestPeer = peers ? std::min(cpu[mpvIndex], cpu[vlcIndex]) : -1;
        goals.push_back(QString::fromLatin1(fixtures[f].name));
        for (int o = 0; o < firstPeer; ++o) {
            if (!cpu.count(o))
                continue;
            QString line = QStringLiteral("  %1:").arg(players[o].name);
            if (players[o].openGl) {
                if (cpu.count(mpvGpuIndex))
                    line += QStringLiteral(" CPU <= mpv --vo=gpu (%1 <= %2): %3;")
                                .arg(cpu[o], 0, 'f', 2)
                                .arg(cpu[mpvGpuIndex], 0, 'f', 2)
                                .arg(cpu[o] <= cpu[mpvGpuIndex] ? "met" : "NOT met");
                goals.push_back(line);
                continue;
            }
            if (peers)
                line += QStringLiteral(" CPU <= best peer (%1 <= %2): %3;")
                            .arg(cpu[o], 0, 'f', 2)
                            .arg(bestPeer, 0, 'f', 2)
                            .arg(cpu[o] <= bestPeer ? "met" : "NOT met");
            if (cpu.count(mpvIndex))
                line += QStringLiteral(" memory <= mpv (%1 <= %2 MB): %3;")
                            .arg(memory[o], 0, 'f', 1)
                            .arg(memory[mpvIndex], 0, 'f', 1)
                            .arg(memory[o] <= memory[mpvIndex] ? "met" : "NOT met");
            if (players[o].program)
                line += afterPause.count(o)
                    ? QStringLiteral(" first frame <= 100 ms after the pause (%1 ms): %2")
                          .arg(afterPause[o], 0, 'f', 0)
                          .arg(afterPause[o] <= 100 ? "met" : "NOT met")
                    : QStringLiteral(" first frame after the pause: not measured");
            goals.push_back(line);
        }
    }
    std::printf("\nGoals (CPU at or below the best peer, peak memory at or below mpv's, the program's first frame"
                " within 100 ms after the pause; the GL row's CPU at or below mpv --vo=gpu's):\n");
    for (const QString& goal : goals)
        std::printf("%s\n", qPrintable(goal));
    return 0;
}
