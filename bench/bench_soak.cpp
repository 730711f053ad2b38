// A long session in Korvalo's windows, in one process as the program has
// them, and what it leaves behind: threads, descriptors, sockets, resident
// memory, the X server's resources for the process and its shared-memory
// segments, at the start, after a warm-up of every step below, after each
// part and at the end. The parts:
// - seeks in a 20-minute FLV without keyframe index, served by nginx at
//   100 kB/s over HTTP and over HTTPS (a test CA made here), far ones by
//   dragging the seek bar and near ones with the arrow keys;
// - movies one after another: a local FLV, MP4 inside .flv, sound only, a
//   broken file, a missing one, a 404, a server that never answers, HTTPS;
// - full screen opened and closed while a movie plays;
// - favourites added (from the file list, and from the Favorites menu while
//   an address plays) and chosen from the Favorites menu;
// - screenshots taken and saved, as JPEG and as bitmap.
// Goals: threads and descriptors back to the warm-up level (within 2),
// resident memory under 10 MB above it, no growth of X resources, and the
// last movies answering (first frame or message) as soon as the first did.
// SOAK_SCALE (default 1) scales the counts; SOAK_ONLY (e.g. "movies,favourites")
// and SOAK_ROUNDS (default 1) run some parts only, or again, SOAK_MAPS prints
// the mappings that changed at each step, SOAK_TRIM gives the allocator's
// free memory back first and SOAK_QUICK_EXIT ends without freeing anything,
// to tell where memory goes. Needs an X server of its own
// (xvfb-run), nginx, openssl, ffmpeg and xrestop.
#include "app/desktopplayback.h"
#include "app/taboutform.h"
#include "app/tmainform.h"
#include "capture/tcaptureform.h"
#include "platform/movie/movierendering.h"
#include "platform/base/allocatorsettings.h"
#include "platform/movie/moviewidget.h"
#include "platform/widgets/filelistbox.h"
#include "platform/widgets/menulist.h"
#include "platform/pagehost/webbrowser.h"
#include "playback/tfullscreenform.h"
#include "sources/turlform.h"
#include "soakfigures.h"
#include "support/flvfixture.h"
#include "support/modalhelper.h"
#include "benchtools.h"
#include "support/nginxserver.h"
#include "support/recordingdialogs.h"
#include "support/testhttpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QPointer>
#include <QProcess>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <random>

namespace {

constexpr int RateLimitKilobytes = 100;
// Longest time seekOnce() waits for one seek to land. Messages print it divided by 1000, so a
// value that is not whole seconds would be shown cut short.
constexpr int LandWaitMs = 20000;
// Default wait of play(), and the unit for the modal helpers' limits: a helper around a window in
// which something is waited on gets twice this, so the inner wait runs out first and reports its
// own reason.
constexpr int AnswerWaitMs = 30000;
// A stalled movie not waited on is left after this, for the next one.
constexpr int AbandonMs = 2000;
// How long an answered movie plays before the next step.
constexpr int DwellMs = 300;
// Both filters are looked up in the save dialog's type combo by exact text, so they have to equal
// the dialog's own entries to the letter.
const QString JpegFilter = QStringLiteral("JPG File (*.jpg)");
const QString BitmapFilter = QStringLiteral("Bitmap File (*.bmp)");

// Started once in main(), after the branches for child processes; Progress() and the closing
// report read it, so neither may run earlier.
QElapsedTimer Clock;

// Adds the time stamp and the line end itself, so formats come without "\n". The flush matters
// when the output goes to a pipe or a log, where stdout is buffered in blocks and a long run would
// seem to stand still.
void Progress(const char* format, ...)
{
    std::printf("[%5.0f s] ", Clock.elapsed() / 1000.0);
    va_list arguments;
    va_start(arguments, format);
    std::vprintf(format, arguments);
    va_end(arguments);
    std::printf("\n");
    std::fflush(stdout);
}

QString FiguresText(const SoakFigures& figures)
{
    return QStringLiteral("threads %1, descriptors %2, sockets %3 (TCP %4), resident %5 MB")
        .arg(figures.threads).arg(figures.descriptors).arg(figures.sockets).arg(figures.tcpSockets)
        .arg(figures.residentMb, 0, 'f', 1);
}

// Takes its list by value because it sorts it, leaving the caller's order alone. With an even
// count it gives the upper of the two middle values: 1, 2, 3, 4 gives 3. An empty list gives -1,
// which Seconds() prints as "-".
double Median(QList<double> values)
{
    if (values.isEmpty())
        return -1;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// "-" where there is no figure.
QByteArray Seconds(double seconds)
{
    return seconds < 0 ? QByteArray("-") : QByteArray::number(seconds, 'f', 2) + " s";
}

// Like Median(), gives -1 for an empty list, so Seconds() can show both in the same way.
double Mean(const QList<double>& values)
{
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.isEmpty() ? -1 : sum / values.size();
}

// 20 minutes at a low rate, without keyframe index (ffmpeg writes none unless
// asked), made of one minute encoded once and copied on, its times running on.
bool MakeTwentyMinutes(const QString& path, const QDir& folder)
{
    // Both helper files lie in the target folder, since the names in a concat list are taken
    // relative to the list itself. Twenty entries of 60 s give 1200 s, well over the 600 s that
    // Soak::seeks() asks for before it starts.
    const QString minute = folder.filePath("minute.flv");
    const QString list = folder.filePath("minutes.txt");
    QFile file(list);
    file.open(QIODevice::WriteOnly);
    for (int i = 0; i < 20; ++i)
        file.write("file 'minute.flv'\n");
    file.close();
    // The second ffmpeg run needs the first one's output, which the && ensures. It copies the
    // streams, so only one minute is ever encoded.
    const bool made
        = RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y",
                             "-f", "lavfi", "-i", "testsrc2=size=320x180:rate=25:duration=60",
                             "-f", "lavfi", "-i", "sine=frequency=440:duration=60",
                             "-c:v", "libx264", "-preset", "veryfast", "-b:v", "120k", "-g", "50", "-pix_fmt", "yuv420p",
                             "-c:a", "aac", "-b:a", "64k", "-shortest", "-f", "flv", minute})
          && RunTool("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "concat", "-safe", "0",
                                "-i", list, "-c", "copy", "-f", "flv", path});
    // Removed whether or not ffmpeg succeeded, as this folder is the one nginx serves.
    QFile::remove(minute);
    QFile::remove(list);
    return made;
}

// An FLV header followed by noise that no parser makes sense of.
bool MakeBroken(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The length is given because the bytes contain zeros: built from the pointer alone, the array
    // would end at the first of them.
    QByteArray bytes("FLV\x01\x05\x00\x00\x00\x09\x00\x00\x00\x00", 13);
    // A fixed seed, so the broken movie has the same bytes in every run and its times can be
    // compared between runs.
    std::mt19937 noise(7);
    for (int i = 0; i < 256 * 1024; ++i)
        bytes.append(char(noise()));
    return file.write(bytes) == bytes.size();
}

