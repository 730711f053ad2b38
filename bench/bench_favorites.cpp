// Start-up with 10,000 favourites in Favorites.dat against none (TMainForm
// built and FormCreate run, in the same process), then the time to open the
// Favorites menu holding them, to add one more and to reset the list.
// Goals: start-up no more than 150 ms longer with the 10,000 favourites, no
// more than 300 ms longer with 100,000; a menu of 10,000 entries of 1 kB opens
// within 200 ms.
#include "app/shared/textlistfile.h"
#include "app/tmainform.h"
#include "platform/desktop/dialogs.h"
#include "platform/widgets/menulist.h"
#include "platform/widgets/statusbar.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QMenu>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int FavoriteCount = 10000;
constexpr int Runs = 7;

// Every question answered Yes, nothing shown.
class SilentDialogs : public Dialogs {
public:
    void message(const QString&) override {}
    bool question(const QString&) override { return true; }
    // Errors go to stderr instead of a window, so they are seen without holding up the run.
    void error(const QString& text) override { std::fprintf(stderr, "error: %s\n", qPrintable(text)); }
};

double Ms(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e6;
}

// Takes a copy, so the caller's samples keep their order. The list must not be empty; 7 samples
// give index 3, and an even count would give the upper of the two middle ones.
double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

// Times building the form and FormCreate, which reads the favourites from AppPath; the path must
// therefore be set first. The form is never shown here, so painting is not in the figure, nor is
// its destruction, which is left to the caller.
std::unique_ptr<TMainForm> StartUp(const QString& folder, double* ms)
{
    QElapsedTimer timer;
    timer.start();
    auto form = std::make_unique<TMainForm>();
    form->AppPath = folder + "/";
    form->FormCreate();
    *ms = Ms(timer);
    return form;
}

