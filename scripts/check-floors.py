#!/usr/bin/env python3
"""The floors of src/ point one way.

The libraries are floors, each built on the ones below it:

    core < platform < model < input < macros < app < exchange < src/main.cpp

A file may include headers of its own floor and of the floors below. The widget code
of a folder (its ui/ sub-library) sits above the folder: it may include the folder's
headers and those of the floors below, widget headers included; code outside ui/
never includes a ui/ header. The desktop back end (platform/x11) is chosen by the
program: only src/main.cpp includes it. The top-level CMakeLists.txt links each
library to lower floors only.

Usage: check-floors.py <checkout root>. Prints every include (file:line) and every
link that points up, and fails when there is one that ALLOWED does not list, or when
ALLOWED lists one that is gone.
"""

import os
import re
import sys

FLOORS = ["core", "platform", "model", "input", "macros", "app", "exchange"]
MAIN_RANK = len(FLOORS)

# Known upward includes, each "file: header", to be taken away as they are mended.
ALLOWED = {
    # The phrase road hands phrases to the macro interpreter and reports what the user
    # does to the commands that wait for it.
    "src/input/CursorPopup.cpp: macros/MacroShell.h",
    "src/input/CursorPopup.cpp: macros/MacroWeb.h",
    "src/input/MainWndInput.cpp: macros/EventMonitor.h",
    "src/input/MainWndInput.cpp: macros/Macros.h",
    "src/input/MainWndOutput.cpp: macros/Macros.h",
    "src/input/MainWndRoad.cpp: macros/OfficeDocuments.h",
    "src/input/MainWndRoad.cpp: macros/Macros.h",
    "src/input/PopupDrag.cpp: macros/Macros.h",
    "CMakeLists.txt: quillet_input -> quillet_macros",
}

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')


def unit_of(path):
    """(rank, kind) of a path below src/: kind is "base", "ui" or "x11"."""
    parts = path.split("/")
    if len(parts) == 1:
        return (MAIN_RANK, "main") if parts[0].startswith("main.") else None
    if parts[0] not in FLOORS:
        return None
    rank = FLOORS.index(parts[0])
    if len(parts) > 2 and parts[1] == "ui":
        return (rank, "ui")
    if parts[0] == "platform" and len(parts) > 2 and parts[1] == "x11":
        return (rank, "x11")
    return (rank, "base")


def name_of(unit):
    rank, kind = unit
    if kind == "main":
        return "src/main.cpp"
    return FLOORS[rank] + ("" if kind == "base" else "/" + kind)


def why_not(src, dst):
    """None when a file of unit src may include a header of unit dst, else the reason."""
    if src == dst or src[1] == "main":
        return None
    if dst[1] == "x11":
        return "only the program chooses the desktop back end"
    if dst[0] > src[0]:
        return "a higher floor"
    if dst[1] == "ui" and src[1] != "ui":
        return "widget code, above every non-widget library"
    return None


def check_includes(root):
    found = []
    src_root = os.path.join(root, "src")
    for folder, dirs, files in os.walk(src_root):
        dirs.sort()
        for f in sorted(files):
            if not f.endswith((".h", ".cpp")):
                continue
            full = os.path.join(folder, f)
            rel = os.path.relpath(full, src_root).replace(os.sep, "/")
            src = unit_of(rel)
            if src is None:
                continue
            with open(full, encoding="utf-8", errors="replace") as fh:
                for no, line in enumerate(fh, 1):
                    m = INCLUDE.match(line)
                    if not m or "/" not in m.group(1):
                        continue
                    dst = unit_of(m.group(1))
                    if dst is None:
                        continue
                    reason = why_not(src, dst)
                    if reason:
                        found.append((f"src/{rel}: {m.group(1)}",
                                      f"src/{rel}:{no}: {name_of(src)} includes {m.group(1)} "
                                      f"({name_of(dst)}: {reason})"))
    return found


LIBRARY = re.compile(r"quillet_library\(\s*(\w+)\s+DEPS([^)]*)\)")
LINK = re.compile(r"target_link_libraries\(\s*quillet_(\w+)\s+([^)]*)\)")


def check_links(root):
    found = []
    path = os.path.join(root, "CMakeLists.txt")
    with open(path, encoding="utf-8") as fh:
        text = fh.read()
    links = [(m.group(1), m.group(2), m.start()) for m in LIBRARY.finditer(text)]
    links += [(m.group(1), m.group(2), m.start()) for m in LINK.finditer(text)]
    for lib, deps, at in links:
        if lib not in FLOORS:
            continue
        no = text.count("\n", 0, at) + 1
        for dep in re.findall(r"\bquillet_(\w+)", deps):
            base = dep[:-3] if dep.endswith("_ui") else dep
            if base in FLOORS and FLOORS.index(base) >= FLOORS.index(lib) and base != lib:
                found.append((f"CMakeLists.txt: quillet_{lib} -> quillet_{dep}",
                              f"CMakeLists.txt:{no}: quillet_{lib} links quillet_{dep} (a higher floor)"))
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.getcwd()
    found = check_includes(root) + check_links(root)
    failed = False
    seen = set()
    for key, message in found:
        seen.add(key)
        if key in ALLOWED:
            print("known: " + message)
        else:
            print(message)
            failed = True
    for key in sorted(ALLOWED - seen):
        print(f"{key}: listed as known but no longer there; take it off the list")
        failed = True
    if failed:
        print("Includes and links must point down: " + " < ".join(FLOORS) + " < src/main.cpp")
        return 1
    print(f"The floors point one way ({len(ALLOWED)} known exceptions).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