// The 20-minute FLV and the clip served by nginx, the local movies in clips;
// ffmpeg's output in error when one could not be made.
bool MakeMovies(const QDir& served, const QDir& clips, QString& error)
{
    // The three clips differ only in what is set here: mp4 copies the options of clip and changes
    // the container, while its file is still named .flv below, and soundOnly leaves the picture
    // out.
    const FlvFixtureOptions clip{.codecs = FlvCodecs::H264Aac, .seconds = 30};
    FlvFixtureOptions mp4 = clip;
    mp4.container = QStringLiteral("mp4");
    const FlvFixtureOptions soundOnly{.seconds = 30, .withPicture = false};
    const QString local = clips.filePath("clip.flv");
    // The steps run from left to right and stop at the first failure. The copy for nginx stands
    // last because it needs the local clip, which is made second.
    return MakeTwentyMinutes(served.filePath("twenty.flv"), served) && !MakeFlvFixture(local, clip, &error).isEmpty()
           && !MakeFlvFixture(clips.filePath("mp4inside.flv"), mp4, &error).isEmpty()
           && !MakeFlvFixture(clips.filePath("soundonly.flv"), soundOnly, &error).isEmpty()
           && MakeBroken(clips.filePath("broken.flv")) && QFile::copy(local, served.filePath("clip.flv"));
}

// What counts as an answer everywhere in the session: a painted frame, a message, or a player that
// reports sound only. The last is needed because a movie without picture may have neither of the
// others.
bool Answered(const MovieWidget& movie)
{
    return movie.framesRendered() > 0 || !movie.message().isEmpty() || movie.player().isSoundOnly();
}

// The movie's seek bar: of its sliders, the one whose range is the movie's
// length in milliseconds (the other is the volume, 0 to 100).
QSlider* SeekBar(MovieWidget& movie)
{
    // The widest range wins, which tells the two sliders apart only once the length is known and
    // above 100 ms; seeks() waits for the length before it seeks. Null when the movie has no
    // slider at all.
    QSlider* bar = nullptr;
    for (QSlider* slider : movie.findChildren<QSlider*>()) {
        if (!bar || slider->maximum() > bar->maximum())
            bar = slider;
    }
    return bar;
}

// The server that never answers, in a process of its own so that its sockets
// are not counted as Korvalo's.
int RunStallingServer(int argc, char* argv[])
{
    // Runs in the child that StallingServer starts. The port goes out as one line and is flushed,
    // since stdout is a pipe here and the parent is waiting for that line. When it cannot listen,
    // it ends without printing, and the parent's port stays 0.
    QCoreApplication app(argc, argv);
    TestHttpServer server({.silent = true});
    if (!server.isListening())
        return 1;
    std::printf("%d\n", server.port());
    std::fflush(stdout);
    return app.exec();
}

class StallingServer {
public:
    // Starts this same program again with the switch that main() looks at first, then waits up to
    // 10 s for the port. If the child does not start or prints nothing, m_port stays 0 and
    // running() is false; main() checks that before the session.
    StallingServer()
    {
        m_process.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--stalling-server")});
        if (m_process.waitForStarted() && m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    // The child sits in its event loop and has no exit of its own, so it is killed; waiting then
    // lets it be reaped before the QProcess goes.
    ~StallingServer()
    {
        m_process.kill();
        m_process.waitForFinished();
    }
    bool running() const { return m_port > 0; }
    QString url(const QString& name) const { return QStringLiteral("http://127.0.0.1:%1/%2").arg(m_port).arg(name); }

private:
    QProcess m_process;
    int m_port = 0;
};

// The order matters in two places: KindName() indexes its names by it, and Soak::movies() goes
// through the kinds in this order, movie i being kind i % Count. Count has to stay last, as it is
// the number of kinds and not a kind.
enum class MovieKind { Local, Mp4InFlv, SoundOnly, Broken, Missing, NotFound, Stalled, Https, Count };

// One name for each kind, in the order of MovieKind; a new kind needs its name at the same place.
// Count has no name and must not be passed.
const char* KindName(MovieKind kind)
{
    static const char* const names[] = {"local FLV", "MP4 inside .flv", "sound only", "broken", "missing",
                                        "404", "server stalls", "https"};
    return names[int(kind)];
}

// Filled once in main() before the session starts. Soak keeps only a reference to it, so it has to
// outlive the session.
struct Sources {
    QString local; // the short clip, also behind the links the favourites name
    // Also the base of the favourites' addresses, which add "?favourite=" and a number to it.
    QString httpClip;
    QString twentyHttp;
    QString twentyHttps;
    QString clipsFolder;
    QString shotsFolder;
    QMap<MovieKind, QString> movies;
};

// One row of the closing tables, added by each call of Soak::settle().
struct Phase {
    QString title;
    SoakFigures figures;
    MemoryFigures memory;
};

// Which movies' times are compared: the first ones, against the last ones of
// the same kinds.
enum class Compared { No, First, Last };

// One movie of the recorded round, in the order played; PrintOnTime() groups them by kind and by
// compared.
struct MovieRun {
    MovieKind kind;
    double seconds; // to the first frame or message; -1: none
    bool waited; // false: a stalled movie left after AbandonMs
    Compared compared;
};

QByteArray MappingName(const MappingFigures& mapping)
{
    return mapping.name.isEmpty() ? QByteArray("(anonymous)") : mapping.name;
}

// The mappings whose resident memory changed most since the last ones, by
// their start: those that grew, the new ones and the ones gone.
void PrintMappingChanges(const QList<MappingFigures>& before, const QList<MappingFigures>& after)
{
    // Nothing to compare with at the first call, when no mappings have been kept yet.
    if (before.isEmpty())
        return;
    struct Change {
        qint64 kb;
        QByteArray text;
    };
    QList<Change> changes;
    // Starts as all earlier mappings; each one found again is taken out, so what is left after the
    // loop is what has gone.
    QMap<quint64, MappingFigures> earlier;
    for (const MappingFigures& mapping : before)
        earlier.insert(mapping.start, mapping);
    qint64 newKb = 0;
    qint64 goneKb = 0;
    int added = 0;
    for (const MappingFigures& mapping : after) {
        // A mapping is recognised by its start address alone. One that grew at its end is shown as
        // changed, while one that moved counts as one gone and one new.
        const auto was = earlier.constFind(mapping.start);
        if (was == earlier.cend()) {
            ++added;
            newKb += qint64(mapping.residentKb);
            changes.append({qint64(mapping.residentKb),
                            QByteArray::number(mapping.start, 16) + " new, " + QByteArray::number(mapping.sizeKb)
                                + " kB " + mapping.permissions + " " + MappingName(mapping)});
            continue;
        }
        // Both sides are made signed before subtracting, so that a shrinking mapping gives a
        // negative figure: 400 kB down to 250 kB gives -150.
        const qint64 grown = qint64(mapping.residentKb) - qint64(was->residentKb);
        if (grown != 0)
            changes.append({grown, QByteArray::number(mapping.start, 16) + " " + QByteArray::number(was->sizeKb) + " -> "
                                       + QByteArray::number(mapping.sizeKb) + " kB " + mapping.permissions + " "
                                       + MappingName(mapping)});
        // Has to come after the last use of was, which points into this map.
        earlier.remove(mapping.start);
    }
    for (const MappingFigures& mapping : earlier) {
        goneKb += qint64(mapping.residentKb);
        changes.append({-qint64(mapping.residentKb), QByteArray::number(mapping.start, 16) + " gone, "
                                                         + QByteArray::number(mapping.sizeKb) + " kB " + MappingName(mapping)});
    }
    // By size of the change whatever its sign, so a large mapping that went ranks beside a large
    // new one. Only the first twelve are printed.
    std::sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return std::abs(a.kb) > std::abs(b.kb); });
    std::printf("  mappings: %d new (%lld kB resident), %d gone (%lld kB); largest changes:\n", added, newKb,
                int(earlier.size()), goneKb);
    for (qsizetype i = 0; i < std::min<qsizetype>(12, changes.size()); ++i)
        std::printf("    %+8lld kB  %s\n", changes[i].kb, changes[i].text.constData());
}

