#pragma once

// What the program needs of the desktop session before its windows exist.

// Without a session bus in the environment, the accessibility support would
// have libdbus start a bus of its own for this display, which outlives the
// program. With none there is nobody on it to talk to, so the program is told
// there is no bus instead. Call before QApplication.
void AvoidAutolaunchedSessionBus();

// A session bus is named in the environment, or lies where libdbus looks for
// the user's bus. False after AvoidAutolaunchedSessionBus found none: asking
// Qt for the bus then would start one, which outlives the program.
bool SessionBusNamed();

// Where the session named no XDG_RUNTIME_DIR (a root shell, ssh, a
// container), Qt warns on the terminal at every start that it uses a folder
// of its own, runtime-<user> in the temporary folder. That folder is made
// here as Qt makes it, private to the user (0700), and named in the
// environment, so all being well nothing is printed. A name there that is not
// the user's own folder is left alone, and Qt says so. Call before
// QApplication.
void ProvideRuntimeFolder();

// Qt's widgets keep settings of their own (the file dialogs' history, places
// and view) in a file in the user's configuration folder. Korvalo keeps none:
// that file is looked for under a path where no folder can be made, so it is
// neither read nor written.
void KeepNoQtSettings();

// While it exists, a display that cannot be opened ends the program with one
// line naming the display and exit code 1, where Qt would abort with a core
// dump. Qt's other messages meanwhile are held back and printed when it goes.
// Unless the user chose Qt's platform, an X server is tried first, also on a
// Wayland desktop (XWayland), and native Wayland only when none answers:
// there a window can be placed, kept on top and kept from being maximised.
// Make one just before QApplication and drop it right after.
class DisplayOpening {
public:
    DisplayOpening();
    ~DisplayOpening();
    DisplayOpening(const DisplayOpening&) = delete;
    DisplayOpening& operator=(const DisplayOpening&) = delete;
};
