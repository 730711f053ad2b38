// The X server's screen saver as its extension tells it: prints "on" when it
// has started, "off" when it waits for the idle time, "disabled" when it is
// turned off, "none" without the extension. With a number, first sets the
// idle time after which it starts, in seconds (as `xset s N` does).
//
//   korvalo_xscreensaverstate [SECONDS]

#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fputs("no display\n", stderr);
        return 1;
    }
    if (argc > 1) {
        int timeout = 0;
        int interval = 0;
        int blanking = 0;
        int exposures = 0;
        XGetScreenSaver(display, &timeout, &interval, &blanking, &exposures);
        XSetScreenSaver(display, std::atoi(argv[1]), interval, blanking, exposures);
        XSync(display, False);
    }
    int event = 0;
    int error = 0;
    const char* state = "none";
    if (XScreenSaverQueryExtension(display, &event, &error)) {
        XScreenSaverInfo* info = XScreenSaverAllocInfo();
        XScreenSaverQueryInfo(display, DefaultRootWindow(display), info);
        state = info->state == ScreenSaverOn ? "on" : info->state == ScreenSaverOff ? "off" : "disabled";
        XFree(info);
    }
    std::puts(state);
    XCloseDisplay(display);
    return 0;
}