// The session: Korvalo's windows, what they play and what was seen.
class Soak {
public:
    // Only references are kept: the windows and the sources must exist for as long as parts are
    // run.
    Soak(TMainForm& form, TFullScreenForm& fullScreen, TCaptureForm& capture, const Sources& sources)
        : m_form(form), m_fullScreen(fullScreen), m_capture(capture), m_sources(sources)
    {
    }

    void seeks(const char* title, const QString& url, int count);
    void movies(int count, bool recorded);
    void fullScreens(int count);
    void favourites(int count);
    void screenshots(int count);
    // Back to "Ready..", once the threads and descriptors have stopped changing.
    SoakFigures settle(const QString& title);

    const QList<Phase>& phases() const { return m_phases; }
    const QList<MovieRun>& movieRuns() const { return m_movieRuns; }
    const QStringList& problems() const { return m_problems; }

private:
    // Seconds from the choice to the movie's first frame or message; -1 when
    // none came within waitMs.
    double play(const QString& source, int waitMs = AnswerWaitMs);
    // Asked anew each time instead of being kept, because the browser's movie may change or go
    // while events are handled. Callers check for null.
    MovieWidget* movie() const { return m_form.WebBrowser1->movie(); }
    bool seekOnce(bool far, double& seconds);
    void problem(const QString& text);

    TMainForm& m_form;
    TFullScreenForm& m_fullScreen;
    TCaptureForm& m_capture;
    const Sources& m_sources;
    // Seeded with a constant, so the sequence of numbers is the same in every run. seekOnce() and
    // favourites() both draw from it, so leaving a part out shifts the numbers the later ones get.
    std::mt19937 m_random{20240611};
    // Favourites added since the start, over all calls. The next one's file name and the number of
    // entries expected in the menu both come from it, so it must not start again with each part.
    int m_favourites = 0;
    // Runs on over all calls, so no two screenshots share a name.
    int m_shots = 0;
    // Counts only stalled movies that are not compared; movies() waits on those for which it is
    // even.
    int m_stalledMovies = 0;
    QList<Phase> m_phases;
    QList<MovieRun> m_movieRuns;
    QStringList m_problems;
    // The mappings at the end of the last settle(), against which the next one compares.
    QList<MappingFigures> m_mappings;
};

// Shown at once, at its place in the log, and kept for the list at the end. It does not stop the
// session; the callers decide what to skip.
void Soak::problem(const QString& text)
{
    Progress("  ! %s", qPrintable(text));
    m_problems.append(text);
}

// The clock starts before the source is chosen, so the window's own work is part of the time.
// Waiting runs the event loop, in which the movie may be deleted: the QPointer then turns null,
// the wait ends early and the result is -1, as after a timeout. A message counts as an answer, so
// a result of 0 or more does not mean that a picture is showing.
double Soak::play(const QString& source, int waitMs)
{
    QElapsedTimer timer;
    timer.start();
    m_form.chooseSource(source);
    m_form.PlayFLV();
    const QPointer<MovieWidget> movie = this->movie();
    if (!movie)
        return -1;
    const bool answered = QTest::qWaitFor([&] { return !movie || Answered(*movie); }, waitMs);
    return answered && movie ? timer.elapsed() / 1000.0 : -1;
}

// Far: the seek bar dragged to a time at least a minute away; near: the arrow
// key that moves 5 s. The seek has landed once a new frame is painted at the
// target: libmpv gives the target as the position while it seeks, before any
// picture from there.
bool Soak::seekOnce(bool far, double& seconds)
{
    MovieWidget* movie = this->movie();
    if (!movie)
        return false;
    // The length must be known and well above two minutes here, or the range below would be empty
    // or the search for a far target might not end. seeks() sees to that by waiting for more than
    // 600 s.
    const double duration = movie->duration();
    const double from = movie->position();
    double target;
    if (far) {
        // With 1200 s, targets lie between 30 and 1140 s. They are drawn again until one is at
        // least 60 s from the present position: at 600 s, anything between 540 and 660 is refused.
        std::uniform_real_distribution<double> anywhere(30, duration - 60);
        do
            target = anywhere(m_random);
        while (std::abs(target - from) < 60);
    } else {
        // Forward, except in the last minute, where it goes back so as not to run into the end:
        // from 100 s to 105 s, but from 1150 s to 1145 s.
        target = from > duration - 60 ? from - 5 : from + 5;
    }
    // The range of positions that counts as there. A far seek to 700 s accepts 697 to 715 s; a
    // near one from 100 s to 105 s accepts 102 to 109 s, and one back from 1150 s to 1145 s
    // accepts 1142 to 1149 s. The starting position lies outside in each case, so a seek cannot
    // count as landed before anything has moved.
    const double low = target - 3;
    const double high = far ? target + 15 : target + 4;
    QElapsedTimer timer;
    timer.start();
    if (far) {
        QSlider* bar = SeekBar(*movie);
        if (!bar)
            return false;
        // Pressed, moved and released in this order, so the slider sends the same signals as under
        // a mouse; setting its value alone would not look like a drag. The position is in
        // milliseconds: 812.345 s becomes 812345.
        bar->setSliderDown(true);
        bar->setSliderPosition(int(std::lround(target * 1000)));
        bar->setSliderDown(false);
    } else {
        QTest::keyClick(movie, target < from ? Qt::Key_Left : Qt::Key_Right);
    }
    const QPointer<MovieWidget> watched(movie);
    // The number of frames painted when the position first came into the range; -1 until then.
    int framesThere = -1;
    const bool landed = QTest::qWaitFor(
        [&] {
            // A deleted movie ends the wait at once instead of after the full time; the return
            // below then reports that the seek did not land.
            if (!watched)
                return true;
            const bool there = watched->position() >= low && watched->position() <= high;
            // Only remembers the count; it takes one more frame to land. If the position first
            // fits at frame 500, the seek has landed at frame 501, provided the position is still
            // in the range then.
            if (framesThere < 0 && there)
                framesThere = watched->framesRendered();
            return framesThere >= 0 && there && watched->framesRendered() > framesThere;
        },
        LandWaitMs);
    // Set after a miss too, where it is about the length of the wait; the caller uses it only when
    // the seek landed.
    seconds = timer.elapsed() / 1000.0;
    return landed && watched;
}

