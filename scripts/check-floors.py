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

Usage: check-floors.py <checkout root> [--libs <build folder>]. Prints every include
(file:line) and every link that points up, and fails when there is one that ALLOWED
does not list, or when ALLOWED lists one that is gone. With --libs it reads the built
libraries instead and names every call from a library into code that only a higher
floor defines (a method declared below and defined above it, say).
"""

import os
import re
import subprocess
import sys

FLOORS = ["core", "platform", "model", "input", "macros", "app", "exchange"]
MAIN_RANK = len(FLOORS)

# Known upward includes, each "file: header", to be taken away as they are mended.
ALLOWED = set()
# Known calls into a higher floor's library, each "library: function", likewise.
ALLOWED_CALLS = set()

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


def archive_symbols(path):
    """(defined, undefined) global symbols of a static library, as nm names them."""
    out = subprocess.run(["nm", "-g", "-P", path], capture_output=True, text=True, check=True).stdout
    defined, undefined = set(), set()
    for line in out.splitlines():
        parts = line.split()
        if len(parts) < 2 or line.endswith(":"):
            continue
        (undefined if parts[1] == "U" else defined).add(parts[0])
    return defined, undefined - defined


def demangled(symbols):
    try:
        out = subprocess.run(["c++filt"], input="\n".join(symbols), capture_output=True, text=True,
                             check=True).stdout.splitlines()
        return dict(zip(symbols, out)) if len(out) == len(symbols) else {s: s for s in symbols}
    except (OSError, subprocess.CalledProcessError):
        return {s: s for s in symbols}


def check_libraries(build):
    """Calls from a library to code that only a higher floor's library defines."""
    found = []
    libs = []
    for rank, floor in enumerate(FLOORS):
        for suffix, kind in (("", "base"), ("_ui", "ui")):
            path = os.path.join(build, f"libquillet_{floor}{suffix}.a")
            if not os.path.exists(path):
                found.append((f"{path}: missing", f"{path}: not built (build every library first)"))
                continue
            libs.append(((rank, kind), f"quillet_{floor}{suffix}", archive_symbols(path)))
    for src, name, (_, undefined) in libs:
        below = set()
        above = {}
        for dst, other, (defined, _) in libs:
            if why_not(src, dst) is None:
                below |= defined
            else:
                for sym in defined:
                    above.setdefault(sym, other)
        calls = sorted(sym for sym in undefined if sym not in below and sym in above)
        names = demangled(calls)
        for sym in calls:
            found.append((f"{name}: {names[sym]}", f"{name} calls {names[sym]}, which only {above[sym]} defines"))
    return found


def main():
    args = sys.argv[1:]
    build = None
    if "--libs" in args:
        i = args.index("--libs")
        build = args[i + 1]
        del args[i:i + 2]
    root = args[0] if args else os.getcwd()
    if build:
        found, allowed = check_libraries(build), ALLOWED_CALLS
    else:
        found, allowed = check_includes(root) + check_links(root), ALLOWED
    failed = False
    seen = set()
    for key, message in found:
        seen.add(key)
        if key in allowed:
            print("known: " + message)
        else:
            print(message)
            failed = True
    for key in sorted(allowed - seen):
        print(f"{key}: listed as known but no longer there; take it off the list")
        failed = True
    if failed:
        print("Includes and links must point down: " + " < ".join(FLOORS) + " < src/main.cpp")
        return 1
    print(f"The floors point one way ({len(allowed)} known exceptions).")
    return 0


if __name__ == "__main__":
    sys.exit(main())
