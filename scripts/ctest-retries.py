#!/usr/bin/env python3
"""ctest-retries.py <phase> <first.xml> <again.xml>: the tests of a CTest run (JUnit files
of ctest --output-junit) that failed their first try and passed their second, each with
the time and the failure of its first try. scripts/test.sh writes what it prints to the
list of tests that needed a second try; a test that failed both tries is not listed (it
fails the run)."""

import re
import sys
import xml.etree.ElementTree as ET

MAX_LINES = 14


def results(path):
    """{name: (status, seconds, output)} of a JUnit file; empty when there is none."""
    try:
        root = ET.parse(path).getroot()
    except (OSError, ET.ParseError):
        return {}
    out = {}
    for case in root.iter("testcase"):
        text = case.findtext("system-out") or ""
        out[case.get("name")] = (case.get("status"), float(case.get("time") or 0), text)
    return out


def failure_excerpt(output):
    """GoogleTest's failure reports (from "file:line: Failure" to the next blank line)
    and its FAILED lines; else the last lines (a crash, a sanitizer's report, a time
    limit)."""
    lines = output.splitlines()
    picked = []
    i = 0
    while i < len(lines):
        if re.search(r":\d+: Failure$|^\[  FAILED  \]|ERROR: (Address|UndefinedBehavior|Leak)Sanitizer", lines[i]):
            j = i
            while j < len(lines) and lines[j].strip() and (j == i or not lines[j].startswith("[")):
                picked.append(lines[j])
                j += 1
            i = max(j, i + 1)
        else:
            i += 1
    if not picked:
        picked = ["(no failure report: the last lines of its output)"] + lines[-8:]
    if len(picked) > MAX_LINES:
        picked = picked[:MAX_LINES] + [f"... ({len(picked) - MAX_LINES} more lines)"]
    return picked


def main():
    phase, first_path, again_path = sys.argv[1:4]
    first, again = results(first_path), results(again_path)
    for name, (status, seconds, output) in first.items():
        if status != "fail" or name not in again or again[name][0] == "fail":
            continue
        print(f"{phase}: {name} failed its first try ({seconds:.1f} s) and passed the second ({again[name][1]:.1f} s)")
        for line in failure_excerpt(output):
            print(f"    {line}")


if __name__ == "__main__":
    main()