// Plays the movie once and makes all the seeks in it. Failing to start, or having no length, ends
// this part but not the session.
void Soak::seeks(const char* title, const QString& url, int count)
{
    Progress("%s: %d seeks", title, count);
    // play() is content with a message, so the frames are checked as well: a movie that only shows
    // an error cannot be sought in.
    if (play(url) < 0 || !movie() || movie()->framesRendered() == 0) {
        problem(QStringLiteral("%1: the movie did not start").arg(QLatin1String(title)));
        return;
    }
    // The length may come after the first frame, and seekOnce() works out its targets from it.
    if (!QTest::qWaitFor([&] { return movie() && movie()->duration() > 600; }, 10000)) {
        problem(QStringLiteral("%1: no length").arg(QLatin1String(title)));
        return;
    }
    QList<double> far;
    QList<double> near;
    int missed = 0;
    // About six progress lines for each call: every 50 seeks of 300. At least 1, since it is a
    // divisor below and count / 6 is 0 for fewer than six.
    const int step = std::max(1, count / 6);
    for (int i = 0; i < count; ++i) {
        double seconds = 0;
        // Far and near take turns, starting with far, so 300 seeks are 150 of each, and each near
        // seek follows a far one.
        const bool isFar = i % 2 == 0;
        if (seekOnce(isFar, seconds))
            (isFar ? far : near).append(seconds);
        else
            ++missed;
        // Once the movie shows a message or is gone, further seeks would tell nothing, so the
        // series ends here; the misses so far are still reported below.
        if (!movie() || !movie()->message().isEmpty()) {
            problem(QStringLiteral("%1: after seek %2 the movie says \"%3\"")
                        .arg(QLatin1String(title)).arg(i + 1).arg(movie() ? movie()->message() : QStringLiteral("(gone)")));
            break;
        }
        if ((i + 1) % step == 0 || i + 1 == count)
            Progress("  %d/%d, %d did not land within %d s, median far %s, near %s; %s", i + 1, count, missed,
                     LandWaitMs / 1000, Seconds(Median(far)).constData(), Seconds(Median(near)).constData(),
                     qPrintable(FiguresText(ReadProcessFigures())));
    }
    if (missed > 0)
        problem(QStringLiteral("%1: %2 of %3 seeks did not land within %4 s")
                    .arg(QLatin1String(title)).arg(missed).arg(count).arg(LandWaitMs / 1000));
}

// With recorded false the movies are played and watched in the same way, but their times stay out
// of the comparison at the end.
void Soak::movies(int count, bool recorded)
{
    Progress("movies one after another: %d", count);
    const int kinds = int(MovieKind::Count);
    // Ten at each end, or half of a short series, so that the two groups cannot overlap: 200
    // movies give 10, 8 give 4, and a single one gives 0, with nothing compared.
    const int ends = std::min(10, count / 2);
    QList<Compared> compared(count, Compared::No);
    // For each of the first movies, the latest one of the same kind not yet taken is sought from
    // the end. With 200 movies and 8 kinds, movie 0 is paired with 192, movie 7 with 199 and movie
    // 8, again of kind 0, with 184. In a short series there may be no partner: of 8 movies, the
    // last four are all of other kinds than the first four.
    for (int i = 0; i < ends; ++i) {
        compared[i] = Compared::First;
        for (int last = count - 1; last >= ends; --last) {
            if (last % kinds == i % kinds && compared[last] == Compared::No) {
                compared[last] = Compared::Last;
                break;
            }
        }
    }
    const int step = std::max(1, count / 8);
    for (int i = 0; i < count; ++i) {
        const auto kind = MovieKind(i % kinds);
        // Stalled movies are waited on where compared and every other time
        // between; otherwise left, as a person gives up on one.
        bool waited = true;
        // The counter moves only for movies that are not compared, as || skips the right side
        // otherwise. The first of these is waited on for the full time, the next left after
        // AbandonMs, and so on, also from one call to the next.
        if (kind == MovieKind::Stalled)
            waited = compared[i] != Compared::No || m_stalledMovies++ % 2 == 0;
        const double seconds = play(m_sources.movies.value(kind), waited ? AnswerWaitMs : AbandonMs);
        if (recorded)
            m_movieRuns.append({kind, seconds, waited, compared[i]});
        // Having no answer is a problem only where the full time was given; for a movie left early
        // it is what is expected.
        if (waited && seconds < 0)
            problem(QStringLiteral("movie %1 (%2): neither a frame nor a message within %3 s")
                        .arg(i + 1).arg(QLatin1String(KindName(kind))).arg(AnswerWaitMs / 1000));
        if (seconds >= 0)
            QTest::qWait(DwellMs);
        if ((i + 1) % step == 0 || i + 1 == count)
            Progress("  %d/%d; %s", i + 1, count, qPrintable(FiguresText(ReadProcessFigures())));
    }
}

// Plays a movie in the main window, then opens the full screen over it and works there from a
// lambda given to ModalHelper. That lambda has to be handed over before the action is triggered,
// and failure() is read once trigger() has returned.
void Soak::fullScreens(int count)
{
    Progress("full screen opened and closed while playing: %d", count);
    QList<double> shown;
    for (int i = 0; i < count; ++i) {
        // The local clip and the one from nginx take turns.
        if (play(i % 2 == 0 ? m_sources.local : m_sources.httpClip) < 0) {
            problem(QStringLiteral("full screen %1: the movie did not start").arg(i + 1));
            continue;
        }
        // Captured by the lambda but started only just before the menu signal, so the time covers
        // opening the window up to its first frame.
        QElapsedTimer timer;
        ModalHelper fullScreen(&m_fullScreen, [&] {
            // The full screen has a browser and a movie of its own, so this is not the movie that
            // play() started and the wait is for its own first frame.
            const QPointer<MovieWidget> movie = m_fullScreen.WebBrowser1->movie();
            if (QTest::qWaitFor([&] { return movie && movie->framesRendered() > 0; }, AnswerWaitMs))
                shown.append(timer.elapsed() / 1000.0);
            else
                problem(QStringLiteral("full screen %1: no frame").arg(i + 1));
            QTest::qWait(DwellMs);
            // No other step here closes the window, so this must be reached in the failing case as
            // well; that is why the missing frame above is only noted.
            QTest::keyPress(m_fullScreen.WebBrowser1, Qt::Key_Space);
            QTest::keyRelease(m_fullScreen.WebBrowser1, Qt::Key_Space);
        }, 2 * AnswerWaitMs);
        timer.start();
        // Triggering an action directly does not open its menu. The signal is sent by hand so that
        // whatever the window does when the menu opens is done first; a disabled action would
        // ignore the trigger.
        emit m_form.View1->aboutToShow();
        m_form.FullScreen1->trigger();
        if (!fullScreen.failure().isEmpty())
            problem(QStringLiteral("full screen %1: %2").arg(i + 1).arg(fullScreen.failure()));
        if ((i + 1) % std::max(1, count / 5) == 0 || i + 1 == count)
            Progress("  %d/%d, median to the first frame %s; %s", i + 1, count, Seconds(Median(shown)).constData(),
                     qPrintable(FiguresText(ReadProcessFigures())));
    }
}

