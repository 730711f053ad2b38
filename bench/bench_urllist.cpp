// The Open FLV URL dialog with 1,000,000 addresses in Url.dat against an empty
// file, in the same run: the dialog's showing (the list read) and the time
// its list takes to drop down. Goal: the list drops down within 200 ms.
// Then an address whose server accepts and never answers: the longest stall
// of the event loop while libmpv waits (goal under 250 ms) and how long the
// dialog takes to open another address in its place (goal under 2 s).
#include "app/shared/textlistfile.h"
#include "app/tmainform.h"
#include "platform/movie/moviewidget.h"
#include "platform/pagehost/webbrowser.h"
#include "sources/turlform.h"

#include "mediantime.h"
#include "support/testhttpserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// The exit status rests on this number too: the combo box must end up with exactly as many
// entries.
constexpr int AddressCount = 1000000;

// Times are in milliseconds. With no expected addresses nothing is compared and inOrder stays
// true.
struct Figures {
    double show = 0;
    double firstDropDown = 0;
    double dropDown = 0;
    int entries = 0;
    bool inOrder = true;
};

// Measures one folder's list in three steps: repeated showings, then one drop-down right after a
// fresh showing, then three more with the list already loaded.
Figures Measure(TMainForm& form, TURLForm& urlForm, const QString& folder, const QStringList& expected)
{
    Figures figures;
    form.AppPath = folder + "/";
    figures.show = MedianMs(3, [&] {
        urlForm.show();
        QCoreApplication::processEvents();
        urlForm.hide();
    });
    auto dropDown = [&] {
        urlForm.URLCombo->showPopup();
        QCoreApplication::processEvents();
        urlForm.URLCombo->hidePopup();
        QCoreApplication::processEvents();
    };
    // Each showing reads the list anew, so each first drop-down counts.
    urlForm.show();
    QCoreApplication::processEvents();
    // Run once, as a median over several would hide the cost that only the first drop-down after a
    // showing bears.
    figures.firstDropDown = MedianMs(1, dropDown);
    figures.dropDown = MedianMs(3, dropDown);
    figures.entries = urlForm.URLCombo->count();
    // Samples the list instead of comparing it all: for 1,000,000 addresses i goes 0, 9973, up to
    // 997300, which is 101 comparisons, fewer after a mismatch.
    for (int i = 0; i < expected.size() && figures.inOrder; i += 9973)
        figures.inOrder = urlForm.URLCombo->itemText(i) == expected[i];
    urlForm.hide();
    return figures;
}

// File > "Open FLV URL..." with text typed and Open clicked.
void OpenAddress(TMainForm& form, TURLForm& urlForm, const QString& text)
{
    // A zero timer fires only from a running event loop, so it is queued before the trigger below.
    // The text is captured by value, as the call comes later.
    QTimer::singleShot(0, &urlForm, [&urlForm, text] {
        urlForm.URLCombo->setEditText(text);
        urlForm.Open->click();
    });
    form.OpenURL->trigger();
}

// Both flags start false, so a server that cannot listen makes the whole run fail.
struct Stall {
    qint64 longestGapMs = 0;
    double nextOpenMs = 0;
    bool stillWaiting = false;
    bool nextShown = false;
};

Stall MeasureHangingServer(TMainForm& form, TURLForm& urlForm, const QString& folder)
{
    Stall stall;
    form.AppPath = folder + "/";
    TestHttpServer server({.silent = true});
    if (!server.isListening())
        return stall;
    OpenAddress(form, urlForm, server.url("clip.flv"));
    QElapsedTimer clock;
    clock.start();
    // Gaps are counted only after the player has connected. After ten seconds without a connection
    // the measurement goes on all the same.
    while (server.connections() == 0 && clock.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    qint64 last = 0;
    QTimer tick;
    // A gap includes the timer's own interval: a loop blocked for 180 ms just after a tick shows
    // as roughly 180 to 200 ms, and an idle one as about 20.
    QObject::connect(&tick, &QTimer::timeout, [&] {
        stall.longestGapMs = qMax(stall.longestGapMs, clock.elapsed() - last);
        last = clock.elapsed();
    });
    // Restarted so that the wait for the connection does not count as the first gap, since last is
    // still 0.
    clock.restart();
    tick.start(20);
    QEventLoop watching;
    QTimer::singleShot(1500, &watching, &QEventLoop::quit);
    watching.exec();
    tick.stop();
    // An empty message is taken as the sign that the movie has not given up on the silent server.
    stall.stillWaiting = form.WebBrowser1->movie()->message().isEmpty();

    // Only the movie's source is compared with this address, so nothing has to answer there.
    const QString next = QStringLiteral("http://127.0.0.1:9/next.flv");
    stall.nextOpenMs = MedianMs(1, [&] { OpenAddress(form, urlForm, next); });
    stall.nextShown = form.WebBrowser1->movie()->source() == next;
    return stall;
}

} // namespace

int main(int argc, char* argv[])
{
    // Must come before QApplication, which picks its platform plugin when constructed. A platform
    // set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    TMainForm form;
    auto* urlForm = new TURLForm(form.state(), &form);
    form.attach(*urlForm);

    QTemporaryDir none;
    QTemporaryDir many;
    WriteTextList(none.filePath("Url.dat"), {});
    QStringList addresses;
    addresses.reserve(AddressCount);
    // The number goes into both places, so 7 gives clips/7/clip 7.flv. Each address is distinct,
    // which lets the order check notice a shifted entry.
    for (int i = 0; i < AddressCount; ++i)
        addresses.append(QStringLiteral("http://media.example.org/clips/%1/clip %1.flv").arg(i));
    WriteTextList(many.filePath("Url.dat"), addresses);

    const Figures empty = Measure(form, *urlForm, none.path(), {});
    const Figures full = Measure(form, *urlForm, many.path(), addresses);
    std::printf("URL dialog shown, empty Url.dat:      %8.1f ms\n", empty.show);
    std::printf("URL dialog shown, %d addresses: %8.1f ms\n", AddressCount, full.show);
    std::printf("list dropped down first, empty:       %8.1f ms\n", empty.firstDropDown);
    std::printf("list dropped down first, %d:    %8.1f ms  (goal <= 200 ms: %s)\n", AddressCount, full.firstDropDown,
                full.firstDropDown <= 200 ? "met" : "NOT met");
    std::printf("list dropped down again, %d:    %8.1f ms\n", AddressCount, full.dropDown);
    std::printf("entries listed: %d, in order: %s\n", full.entries, full.inOrder ? "yes" : "NO");

    // A folder of its own without a Url.dat, so that the million addresses play no part in the
    // stall.
    QTemporaryDir stalled;
    const Stall stall = MeasureHangingServer(form, *urlForm, stalled.path());
    std::printf("event loop's longest stall, server silent: %5lld ms  (goal < 250 ms: %s)\n",
                static_cast<long long>(stall.longestGapMs), stall.longestGapMs < 250 ? "met" : "NOT met");
    std::printf("next address opened in its place:  %8.1f ms  (goal < 2000 ms: %s)\n", stall.nextOpenMs,
                stall.nextOpenMs < 2000 ? "met" : "NOT met");
    const bool stallSound = stall.stillWaiting && stall.nextShown;
    if (!stallSound)
        std::printf("silent server: still waiting %s, next address shown %s\n", stall.stillWaiting ? "yes" : "NO",
                    stall.nextShown ? "yes" : "NO");
    // A missed time goal is only printed; the exit status reports wrong contents or an unsound
    // stall measurement.
    return full.entries == AddressCount && full.inOrder && stallSound ? 0 : 1;
}