// popup() returns at once, unlike exec(), so the events are handled here to get the menu on
// screen. Hiding it and handling the events that follow are part of the time as well.
double OpenMenu(QMenu* menu)
{
    QElapsedTimer timer;
    timer.start();
    menu->popup(QPoint(0, 0));
    QCoreApplication::processEvents();
    menu->hide();
    QCoreApplication::processEvents();
    return Ms(timer);
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A value
    // already set is kept, so the same run can be made on a real display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    SilentDialogs dialogs;
    SetDialogs(&dialogs);

    QTemporaryDir none;
    QTemporaryDir many;
    QStringList favorites;
    // Entries 0, 10, 20 and so on are web addresses, 1,000 in all; the other 9,000 are paths such
    // as "folder 7/clip & part 7.flv". The "&" matters because Qt menus take it as a shortcut mark
    // unless it is escaped.
    for (int i = 0; i < FavoriteCount; ++i) {
        favorites.append(i % 10 == 0 ? QStringLiteral("http://media.example.org/clips/%1/clip.flv").arg(i)
                                     : QStringLiteral("/home/ann/Videos/folder %1/clip & part %1.flv").arg(i));
    }
    WriteTextList(many.filePath("Favorites.dat"), favorites);

    std::vector<double> startNone;
    std::vector<double> startMany;
    std::vector<double> firstOpen;
    std::vector<double> againOpen;
    std::vector<double> addOne;
    std::vector<double> reset;
    for (int run = 0; run < Runs; ++run) {
        double ms = 0;
        // The returned form is dropped at the end of this statement, so it is gone before the
        // start-up with favourites is timed.
        StartUp(none.path(), &ms);
        startNone.push_back(ms);
        std::unique_ptr<TMainForm> form = StartUp(many.path(), &ms);
        startMany.push_back(ms);
        // A list that failed to load would make every later figure look fast, so the run stops
        // here.
        if (form->favoriteSources().size() != FavoriteCount) {
            std::fprintf(stderr, "expected %d entries, found %lld\n", FavoriteCount,
                         static_cast<long long>(form->favoriteSources().size()));
            return 1;
        }
        firstOpen.push_back(OpenMenu(form->Favorites));
        againOpen.push_back(OpenMenu(form->Favorites));

        // The run number gives a path that is not among the favourites yet, so the count must grow
        // by one.
        form->CurrentFLV = QStringLiteral("/home/ann/Videos/new %1.flv").arg(run);
        form->showStatus(QStringLiteral("Now Playing.."), true);
        // trigger() does nothing on an action that has been disabled, and the time would then be
        // that of an empty call.
        form->AddToFavorites1->setEnabled(true);
        QElapsedTimer timer;
        timer.start();
        form->AddToFavorites1->trigger();
        addOne.push_back(Ms(timer));
        if (form->favoriteSources().size() != FavoriteCount + 1) {
            std::fprintf(stderr, "the favourite was not added\n");
            return 1;
        }
        // Puts the file back to the original 10,000 entries, outside both timed steps.
        WriteTextList(many.filePath("Favorites.dat"), favorites);

        timer.restart();
        form->ResetandClear1->trigger();
        reset.push_back(Ms(timer));
        if (!form->favoriteSources().isEmpty()) {
            std::fprintf(stderr, "reset left %lld entries\n", static_cast<long long>(form->favoriteSources().size()));
            return 1;
        }
        // The next run's start-up reads this file again and must find all 10,000 entries, or its
        // count check fails.
        WriteTextList(many.filePath("Favorites.dat"), favorites);
    }

    const double extra = Median(startMany) - Median(startNone);
    std::printf("start-up, no favourites:        %8.1f ms\n", Median(startNone));
    std::printf("start-up, %d favourites:     %8.1f ms  (+%.1f ms; goal <= 150 ms: %s)\n", FavoriteCount,
                Median(startMany), extra, extra <= 150 ? "met" : "NOT met");
    std::printf("open Favorites menu, first time: %7.1f ms\n", Median(firstOpen));
    std::printf("open Favorites menu, again:      %7.1f ms\n", Median(againOpen));
    std::printf("add a favourite to %d:       %7.1f ms\n", FavoriteCount, Median(addOne));
    std::printf("reset and clear %d:          %7.1f ms\n", FavoriteCount, Median(reset));

    // Scale: 100,000 favourites at start-up, and a menu of 10,000 entries of
    // 1 kB each opened, both beside an empty Favorites.dat in this run.
    QTemporaryDir empty;
    // Unlike the folder "none", which began without the file, this one holds an empty list, so the
    // baseline includes finding and reading it.
    WriteTextList(empty.filePath("Favorites.dat"), {});
    QTemporaryDir large;
    QStringList hundredThousand;
    for (int i = 0; i < 100000; ++i)
        hundredThousand.append(QStringLiteral("/home/ann/Videos/folder %1/clip %1.flv").arg(i));
    WriteTextList(large.filePath("Favorites.dat"), hundredThousand);
    QTemporaryDir wide;
    QStringList longOnes;
    // Each path is a little over 1,000 characters: for entry 42, 10 for "/home/ann/", 1000 for the
    // folder name and 12 for "/clip 42.flv", 1022 in all.
    for (int i = 0; i < FavoriteCount; ++i)
        longOnes.append(QStringLiteral("/home/ann/%1/clip %2.flv").arg(QString(1000, QLatin1Char('v'))).arg(i));
    WriteTextList(wide.filePath("Favorites.dat"), longOnes);

    double emptyMs = 0;
    double largeMs = 0;
    double wideMs = 0;
    // These start-ups are single samples, not medians, so they vary more from run to run than the
    // figures above.
    StartUp(empty.path(), &emptyMs);
    std::unique_ptr<TMainForm> largeForm = StartUp(large.path(), &largeMs);
    // The comparison covers every entry and its order in the form's own list; the count and entry
    // 54321, far from both ends, check that the menu's list holds the same.
    const bool largeKept = largeForm->favoriteSources() == hundredThousand
        && largeForm->favoriteList()->count() == 100000 && largeForm->favoriteList()->text(54321) == hundredThousand[54321];
    // Frees the 100,000 entries before the next form is built, so that start-up is not measured
    // beside them.
    largeForm.reset();
    std::unique_ptr<TMainForm> wideForm = StartUp(wide.path(), &wideMs);
    const double wideOpen = OpenMenu(wideForm->Favorites);
    wideForm.reset();
    std::printf("start-up, empty Favorites.dat:    %8.1f ms\n", emptyMs);
    std::printf("start-up, 100000 favourites:      %8.1f ms  (+%.1f ms; goal <= 300 ms: %s)%s\n", largeMs,
                largeMs - emptyMs, largeMs - emptyMs <= 300 ? "met" : "NOT met", largeKept ? "" : "  ENTRIES LOST");
    std::printf("open menu of 10000 x 1 kB, first: %8.1f ms  (goal <= 200 ms: %s)\n", wideOpen,
                wideOpen <= 200 ? "met" : "NOT met");
    // dialogs is a local of main, so it is taken out of use before it is destroyed; every form is
    // already gone by now.
    SetDialogs(nullptr);
    // The exit code reports lost entries only; a missed time goal is told in the text alone.
    return largeKept ? 0 : 1;
}