// Each turn adds one favourite, checks the number of entries, opens the menu and chooses one.
// Entries are not removed here, so the menu grows over the whole session and its opening is
// exercised at growing length.
void Soak::favourites(int count)
{
    Progress("favourites added and chosen: %d", count);
    QList<double> chosen;
    for (int i = 0; i < count; ++i) {
        const int number = m_favourites++;
        // Every fourth favourite is an address, the numbers 3, 7, 11 and so on. The number in the
        // query makes each address a different one, while nginx still serves the same clip.
        if (number % 4 == 3) {
            // An address, added from the Favorites menu while it plays.
            play(m_sources.httpClip + QStringLiteral("?favourite=%1").arg(number));
            emit m_form.Favorites->aboutToShow();
            m_form.AddToFavorites1->trigger();
        } else {
            // Three digits with leading zeros, such as favourite007.flv; main() makes the links
            // with the same format, and the two have to stay alike.
            m_form.FileListBox1->selectName(QStringLiteral("favourite%1.flv").arg(number, 3, 10, QLatin1Char('0')));
            m_form.AddToFavorites2->trigger();
        }
        const auto entries = int(m_form.favoriteSources().size());
        // Number counts from 0, so after adding number 7 there should be 8 entries. When an entry
        // is missing, the choice below still goes on with those that are there; only an empty menu
        // is skipped, as it has no row to choose and would make the remainder below divide by
        // zero.
        if (entries != number + 1) {
            problem(QStringLiteral("favourite %1: %2 entries in the menu").arg(number + 1).arg(entries));
            if (entries == 0)
                continue;
        }
        // The one just added, or any earlier one.
        const int row = i % 2 == 0 ? entries - 1 : int(m_random() % unsigned(entries));
        // popup() returns at once, where exec() would hold this function until the menu closed.
        // The wait then gives the menu the events it needs to appear.
        m_form.Favorites->popup(QPoint(0, 0));
        if (!QTest::qWaitFor([&] { return m_form.Favorites->isVisible(); }, 5000)) {
            problem(QStringLiteral("favourite %1: the Favorites menu did not open").arg(number + 1));
            continue;
        }
        QElapsedTimer timer;
        timer.start();
        // Read before choosing, so that what then plays can be compared with what the row held.
        const QString source = m_form.favoriteSources().value(row);
        m_form.favoriteList()->choose(row);
        const QPointer<MovieWidget> movie = this->movie();
        // Checked without waiting: the choice has to have set the source and made the movie by the
        // time choose() returns. Only the answer is waited for.
        if (m_form.CurrentFLV != source || !movie)
            problem(QStringLiteral("favourite %1: choosing entry %2 did not play %3").arg(number + 1).arg(row).arg(source));
        else if (QTest::qWaitFor([&] { return !movie || Answered(*movie); }, AnswerWaitMs) && movie)
            chosen.append(timer.elapsed() / 1000.0);
        else
            problem(QStringLiteral("favourite %1: no frame or message").arg(number + 1));
        QTest::qWait(DwellMs);
        if ((i + 1) % std::max(1, count / 5) == 0 || i + 1 == count)
            Progress("  %d/%d, median choice to the first frame %s; %s", i + 1, count, Seconds(Median(chosen)).constData(),
                     qPrintable(FiguresText(ReadProcessFigures())));
    }
}

// Two windows are open inside each other here: the outer helper works in the capture window, and
// from there triggers saving with an inner helper for the save dialog. Each lambda has to close
// its window, or the trigger that opened it would not return.
void Soak::screenshots(int count)
{
    Progress("screenshots taken and saved: %d", count);
    int saved = 0;
    for (int i = 0; i < count; ++i) {
        // A new movie for every five screenshots, local for 0 to 4, from nginx for 5 to 9, and so
        // on; play() is not called for the others. When it fails, only this one screenshot is
        // skipped.
        if (i % 5 == 0 && play(i / 5 % 2 == 0 ? m_sources.local : m_sources.httpClip) < 0) {
            problem(QStringLiteral("screenshot %1: the movie did not start").arg(i + 1));
            continue;
        }
        // JPEG for even numbers, bitmap for odd ones.
        const bool bitmap = i % 2 == 1;
        // Without an extension: the file is expected below under the one that belongs to the
        // chosen type, so this also checks that the saving adds it.
        const QString name = QStringLiteral("shot%1").arg(m_shots++, 3, 10, QLatin1Char('0'));
        const QString file = QDir(m_sources.shotsFolder).filePath(name);
        QFileDialog* dialog = m_capture.SaveDialog1;
        ModalHelper capture(&m_capture, [&] {
            ModalHelper save(dialog, [&] {
                auto* types = dialog->findChild<QComboBox*>(QStringLiteral("fileTypeCombo"));
                const int type = types->findText(bitmap ? BitmapFilter : JpegFilter);
                // Setting the index from code does not send activated(), which Qt keeps for
                // choices made by the user, so it is sent by hand. Without it the dialog would
                // show the new type but not act on it.
                if (type != types->currentIndex()) {
                    types->setCurrentIndex(type);
                    emit types->activated(type);
                }
                auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
                name->setText(file);
                QTest::keyClick(name, Qt::Key_Return);
                // When Return did not close the dialog, it is closed here without saving, so that
                // the session goes on; the missing file is then noted below.
                if (dialog->isVisible())
                    dialog->reject();
            }, AnswerWaitMs);
            m_capture.SaveAs1->trigger();
            if (!save.failure().isEmpty())
                problem(QStringLiteral("screenshot %1, save dialog: %2").arg(i + 1).arg(save.failure()));
            m_capture.close();
        }, 2 * AnswerWaitMs);
        m_form.ScreenShot1->trigger();
        if (!capture.failure().isEmpty())
            problem(QStringLiteral("screenshot %1, capture window: %2").arg(i + 1).arg(capture.failure()));
        // Looked at only after both windows have closed. A file that does not exist has size 0, so
        // missing and empty ones are reported alike.
        const QFileInfo written(file + (bitmap ? ".bmp" : ".jpg"));
        if (written.size() > 0)
            ++saved;
        else
            problem(QStringLiteral("screenshot %1: %2 not written").arg(i + 1).arg(written.fileName()));
        // Removed at once, so the folder stays small however many are taken.
        QFile::remove(written.filePath());
        if ((i + 1) % std::max(1, count / 5) == 0 || i + 1 == count)
            Progress("  %d/%d, %d saved; %s", i + 1, count, saved, qPrintable(FiguresText(ReadProcessFigures())));
    }
}

