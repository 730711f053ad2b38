// "ScreenShot" while a 640x360 H.264 FLV plays in the main window: the time
// from the click to the capture window painting its picture, then the time to
// encode and write the 498x373 picture as JPEG (quality 100) and as bitmap,
// beside ImageMagick's convert writing the same picture in the same run (its
// figure is a whole process: start, reading a PPM, encoding, writing).
// Run it under an X server, e.g. xvfb-run. Goals: window shown within 100 ms;
// JPEG write no slower than convert.
#include "app/tmainform.h"
#include "capture/imagebox.h"
#include "capture/tcaptureform.h"
#include "firstpaint.h"
#include "mediantime.h"
#include "platform/base/atomicfile.h"
#include "platform/images/bmpwriter.h"
#include "platform/images/jpegwriter.h"
#include "platform/movie/moviewidget.h"
#include "platform/pagehost/webbrowser.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

constexpr int Runs = 15;

// Runs a program to its end, its output passed through to this one's. A program that cannot be
// started makes waitForFinished return false, so a missing tool counts as a failure, like a crash,
// a non-zero exit code or more than 120 s.
bool Run(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, arguments);
    return process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// The clip is 60 s at 25 frames a second, 1500 frames without sound, long enough that 16 shots
// with a 100 ms pause after each fit well inside it on an ordinary run.
bool MakeClip(const QString& path)
{
    return Run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-nostdin", "-y", "-f", "lavfi", "-i",
                          "testsrc2=size=640x360:rate=25:duration=60", "-c:v", "libx264", "-preset", "veryfast",
                          "-pix_fmt", "yuv420p", "-f", "flv", path});
}

// Waits while still handling events; a plain sleep would hold up this thread's painting and
// timers. The 10 ms limit keeps one busy call from running far past the wanted time.
void Pump(int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

double ScreenShotToShown(TMainForm& form, TCaptureForm& capture)
{
    // The capture window closes once it has painted its picture.
    FirstPaint paint(*capture.Image1, [&capture] { capture.close(); });
    const double ms = paint.time([&form] { form.ScreenShot1->trigger(); });
    // The figure is already taken, so this pause adds nothing to it. It lets events left over from
    // closing the window be handled before the next click.
    Pump(100);
    return ms;
}

const char* Verdict(bool met)
{
    return met ? "met" : "MISSED";
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // Declared before the form, so it is destroyed after it: the folder AppPath points into
    // outlives the form, then goes with the clip and pictures.
    QTemporaryDir dir;
    const QString clip = dir.filePath("clip.flv");
    if (!MakeClip(clip)) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }

    auto form = std::make_unique<TMainForm>();
    form->AppPath = dir.path() + "/";
    auto* capture = new TCaptureForm(form->state(), form.get());
    form->attach(*capture);
    form->show();
    form->CurrentFLV = clip;
    form->PlayFLV();
    // Waits at most 200 x 50 ms = 10 s for more than 10 rendered frames, so that the shots are
    // taken with playback well under way.
    for (int waited = 0; waited < 200; ++waited) {
        if (form->WebBrowser1->movie() && form->WebBrowser1->movie()->framesRendered() > 10)
            break;
        Pump(50);
    }
    // Looser than the loop's condition: a slow machine that managed 1 to 10 frames in the 10 s
    // still goes on, and only a movie with none stops here.
    if (!form->somethingPlaying() || !form->WebBrowser1->movie()
        || form->WebBrowser1->movie()->framesRendered() == 0) {
        std::fprintf(stderr, "the movie did not play (is there an X server?)\n");
        return 1;
    }

    const double firstShown = ScreenShotToShown(*form, *capture);
    // The times are collected by hand because timing the whole call would count its 100 ms pause
    // too. Of 15 sorted values, index 7 is the middle one.
    std::vector<double> shownTimes;
    for (int i = 0; i < Runs; ++i)
        shownTimes.push_back(ScreenShotToShown(*form, *capture));
    std::sort(shownTimes.begin(), shownTimes.end());
    const double shownMedian = shownTimes[shownTimes.size() / 2];

    const QImage picture = capture->Image1->picture();
    const QString jpeg = dir.filePath("shot.jpg");
    const QString bmp = dir.filePath("shot.bmp");
    QByteArray bytes;
    const double jpegEncode = MedianMs(Runs, [&] { bytes = EncodeJpeg(picture, 100); });
    const double jpegTotal = MedianMs(Runs, [&] { ReplaceFileAtomically(jpeg, EncodeJpeg(picture, 100)); });
    // Taken here because the bitmap runs below reuse bytes.
    const qsizetype jpegSize = bytes.size();
    const double bmpEncode = MedianMs(Runs, [&] { bytes = EncodeBmp(picture); });
    const double bmpTotal = MedianMs(Runs, [&] { ReplaceFileAtomically(bmp, EncodeBmp(picture)); });

    const QString ppm = dir.filePath("shot.ppm");
    picture.convertToFormat(QImage::Format_RGB888).save(ppm, "PPM");
    bool convertRan = true;
    const double convertJpeg = MedianMs(Runs, [&] {
        // The &= still calls Run after a failure and keeps that failure, so one bad run out of 30
        // is enough to be noticed below.
        convertRan &= Run("convert", {ppm, "-quality", "100", dir.filePath("convert.jpg")});
    });
    const double convertBmp = MedianMs(Runs, [&] {
        convertRan &= Run("convert", {ppm, "-type", "TrueColor", "BMP3:" + dir.filePath("convert.bmp")});
    });
    // Checked before any figure is printed: a convert that fails at once would give very short
    // times and turn the JPEG verdict into a false "MISSED".
    if (!convertRan) {
        std::fprintf(stderr, "convert (ImageMagick) did not run\n");
        return 1;
    }

    std::printf("ScreenShot while a 640x360 H.264 FLV plays; picture %dx%d; median of %d runs\n", picture.width(),
                picture.height(), Runs);
    std::printf("%-34s %10.1f ms   goal: <= 100 ms (%s)\n", "click to capture window shown", shownMedian,
                Verdict(shownMedian <= 100));
    std::printf("%-34s %10.1f ms\n", "  the first time", firstShown);
    std::printf("%-34s %10s %10s %10s\n", "", "encode", "+ write", "convert");
    std::printf("%-34s %7.1f ms %7.1f ms %7.1f ms   goal: Korvalo <= convert (%s); %lld bytes\n",
                "JPEG, quality 100", jpegEncode, jpegTotal, convertJpeg, Verdict(jpegTotal <= convertJpeg),
                static_cast<long long>(jpegSize));
    std::printf("%-34s %7.1f ms %7.1f ms %7.1f ms\n", "bitmap, 24 bits", bmpEncode, bmpTotal, convertBmp);
    std::printf("(\"+ write\" includes flushing the file to disk before it replaces the old one)\n");
    // A missed goal shows only in the text; the exit code is 1 only when the benchmark could not
    // be carried out.
    return 0;
}
