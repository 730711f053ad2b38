// Help > "About": the time from the command to the About window painted on
// screen, for its first opening and, as a median, for later ones; and the time
// its creation and the window icon add to start-up. Goal: open within 100 ms. Needs an X server.
#include "app/appicon.h"
#include "app/taboutform.h"
#include "app/tmainform.h"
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

// Notes when the About tab is first painted, then closes the window.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(TAboutForm& about) : about(about) {}

    TAboutForm& about;
    QElapsedTimer timer;
    double paintedMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && paintedMs < 0) {
            paintedMs = double(timer.nsecsElapsed()) / 1e6;
            QTimer::singleShot(0, &about, &QDialog::accept);
        }
        return QObject::eventFilter(watched, event);
    }
};

double OpenAbout(TMainForm& form, TAboutForm& about)
{
    PaintWatch watch(about);
    about.Panel1->installEventFilter(&watch);
    // A window that is never painted must not hang the benchmark.
    QTimer::singleShot(5000, &about, &QDialog::reject);
    watch.timer.start();
    form.About1->trigger();
    about.Panel1->removeEventFilter(&watch);
    return watch.paintedMs;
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
    auto* about = new TAboutForm(*form);
    const double createMs = double(created.nsecsElapsed()) / 1e6;

    const double firstMs = OpenAbout(*form, *about);
    const double laterMs = MedianMs(Runs, [&] { OpenAbout(*form, *about); });
    const double createdAgainMs = MedianMs(Runs, [&] { delete new TAboutForm(*form); });

    std::printf("Window icon: %.2f ms to set up, %.2f ms for its first 16-px picture\n", iconMs, iconPixmapMs);
    std::printf("About window created at start-up: %.1f ms (first), %.1f ms (median of %d later)\n", createMs,
                createdAgainMs, Runs);
    std::printf("Help > About to the window painted: %.1f ms first opening, %.1f ms median of %d later (goal: 100 ms)\n",
                firstMs, laterMs, Runs);
    return firstMs >= 0 && laterMs >= 0 ? 0 : 1;
}