// Stops the player, waits for the process to come to rest, takes the figures and keeps them as a
// Phase. The value returned is the one just kept; main() uses it for the levels after the warm-up
// and at the end.
SoakFigures Soak::settle(const QString& title)
{
    m_form.ResetPlayer();
    // Movies end on threads of their own, a moment after they are left.
    QElapsedTimer timer;
    timer.start();
    SoakFigures last = ReadProcessFigures();
    // The time of the last change in threads or descriptors. The loop runs for at least 3 s and at
    // most about 25 s, and between these until 2 s have passed without a change: with the last
    // change at 2.5 s it ends at about 4.5 s, with none at all at about 3 s. Memory is not looked
    // at here.
    qint64 steadySince = 0;
    while (timer.elapsed() < 25000 && (timer.elapsed() < 3000 || timer.elapsed() - steadySince < 2000)) {
        QTest::qWait(250);
        const SoakFigures now = ReadProcessFigures();
        if (now.threads != last.threads || now.descriptors != last.descriptors)
            steadySince = timer.elapsed();
        last = now;
    }
    // Before the figures are read, so that they leave out what the allocator could give back.
    if (qEnvironmentVariableIsSet("SOAK_TRIM"))
        malloc_trim(0);
    const SoakFigures figures = ReadSoakFigures();
    const MemoryFigures memory = ReadMemoryFigures();
    m_phases.append({title, figures, memory});
    Progress("%s, settled after %.1f s: %s", qPrintable(title), timer.elapsed() / 1000.0, qPrintable(FiguresText(figures)));
    if (qEnvironmentVariableIsSet("SOAK_MAPS"))
        PrintMappingChanges(m_mappings, ReadMappings());
    // Read again after the report, so that memory taken for making it belongs to the starting
    // point of the next comparison and is not shown there as growth.
    m_mappings = ReadMappings();
    return figures;
}

// Two tables with a row for each phase: counts and X resources first, then where the resident
// memory lies. The widths in the headings and in the rows belong together, so a column has to be
// changed in both.
void PrintTable(const QList<Phase>& phases)
{
    std::printf("\n%-34s %7s %6s %7s %4s %8s | %7s %7s %7s %10s %6s %5s\n", "", "threads", "descr.", "sockets", "TCP",
                "RSS MB", "X cl.", "windows", "pixmaps", "pixmap kB", "other", "shm");
    for (const Phase& phase : phases) {
        const SoakFigures& f = phase.figures;
        std::printf("%-34s %7d %6d %7d %4d %8.1f | ", qPrintable(phase.title), f.threads, f.descriptors, f.sockets,
                    f.tcpSockets, f.residentMb);
        // Dashes instead of zeros when the X figures could not be read, as a zero would look like
        // a measurement.
        if (f.xRead)
            std::printf("%7d %7d %7d %10lld %6d", f.xClients, f.xWindows, f.xPixmaps, f.xPixmapBytes / 1024, f.xOther);
        else
            std::printf("%7s %7s %7s %10s %6s", "-", "-", "-", "-", "-");
        std::printf(" %5d\n", f.sharedSegments);
    }
    std::printf("\nresident memory, MB: %-14s %6s %13s %9s %6s %6s | %8s %6s %6s\n", "", "heap", "arenas", "anonymous",
                "files", "shared", "malloc:", "in use", "free");
    for (const Phase& phase : phases) {
        // The "in use" column adds the blocks that malloc mapped separately to those in its heaps;
        // "free" is what it holds without using.
        const MemoryFigures& m = phase.memory;
        std::printf("%-34s %6.1f %7.1f (%3d) %9.1f %6.1f %6.1f | %8.1f %6.1f\n", qPrintable(phase.title), m.heapMb,
                    m.arenasMb, m.arenas, m.anonymousMb, m.filesMb, m.sharedMb, m.mallocUsedMb + m.mallocMappedMb,
                    m.mallocFreeMb);
    }
}

const char* Verdict(bool met)
{
    return met ? "met" : "NOT met";
}

// Each kind's mean time to its first frame or message among the first movies
// against the last ones; on time when no more than 25 % or 0.25 s later.
bool PrintOnTime(const QList<MovieRun>& runs)
{
    const auto ends
        = std::count_if(runs.begin(), runs.end(), [](const MovieRun& run) { return run.compared == Compared::First; });
    // Nothing was compared, as when the movies part was not chosen or had a single movie; that
    // counts as met, and no table is printed.
    if (ends == 0)
        return true;
    std::printf("\nfirst frame or message, the first %d movies against the last %d of the same kinds (means):\n",
                int(ends), int(ends));
    bool met = true;
    for (int k = 0; k < int(MovieKind::Count); ++k) {
        QList<double> first;
        QList<double> last;
        int unanswered = 0;
        for (const MovieRun& run : runs) {
            if (int(run.kind) != k || run.compared == Compared::No)
                continue;
            // Kept out of the means, which a -1 would pull down, and counted instead: one is
            // enough to fail its kind.
            if (run.seconds < 0) {
                ++unanswered;
                continue;
            }
            (run.compared == Compared::First ? first : last).append(run.seconds);
        }
        if (first.isEmpty() && last.isEmpty() && unanswered == 0)
            continue;
        const double before = Mean(first);
        const double after = Mean(last);
        // The larger of the two allowances holds: from 0.40 s up to 0.65 s is on time, from 2.00 s
        // up to 2.50 s. They meet at 1 s, so the fixed quarter second governs the quick kinds and
        // the percentage the slow ones.
        const bool onTime = unanswered == 0 && !first.isEmpty() && !last.isEmpty()
                            && after <= std::max(before * 1.25, before + 0.25);
        // A kind seen at one end only cannot be compared, so it does not spoil the result unless
        // one of its movies went unanswered.
        met &= onTime || (first.isEmpty() != last.isEmpty() && unanswered == 0);
        std::printf("  %-16s %8s -> %8s%s  %s\n", KindName(MovieKind(k)), Seconds(before).constData(),
                    Seconds(after).constData(),
                    unanswered ? qPrintable(QStringLiteral(" (%1 unanswered)").arg(unanswered)) : "",
                    first.isEmpty() || last.isEmpty() ? "(not in both)" : Verdict(onTime));
    }
    return met;
}

