// How long a window's user-interface thread takes to answer: sends the window
// manager's _NET_WM_PING to WINDOW again and again for SECONDS and times each
// answer, as a window manager does to tell a hung program.
//
//   korvalo_wmping WINDOW SECONDS
//
// Prints "pinging" once it watches for answers, "stall START DURATION"
// (milliseconds; START since the epoch) for each answer that took 50 ms or
// more, then "pings COUNT longest DURATION".

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

long long EpochMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

long long Ms(Clock::duration duration)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(duration).count();
}

void SendPing(Display* display, Window window, Atom protocols, Atom ping, long serial)
{
    XEvent event {};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = protocols;
    event.xclient.format = 32;
    event.xclient.data.l[0] = long(ping);
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = long(window);
    XSendEvent(display, window, False, NoEventMask, &event);
    XFlush(display);
}

// Waits until the answer to serial arrives or the deadline passes.
bool WaitForAnswer(Display* display, Atom ping, long serial, Clock::time_point deadline)
{
    while (true) {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ClientMessage && event.xclient.data.l[0] == long(ping) && event.xclient.data.l[1] == serial)
                return true;
        }
        const long long left = Ms(deadline - Clock::now());
        if (left <= 0)
            return false;
        pollfd descriptor {ConnectionNumber(display), POLLIN, 0};
        poll(&descriptor, 1, int(std::min(left, 100LL)));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: korvalo_wmping WINDOW SECONDS\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const auto end = Clock::now() + std::chrono::milliseconds(long(std::atof(argv[2]) * 1000));
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "korvalo_wmping: no display\n");
        return 2;
    }
    // Answers go to the root window, to whoever watches it (toolkits differ in
    // which of the two masks they send with).
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    std::printf("pinging\n");
    std::fflush(stdout);

    long serial = 0;
    long long longest = 0;
    while (Clock::now() < end) {
        ++serial;
        const auto sent = Clock::now();
        const long long sentEpoch = EpochMs();
        SendPing(display, window, protocols, ping, serial);
        const bool answered = WaitForAnswer(display, ping, serial, std::max(end, sent + std::chrono::seconds(30)));
        const long long took = Ms(Clock::now() - sent);
        longest = std::max(longest, took);
        if (took >= 50)
            std::printf("stall %lld %lld%s\n", sentEpoch, took, answered ? "" : " unanswered");
        if (!answered)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::printf("pings %ld longest %lld\n", serial, longest);
    XCloseDisplay(display);
    return 0;
}
