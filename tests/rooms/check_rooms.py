#!/usr/bin/env python3
"""Each folder of the source tree is one layer, and a file's includes say which layers it
leans on. Fails, naming file and line, where a file includes what its room may not:

  core/    the portable core: the C++ standard library and core/ only, so that it builds for
           every target and no decision of the program can hide in a front end's headers
  win/     the Win32 front end: core/ and win/ (and the system's headers)
  qt/      the Linux front end: core/, qt/ and the backends it wires (x11/, wayland/, posix/)
  x11/     X11 backends of the Linux front end: core/ and x11/
  wayland/ Wayland backends of the Linux front end: core/ and wayland/
  posix/   POSIX implementations of core ports: core/ and posix/

Usage: python3 tests/rooms/check_rooms.py [SOURCE_DIR]
"""
import re
import sys
from pathlib import Path

ROOMS = {
    "core": {"core"},
    "win": {"core", "win"},
    "qt": {"core", "qt", "x11", "wayland", "posix"},
    "x11": {"core", "x11"},
    "wayland": {"core", "wayland"},
    "posix": {"core", "posix"},
}
# Made by the build from cmake/version.h.in.
GENERATED = {"pendrel_version.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
# The standard library's headers are lower-case names without an extension; platform and
# toolkit headers (windows.h, unistd.h, xcb/xcb.h, QWidget) are not.
STANDARD = re.compile(r"^[a-z_]+$")


def problems(source_dir):
    found = []
    for room, allowed in ROOMS.items():
        for path in sorted((source_dir / room).rglob("*")):
            if path.suffix not in (".h", ".cpp", ".rc"):
                continue
            for number, line in enumerate(path.read_text(encoding="utf-8").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                kind, name = match.groups()
                where = f"{path.relative_to(source_dir)}:{number}: {name}"
                if kind == "<":
                    if room == "core" and not STANDARD.match(name):
                        found.append(f"{where}: the core includes only the standard library")
                    continue
                if name in GENERATED or "/" not in name:
                    # Beside the file itself (a resource script's own header).
                    if "/" not in name and not (path.parent / name).is_file() \
                            and name not in GENERATED:
                        found.append(f"{where}: not a file of the tree")
                    continue
                top = name.split("/", 1)[0]
                if top not in allowed:
                    found.append(f"{where}: {room}/ may include only "
                                 f"{', '.join(sorted(allowed))}")
                elif not (source_dir / name).is_file():
                    found.append(f"{where}: no such file")
    return found


def main():
    source_dir = Path(sys.argv[1] if len(sys.argv) > 1 else Path(__file__).parents[2]).resolve()
    missing = [room for room in ROOMS if not (source_dir / room).is_dir()]
    if missing:
        print(f"no folder {', '.join(missing)} under {source_dir}")
        return 1
    found = problems(source_dir)
    for problem in found:
        print(problem)
    count = sum(1 for room in ROOMS for p in (source_dir / room).rglob("*")
                if p.suffix in (".h", ".cpp", ".rc"))
    print(f"{'FAIL' if found else 'PASS'} rooms: {count} files, {len(found)} includes out of place")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