// Compares the levels after the warm-up with those at the end; the phases between are only in the
// tables. It prints verdicts and does not change the program's exit code.
void PrintGoals(const SoakFigures& warm, const SoakFigures& end, const QList<MovieRun>& runs)
{
    std::printf("\ngoals, after warm-up -> end:\n");
    // A difference in either direction counts for threads and descriptors: 40 to 37 is not met
    // either. Memory and X resources may shrink freely.
    std::printf("  threads      %4d -> %4d (within 2): %s\n", warm.threads, end.threads,
                Verdict(std::abs(end.threads - warm.threads) <= 2));
    std::printf("  descriptors  %4d -> %4d (within 2): %s\n", warm.descriptors, end.descriptors,
                Verdict(std::abs(end.descriptors - warm.descriptors) <= 2));
    std::printf("  resident memory %.1f -> %.1f MB, grew %.1f MB (goal under 10 MB): %s\n", warm.residentMb, end.residentMb,
                end.residentMb - warm.residentMb, Verdict(end.residentMb - warm.residentMb < 10));
    const bool shared = end.sharedSegments <= warm.sharedSegments;
    if (warm.xRead && end.xRead) {
        // Each kind of resource must stay level by itself, so fewer windows do not make up for
        // more pixmaps.
        const bool x = end.xClients <= warm.xClients && end.xWindows <= warm.xWindows && end.xPixmaps <= warm.xPixmaps
                       && end.xPixmapBytes <= warm.xPixmapBytes && end.xOther <= warm.xOther;
        std::printf("  X resources: clients %d -> %d, windows %d -> %d, pixmaps %d -> %d (%lld -> %lld kB), other %d -> %d;"
                    " shared-memory segments %d -> %d (no growth): %s\n",
                    warm.xClients, end.xClients, warm.xWindows, end.xWindows, warm.xPixmaps, end.xPixmaps,
                    warm.xPixmapBytes / 1024, end.xPixmapBytes / 1024, warm.xOther, end.xOther, warm.sharedSegments,
                    end.sharedSegments, Verdict(x && shared));
    } else {
        std::printf("  X resources not read: xrestop did not run (apt-get install xrestop)\n");
        std::printf("  shared-memory segments %d -> %d (no growth): %s\n", warm.sharedSegments, end.sharedSegments,
                    Verdict(shared));
    }
    // PrintOnTime() prints its own table while the argument is being worked out, so that table
    // stands above this line.
    std::printf("  movies on time at the end: %s\n", Verdict(PrintOnTime(runs)));
}

// Never 0, however small the scale: 300 at 0.1 gives 30, and 50 at 0.001 gives 1.
int Scaled(double scale, int count)
{
    return std::max(1, int(std::lround(count * scale)));
}

} // namespace

