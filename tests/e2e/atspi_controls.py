"""The movie's control bar as a screen reader reaches it over AT-SPI.

    atspi_controls.py PID read              each check box and slider of the bar:
                                            "name<TAB>role<TAB>states", and for a
                                            slider "<TAB>value<TAB>minimum<TAB>maximum"
    atspi_controls.py PID press NAME        does the control's press action and
                                            prints "checked" or "unchecked" for each
                                            change of its checked state the reader is
                                            told of within 5 s, the first one ending it
    atspi_controls.py PID set NAME VALUE    sets the slider's value

Ends with 2 while the bar is not (yet) on the accessibility bus.
"""
import sys

import pyatspi
from atspi_walk import application, find as walk
from gi.repository import GLib

# The bar is some levels down in the main window; lists of many entries are
# not walked.
MAX_DEPTH = 14
MAX_WALKED_CHILDREN = 50


def find(node, wanted, depth=0):
    return walk(node, wanted, MAX_DEPTH, MAX_WALKED_CHILDREN, depth)
TOLD_SECONDS = 5


def bar(app):
    """The parent of the check box named Play: the control bar."""
    play = find(app, lambda n: n.getRole() == pyatspi.ROLE_CHECK_BOX and n.name == "Play")
    return play.parent if play is not None else None


def controls(bar_node):
    for i in range(bar_node.childCount):
        child = bar_node.getChildAtIndex(i)
        if child.getRole() in (pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_SLIDER):
            yield child


def described(control):
    states = control.getState()
    line = "\t".join([control.name, control.getRoleName(), ",".join(
        name for name, state in (("checkable", pyatspi.STATE_CHECKABLE), ("checked", pyatspi.STATE_CHECKED),
                                 ("pressed", pyatspi.STATE_PRESSED), ("enabled", pyatspi.STATE_ENABLED))
        if states.contains(state))])
    if control.getRole() == pyatspi.ROLE_SLIDER:
        value = control.queryValue()
        line += f"\t{value.currentValue:.3f}\t{value.minimumValue:.3f}\t{value.maximumValue:.3f}"
    return line


def press(control):
    """Presses the control, and prints each change of its checked state the
    reader is told of until the first, or the time is up."""
    action = control.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    if "press" not in names:
        print(f"{control.name} has no press action, only {names}", file=sys.stderr)
        return 1
    name, role = control.name, control.getRole()
    told = []

    def heard(event):
        if event.source is not None and event.source.name == name and event.source.getRole() == role:
            told.append("checked" if event.detail1 else "unchecked")
            pyatspi.Registry.stop()

    # Listening before the press: the program learns of the listener from
    # the registry before the press reaches it.
    pyatspi.Registry.registerEventListener(heard, "object:state-changed:checked")
    action.doAction(names.index("press"))

    def time_up():
        pyatspi.Registry.stop()
        return False

    GLib.timeout_add_seconds(TOLD_SECONDS, time_up)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(heard, "object:state-changed:checked")
    for change in told:
        print(change)
    return 0


def main():
    pid, command, args = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
    app = application(pid)
    bar_node = bar(app) if app is not None else None
    if bar_node is None:
        print("korvalo's control bar is not on the accessibility bus", file=sys.stderr)
        return 2
    if command == "read":
        for control in controls(bar_node):
            print(described(control))
        return 0
    named = [control for control in controls(bar_node) if control.name == args[0]]
    if not named:
        print(f"no control named {args[0]} on the bar", file=sys.stderr)
        return 1
    if command == "press":
        return press(named[0])
    if command == "set":
        named[0].queryValue().currentValue = float(args[1])
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 1


sys.exit(main())
