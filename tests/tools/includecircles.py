#!/usr/bin/env python3
"""Fails when the program's units include each other in a circle.

A unit is a header and its source file (a.h with a.cpp); a unit uses another
when either of its files includes the other's header. Any circle of uses, two
units or more, is printed and fails the check."""

import re
import sys
from pathlib import Path

FOLDERS = ("app", "playback", "sources", "capture", "platform")
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def units(root):
    uses = {}
    for folder in FOLDERS:
        for path in sorted((root / folder).rglob("*")):
            if path.suffix not in (".h", ".cpp"):
                continue
            unit = str(path.relative_to(root).with_suffix(""))
            found = uses.setdefault(unit, set())
            for header in INCLUDE.findall(path.read_text(encoding="utf-8", errors="replace")):
                used = str(Path(header).with_suffix(""))
                if used != unit and (root / header).exists():
                    found.add(used)
    return uses


def circles(uses):
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    counter = 0
    for start in uses:
        if start in index:
            continue
        work = [(start, iter(sorted(uses.get(start, ()))))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            unit, following = work[-1]
            advanced = False
            for used in following:
                if used not in index:
                    index[used] = low[used] = counter
                    counter += 1
                    stack.append(used)
                    on_stack.add(used)
                    work.append((used, iter(sorted(uses.get(used, ())))))
                    advanced = True
                    break
                if used in on_stack:
                    low[unit] = min(low[unit], index[used])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[unit])
            if low[unit] == index[unit]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == unit:
                        break
                if len(component) > 1:
                    found.append(sorted(component))
    return found


def self_test():
    """The check finds a circle through a source file, and none in a chain."""
    import tempfile
    with tempfile.TemporaryDirectory() as folder:
        root = Path(folder)
        (root / "platform/a").mkdir(parents=True)
        (root / "platform/a/x.h").write_text('#include "platform/a/y.h"\n')
        (root / "platform/a/y.h").write_text("")
        (root / "platform/a/z.h").write_text('#include "platform/a/y.h"\n')
        if circles(units(root)):
            print("self-test: a chain taken for a circle")
            return 1
        (root / "platform/a/y.cpp").write_text('#include "platform/a/y.h"\n#include "platform/a/x.h"\n')
        if circles(units(root)) != [["platform/a/x", "platform/a/y"]]:
            print(f"self-test: the circle x <-> y not found: {circles(units(root))}")
            return 1
    return 0


def main():
    if self_test():
        return 1
    root = Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    uses = units(root)
    if not uses:
        print(f"no units found under {root}")
        return 1
    found = circles(uses)
    for component in found:
        print("units that include each other: " + ", ".join(component))
        for unit in component:
            inside = sorted(used for used in uses[unit] if used in component)
            print(f"    {unit} -> {', '.join(inside)}")
    print(f"{len(uses)} units, {len(found)} circles")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
