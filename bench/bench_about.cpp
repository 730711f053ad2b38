// Help > "About": the time from the command to the About window painted on
// screen, for its first opening and, as a median, for later ones; and the time
// its creation and the window icon add to start-up. Goal: open within 100 ms. Needs an X server.
#include "app/shared/appicon.h"
#include "app/taboutform.h"
#include "app/tmainform.h"
#include "firstpaint.h"
#include "mediantime.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <memory>

namespace {

constexpr int Runs = 15;

double OpenAbout(TMainForm& form, TAboutForm& about)
{
    FirstPaint watch(*about.Panel1, [&about] { about.accept(); });
    // A window that is never painted must not hang the benchmark.
    QTimer::singleShot(5000, &about, &QDialog::reject);
    return watch.time([&form] { form.About1->trigger(); });
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    // The window icon is the first piece of artwork start-up asks for.
    QElapsedTimer iconTimer;
    iconTimer.start();
    const QIcon icon = AppIcon();
    const double iconMs = double(iconTimer.nsecsElapsed()) / 1e6;
    iconTimer.restart();
    const QPixmap titleBarIcon = icon.pixmap(16);
    const double iconPixmapMs = double(iconTimer.nsecsElapsed()) / 1e6;

    QTemporaryDir dir;
    auto form = std::make_unique<TMainForm>();
    form->AppPath = dir.path() + "/";
    form->show();

    QElapsedTimer created;
    created.start();
    auto* about = new TAboutForm(form.get());
    form->attach(*about);
    const double createMs = double(created.nsecsElapsed()) / 1e6;

    const double firstMs = OpenAbout(*form, *about);
    const double laterMs = MedianMs(Runs, [&] { OpenAbout(*form, *about); });
    const double createdAgainMs = MedianMs(Runs, [&] { delete new TAboutForm(form.get()); });

    std::printf("Window icon: %.2f ms to set up, %.2f ms for its first 16-px picture\n", iconMs, iconPixmapMs);
    std::printf("About window created at start-up: %.1f ms (first), %.1f ms (median of %d later)\n", createMs,
                createdAgainMs, Runs);
    std::printf("Help > About to the window painted: %.1f ms first opening, %.1f ms median of %d later (goal: 100 ms)\n",
                firstMs, laterMs, Runs);
    return firstMs >= 0 && laterMs >= 0 ? 0 : 1;
}