int main(int argc, char* argv[])
{
    // The two child roles come before everything else: each makes its own application object and
    // must not start the clock, the servers or the session.
    if (argc > 1 && qstrcmp(argv[1], "--stalling-server") == 0)
        return RunStallingServer(argc, argv);
    if (IsOpenGlProbe())
        return AnswerOpenGlProbe(argc, argv);
    Clock.start();
    // As the program.
    TuneAllocator();
    const double scale = qEnvironmentVariableIsSet("SOAK_SCALE") ? qEnvironmentVariable("SOAK_SCALE").toDouble() : 1.0;
    // Text that is not a number reads as 0 and is refused. The test is written as a negated range
    // so that NaN fails it as well, since comparisons with NaN are false.
    if (!(scale > 0 && scale <= 10)) {
        std::fprintf(stderr, "SOAK_SCALE must be a number above 0, at most 10\n");
        return 1;
    }
    // For finding where memory goes: the parts to run (seeks, movies,
    // fullscreens, favourites, screenshots), and how many times.
    const QStringList only = qEnvironmentVariable("SOAK_ONLY").split(',', Qt::SkipEmptyParts);
    // Without a list all parts run. Otherwise names must match exactly; an unknown one simply
    // chooses nothing.
    const auto chosen = [&only](const char* part) { return only.isEmpty() || only.contains(QLatin1String(part)); };
    // Text that is not a whole number reads as 0 and is refused below.
    const int rounds = qEnvironmentVariableIsSet("SOAK_ROUNDS") ? qEnvironmentVariableIntValue("SOAK_ROUNDS") : 1;
    if (rounds < 1 || rounds > 20) {
        std::fprintf(stderr, "SOAK_ROUNDS must be a whole number from 1 to 20\n");
        return 1;
    }
    // Before the QApplication is made, because that is when Qt loads its platform plugin.
    PreferEglOnX11();
    QApplication app(argc, argv);
    AskForOpenGlInChild(QCoreApplication::applicationFilePath());
    // The window and pixmap figures come from an X server, so other platforms, such as Wayland or
    // offscreen, are turned down before anything is made.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        std::fprintf(stderr, "needs an X server of its own: xvfb-run -a -s \"-screen 0 1280x1024x24\" %s\n", argv[0]);
        return 1;
    }
    QTemporaryDir certificates;
    if (!certificates.isValid() || !MakeCertificates(certificates.path(), "Korvalo Soak CA")) {
        std::fprintf(stderr, "could not make the test certificates\n");
        return 1;
    }
    // Read by each movie's reader.
    qputenv("SSL_CERT_FILE", certificates.filePath("ca.pem").toLocal8Bit());
    // Held by a pointer, like the stalling server, so that the quick exit at the end can stop it
    // without leaving main() in the usual way.
    auto server = std::make_unique<NginxServer>(NginxServer::Options{
        RateLimitKilobytes, false, certificates.filePath("server.pem"), certificates.filePath("server.key")});
    if (!server->error().isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(server->error()));
        return 1;
    }
    // Whether it started is checked further down, together with the movies.
    auto stalling = std::make_unique<const StallingServer>();
    // Stands in for the program's own folder: AppPath points here, and Recent.dat, the clips and
    // the screenshots lie in it.
    QTemporaryDir program;
    const QDir served(server->folder());
    const QDir folder(program.path());
    Sources sources;
    sources.clipsFolder = folder.filePath("clips");
    sources.shotsFolder = folder.filePath("shots");
    folder.mkpath("clips");
    folder.mkpath("shots");
    const QDir clips(sources.clipsFolder);
    sources.local = clips.filePath("clip.flv");
    QString error;
    const bool made = MakeMovies(served, clips, error);
    if (!made || !stalling->running()) {
        std::fprintf(stderr, "could not make the movies or start the servers %s\n", qPrintable(error));
        return 1;
    }
    std::printf("fixtures made in %.0f s: a 20-minute FLV without keyframe index (%.1f MB), 30 s clips\n",
                Clock.elapsed() / 1000.0, QFileInfo(served.filePath("twenty.flv")).size() / 1e6);
    sources.httpClip = server->httpUrl("clip.flv");
    sources.twentyHttp = server->httpUrl("twenty.flv");
    sources.twentyHttps = server->httpsUrl("twenty.flv");
    // Every kind needs an entry, as movies() would otherwise play an empty source. missing.flv and
    // nothere.flv are not made anywhere; that is what makes them the missing file and the 404.
    sources.movies = {{MovieKind::Local, sources.local},
                      {MovieKind::Mp4InFlv, clips.filePath("mp4inside.flv")},
                      {MovieKind::SoundOnly, clips.filePath("soundonly.flv")},
                      {MovieKind::Broken, clips.filePath("broken.flv")},
                      {MovieKind::Missing, clips.filePath("missing.flv")},
                      {MovieKind::NotFound, server->httpUrl("nothere.flv")},
                      {MovieKind::Stalled, stalling->url("stalls.flv")},
                      {MovieKind::Https, server->httpsUrl("clip.flv")}};

    // Counts at scale 1; SOAK_SCALE 0.5 gives 150, 100, 25, 100 and 25. The seeks are made twice,
    // once over each protocol.
    const int seekCount = Scaled(scale, 300);
    const int movieCount = Scaled(scale, 200);
    const int fullScreenCount = Scaled(scale, 50);
    const int favouriteCount = Scaled(scale, 200);
    const int screenshotCount = Scaled(scale, 50);
    // Used both for the number of links and for the warm-up itself, as favourites() numbers on
    // from there. With the default settings that makes 202 links, favourite000.flv to
    // favourite201.flv.
    constexpr int WarmFavourites = 2;
    // Favourites from the file list name files of their own.
    for (int i = 0; i < WarmFavourites + rounds * favouriteCount; ++i)
        QFile::link(sources.local, clips.filePath(QStringLiteral("favourite%1.flv").arg(i, 3, 10, QLatin1Char('0'))));
    // The folder pane starts in the clips' folder.
    QFile recent(folder.filePath("Recent.dat"));
    recent.open(QIODevice::WriteOnly);
    recent.write(QFile::encodeName(sources.clipsFolder) + "\r\n");
    recent.close();

    // The windows as the program makes them, the message boxes answered.
    RecordingDialogs dialogs;
    // The other windows are children of this one and are deleted with it, so none of them is freed
    // by hand.
    auto form = std::make_unique<TMainForm>();
    // Set, with its closing slash, before FormCreate(), as are the attached windows, so that they
    // are in place when the form sets itself up.
    form->AppPath = program.path() + "/";
    form->attach(*new TURLForm(form->state(), form.get()));
    form->attach(*new TAboutForm(form.get()));
    auto* fullScreen = new TFullScreenForm(form->state(), form.get());
    form->attach(*fullScreen);
    auto* capture = new TCaptureForm(form->state(), form.get());
    form->attach(*capture);
    form->FormCreate();
    // Works on references to both windows, so it is made after them and has to go before them at
    // the end.
    auto desktop = std::make_unique<DesktopPlayback>(*form, *fullScreen);
    form->show();
    if (!QTest::qWaitForWindowExposed(form.get())) {
        std::fprintf(stderr, "the main window did not show\n");
        return 1;
    }

    Soak soak(*form, *fullScreen, *capture, sources);
    // Also takes the first mappings, so that the next settle() has something to compare with.
    soak.settle(QStringLiteral("start"));
    soak.seeks("warm-up, seeks over http", sources.twentyHttp, 6);
    soak.seeks("warm-up, seeks over https", sources.twentyHttps, 6);
    // One movie of each kind, not recorded, so that what is loaded at first use does not slow the
    // first of the compared movies.
    soak.movies(int(MovieKind::Count), false);
    soak.fullScreens(2);
    soak.favourites(WarmFavourites);
    // One JPEG and one bitmap, so both ways of saving have been used once before the level is
    // taken.
    soak.screenshots(2);
    // The level that the goals are measured from. Anything a step sets up once and keeps should
    // have been set up by now, or it would count as growth.
    const SoakFigures warm = soak.settle(QStringLiteral("after warm-up"));

    for (int round = 1; round <= rounds; ++round) {
        const QString after = rounds > 1 ? QStringLiteral("round %1, after ").arg(round) : QStringLiteral("after ");
        if (chosen("seeks")) {
            soak.seeks("seeks over http", sources.twentyHttp, seekCount);
            soak.settle(after + QStringLiteral("%1 seeks over http").arg(seekCount));
            soak.seeks("seeks over https", sources.twentyHttps, seekCount);
            soak.settle(after + QStringLiteral("%1 seeks over https").arg(seekCount));
        }
        if (chosen("movies")) {
            // Only the first round is recorded; movies of later rounds would mix first and last
            // ones of several series.
            soak.movies(movieCount, round == 1);
            soak.settle(after + QStringLiteral("%1 movies").arg(movieCount));
        }
        if (chosen("fullscreens")) {
            soak.fullScreens(fullScreenCount);
            soak.settle(after + QStringLiteral("%1 full screens").arg(fullScreenCount));
        }
        if (chosen("favourites")) {
            soak.favourites(favouriteCount);
            soak.settle(after + QStringLiteral("%1 favourites").arg(favouriteCount));
        }
        // The last round's screenshots are left to the call after the loop, so that their settle()
        // is the one titled as the end. With one round they run only there; with two, the first
        // round's run here and the second's below.
        if (chosen("screenshots") && round < rounds) {
            soak.screenshots(screenshotCount);
            soak.settle(after + QStringLiteral("%1 screenshots").arg(screenshotCount));
        }
    }
    if (chosen("screenshots"))
        soak.screenshots(screenshotCount);
    const SoakFigures end = soak.settle(chosen("screenshots")
                                            ? QStringLiteral("end: after %1 screenshots").arg(screenshotCount)
                                            : QStringLiteral("end"));

    std::printf("\nSOAK_SCALE %g, %.1f minutes", scale, Clock.elapsed() / 60000.0);
    if (rounds > 1 || !only.isEmpty())
        std::printf(", %d round%s of %s", rounds, rounds > 1 ? "s" : "", only.isEmpty() ? "every part" : qPrintable(only.join(", ")));
    PrintTable(soak.phases());
    PrintGoals(warm, end, soak.movieRuns());

    // Apart from the main window, a window still showing here is one that some step did not close.
    QStringList windows;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window != form.get() && window->isVisible())
            windows.append(window->metaObject()->className() + QStringLiteral(" \"") + window->windowTitle() + '"');
    }
    // Equal texts are counted together, so a message that came up with every broken movie takes
    // one line.
    QMap<QString, int> boxes;
    for (const RecordingDialogs::Box& box : dialogs.boxes())
        ++boxes[box.text];
    std::printf("\nmessage boxes:%s\n", boxes.isEmpty() ? " none" : "");
    for (auto box = boxes.cbegin(); box != boxes.cend(); ++box)
        std::printf("  %4d x \"%s\"\n", box.value(), qPrintable(box.key()));
    std::printf("windows left open: %s\n", windows.isEmpty() ? "none" : qPrintable(windows.join(", ")));
    std::printf("problems seen: %s\n", soak.problems().isEmpty() ? "none" : "");
    for (const QString& problem : soak.problems())
        std::printf("  %s\n", qPrintable(problem));
    // Needed before the quick exit below, which need not write out what stdout still holds.
    std::fflush(stdout);
    // Under heaptrack, what the session still holds then shows as leaked;
    // only the servers and folders go.
    if (qEnvironmentVariableIsSet("SOAK_QUICK_EXIT")) {
        // _Exit() runs no destructors, so the child processes and the temporary folders have to be
        // cleared away by hand, or they would outlive the program.
        stalling.reset();
        server.reset();
        program.remove();
        certificates.remove();
        std::_Exit(0);
    }

    // In this order, as the playback refers to windows that the form owns.
    desktop.reset();
    form.reset();
    return 0;
}
