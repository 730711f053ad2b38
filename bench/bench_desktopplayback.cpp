// What serving MPRIS2 and keeping the screen on add to start-up: the time the
// program spends making them (connecting to the session bus, registering the
// player; the name is asked for without waiting), for the first making in a
// process and as a median of later ones, beside the main window's own
// making. Goal: under 5 ms, nothing a start-up of a second can show. Run on
// a bus of its own: dbus-run-session -- build/bench/bench_desktopplayback
#include "app/desktopplayback.h"
#include "app/tmainform.h"
#include "mediantime.h"
#include "playback/tfullscreenform.h"

#include <QApplication>
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int Runs = 15;

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        std::fputs("run under dbus-run-session\n", stderr);
        return 1;
    }
    QTemporaryDir dir;
    QElapsedTimer timer;
    timer.start();
    auto form = std::make_unique<TMainForm>();
    const double formMs = double(timer.nsecsElapsed()) / 1e6;
    form->AppPath = dir.path() + "/";
    auto* fullScreen = new TFullScreenForm(form->state(), form.get());
    form->attach(*fullScreen);

    timer.restart();
    auto first = std::make_unique<DesktopPlayback>(*form, *fullScreen);
    const double firstMs = double(timer.nsecsElapsed()) / 1e6;
    // The connection Qt made for the program, looked up without making one.
    const bool served = QDBusConnection(QStringLiteral("qt_default_session_bus")).isConnected();
    first.reset();
    const double laterMs = MedianMs(Runs, [&] { DesktopPlayback again(*form, *fullScreen); });

    std::printf("main window made: %.2f ms\n", formMs);
    std::printf("MPRIS2 and the screen saver hold, first (bus connected): %.2f ms%s\n", firstMs,
                served ? "" : " (NO BUS CONNECTION)");
    std::printf("again, median of %d: %.2f ms\n", Runs, laterMs);
    std::printf("goal < 5 ms: %s\n", firstMs < 5 ? "met" : "MISSED");
    return 0;
}
