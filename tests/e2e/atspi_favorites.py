"""The Favorites menu as a screen reader reaches it over AT-SPI.

    atspi_favorites.py PID menu         each child of the Favorites menu but its
                                        separators: "role<TAB>name<TAB>shown or
                                        hidden<TAB>number of children"
    atspi_favorites.py PID list ROW...  the favourites' list: "count<TAB>N", then
                                        "ROW<TAB>role<TAB>states<TAB>name" for each row
    atspi_favorites.py PID press ROW    does the favourite's press action

Ends with 2 while the program is not (yet) on the accessibility bus.
"""
import sys

import pyatspi
from atspi_walk import application, find as walk

# A menu's own entries and the favourites' list are few levels down; the
# list's children are never walked, only asked for by their row.
MAX_DEPTH = 8
MAX_WALKED_CHILDREN = 50


def find(node, wanted, depth=0):
    return walk(node, wanted, MAX_DEPTH, MAX_WALKED_CHILDREN, depth)


def favorites_menu(app):
    item = find(app, lambda n: n.getRole() == pyatspi.ROLE_MENU_ITEM and n.name == "Favorites")
    if item is None or item.childCount != 1:
        return None
    return item.getChildAtIndex(0)


def announced(node):
    states = node.getState()
    return states.contains(pyatspi.STATE_SHOWING) and states.contains(pyatspi.STATE_VISIBLE)


def favourites_list(menu):
    return find(menu, lambda n: n.getRole() == pyatspi.ROLE_LIST, depth=MAX_DEPTH - 1)


def main():
    pid, command, rows = int(sys.argv[1]), sys.argv[2], [int(row) for row in sys.argv[3:]]
    app = application(pid)
    menu = favorites_menu(app) if app is not None else None
    if menu is None:
        print("korvalo's Favorites menu is not on the accessibility bus", file=sys.stderr)
        return 2
    if command == "menu":
        for i in range(menu.childCount):
            child = menu.getChildAtIndex(i)
            if child.getRole() != pyatspi.ROLE_SEPARATOR:
                shown = "shown" if announced(child) else "hidden"
                print(f"{child.getRoleName()}\t{child.name}\t{shown}\t{child.childCount}")
        return 0
    favourites = favourites_list(menu)
    if favourites is None:
        print("no list in the Favorites menu", file=sys.stderr)
        return 1
    if command == "list":
        print(f"count\t{favourites.childCount}")
        for row in rows:
            entry = favourites.getChildAtIndex(row)
            states = ",".join(
                name for name, state in (("showing", pyatspi.STATE_SHOWING), ("enabled", pyatspi.STATE_ENABLED),
                                         ("focused", pyatspi.STATE_FOCUSED))
                if entry.getState().contains(state))
            print(f"{row}\t{entry.getRoleName()}\t{states}\t{entry.name}")
            if entry.getIndexInParent() != row:
                print(f"row {row} says it is child {entry.getIndexInParent()}", file=sys.stderr)
                return 1
        return 0
    if command == "press":
        action = favourites.getChildAtIndex(rows[0]).queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if "press" not in [name.lower() for name in names]:
            print(f"row {rows[0]} has no press action, only {names}", file=sys.stderr)
            return 1
        action.doAction([name.lower() for name in names].index("press"))
        return 0
    print(f"unknown command {command}", file=sys.stderr)
    return 1


sys.exit(main())
