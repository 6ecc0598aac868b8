#!/usr/bin/env python3
"""Checks that every include in src/ points down the layers (see the Layout in docs/building.md).

Usage: check_includes.py SRC_DIR

A file may include headers of its own folder and of the layers below its own, nothing else; the
SDL-free core includes no SDL header. Every violation is printed as FILE:LINE with the reason, and
the exit status is 1 when there is any.
"""
import pathlib
import re
import sys

# Bottom to top. Folders in one tuple are peers: neither may include the other.
LAYERS = [
    ("core/base",),
    ("core/data", "core/rules"),
    ("core/replay",),
    ("world",),
    ("graphics",),
    ("input",),
    ("text",),
    ("audio",),
    ("ui",),
    ("engine",),
    ("screens",),
    ("app",),
]
RANK = {folder: rank for rank, folders in enumerate(LAYERS) for folder in folders}
QUOTED = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
ANGLED = re.compile(r'^\s*#\s*include\s+<([^>]+)>')


def folder_of(relative):
    """The layer folder a path below src/ lies in, or None."""
    for folder in sorted(RANK, key=len, reverse=True):
        if relative == folder or relative.startswith(folder + "/"):
            return folder
    return None


def check(src):
    problems = []
    for path in sorted(src.rglob("*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        relative = path.relative_to(src).as_posix()
        own = folder_of(relative)
        if own is None:
            problems.append(f"{relative}:1: lies in no layer folder")
            continue
        for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
            where = f"{relative}:{number}"
            angled = ANGLED.match(line)
            if angled and own.startswith("core/") and angled.group(1).startswith("SDL"):
                problems.append(f"{where}: the core includes the SDL header <{angled.group(1)}>")
            quoted = QUOTED.match(line)
            if not quoted:
                continue
            target = folder_of(quoted.group(1))
            if target is None:
                problems.append(f'{where}: "{quoted.group(1)}" names no layer folder')
            elif target != own and RANK[target] >= RANK[own]:
                problems.append(f'{where}: {own} may not include "{quoted.group(1)}" '
                                f"({target} is not below {own})")
    return problems


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    problems = check(pathlib.Path(sys.argv[1]))
    for problem in problems:
        print(problem)
    if problems:
        print(f"{len(problems)} include(s) point up or across the layers", file=sys.stderr)
        return 1
    print("every include points down the layers")
    return 0


if __name__ == "__main__":
    sys.exit(main())
