#!/usr/bin/env python3
"""Checks that a Windows build's pendrel.exe stays within its size ceiling.

The exe is one file that needs nothing beside it: the C++ runtime is linked in, so a change
that pulls a heavy part of the standard library in (the locale machinery behind iostreams,
std::filesystem::path's conversions or std::regex; the demangler behind libstdc++'s verbose
terminate handler) makes the exe hundreds of KB larger at once. This check says so in the
build that does it, and says which part:

- the exe's machine (win64 or win32) comes from its PE header, and its size in bytes must
  not pass that machine's ceiling (a KB is 1,024 bytes);
- the link map that the same link wrote beside the exe gives what each object and library
  member adds; the largest of them are printed every time, with the known heavy parts of
  libstdc++ named when any of them is in, so that a failure shows where the bytes came from;
- a link map that cannot be read fails the check, as does an exe larger than its map can
  account for by far (an exe that was not stripped).

Usage: check_size.py --exe pendrel.exe --map pendrel.map
Standard library only; runs no Windows program.
"""

import argparse
import os
import re
import struct
import sys
from collections import Counter

KB = 1024
CEILINGS = {"win64": 320 * KB, "win32": 400 * KB}
MACHINES = {0x8664: "win64", 0x014C: "win32"}
TOP = 15

# libstdc++'s members that a small program has no need of, by what brings them in.
HEAVY_PARTS = (
    ("the locale machinery (iostreams, std::locale, std::regex, the code conversions of "
     "std::filesystem::path)",
     re.compile(r"locale|facets|ctype|codecvt|monetary|numeric_members|time_members|"
                r"messages_members|collate_members")),
    ("the demangler (libstdc++'s verbose terminate handler)",
     re.compile(r"demangle|vterminate")),
    ("std::filesystem", re.compile(r"^(cow-)?fs_")),
    ("iostreams", re.compile(r"ios|stream")),
)

# An input section on one line: " .text  0x0000000140001000  0x1a0 path/lib.a(member.o)";
# a long name stands on a line of its own and the numbers follow on the next one.
SECTION = re.compile(r"^ (\S+)(?:\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)(?:\s+(\S.*))?)?$")
NUMBERS = re.compile(r"^\s+0x([0-9a-fA-F]+)\s+0x([0-9a-fA-F]+)(?:\s+(\S.*))?$")
MEMBER = re.compile(r"^(.*\.a)\((.*)\)$")


def machine_of(exe):
    with open(exe, "rb") as f:
        data = f.read(4096)
    if data[:2] != b"MZ":
        raise ValueError(f"{exe}: no MZ header")
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise ValueError(f"{exe}: no PE signature")
    machine = struct.unpack_from("<H", data, pe + 4)[0]
    if machine not in MACHINES:
        raise ValueError(f"{exe}: machine 0x{machine:04X} is neither win64 nor win32")
    return MACHINES[machine]


def contributor(file):
    """"libstdc++.a(locale-inst.o)" for a library member, the object's own name otherwise."""
    file = file.strip()
    member = MEMBER.match(file)
    if member:
        return f"{os.path.basename(member.group(1))}({member.group(2)})"
    return os.path.basename(file) if file else "(linker)"


def contributions(map_text):
    """Bytes each object or library member adds to the image's sections, from a GNU ld map."""
    start = map_text.find("\nLinker script and memory map")
    if start < 0:
        raise ValueError("no memory map in the link map")
    sizes = Counter()
    pending = None  # a section name whose numbers are on the next line
    for line in map_text[start:].splitlines():
        if not line.startswith(" "):
            pending = None
            continue
        found = SECTION.match(line)
        if found and not line.startswith("  "):
            name, address, size, file = found.groups()
            if address is None:
                pending = name
                continue
        else:
            numbers = NUMBERS.match(line)
            if not numbers or pending is None:
                pending = None
                continue
            name, (address, size, file) = pending, numbers.groups()
        pending = None
        # Patterns ("*(.text)") are not sections; what sits at address 0 is not in the image.
        if name.startswith("*(") or int(address, 16) == 0:
            continue
        key = "(padding)" if name == "*fill*" else contributor(file or "")
        sizes[key] += int(size, 16)
    return sizes


def heavy_parts(sizes):
    """[(what, bytes, members by size)] for each heavy part present; a member counts once,
    for the first part it belongs to."""
    found = {}
    for name, size in sizes.items():
        member = MEMBER.match(name)
        if not member or member.group(1) != "libstdc++.a":
            continue
        for what, pattern in HEAVY_PARTS:
            if pattern.search(member.group(2)):
                found.setdefault(what, {})[name] = size
                break
    return [(what, sum(found[what].values()), sorted(found[what], key=found[what].get,
                                                      reverse=True))
            for what, _ in HEAVY_PARTS if what in found]


def kb(size):
    return f"{size / KB:.1f} KB"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--exe", required=True)
    parser.add_argument("--map", required=True)
    args = parser.parse_args()

    platform = machine_of(args.exe)
    size = os.path.getsize(args.exe)
    ceiling = CEILINGS[platform]
    try:
        with open(args.map, encoding="utf-8", errors="replace") as f:
            sizes = contributions(f.read())
    except (OSError, ValueError) as error:
        print(f"FAIL the link map {args.map} cannot be read: {error}")
        return 1
    mapped = sum(sizes.values())

    print(f"{os.path.basename(args.exe)} ({platform}): {size:,} bytes, {kb(size)} "
          f"of at most {kb(ceiling)}")
    print(f"the link map accounts for {kb(mapped)}; the largest contributors:")
    for name, part in sizes.most_common(TOP):
        print(f"  {kb(part):>10}  {name}")
    for what, part, members in heavy_parts(sizes):
        print(f"libstdc++ brings {what}: {kb(part)}, in {', '.join(members[:6])}"
              + (" …" if len(members) > 6 else ""))

    failed = False
    if mapped == 0:
        print("FAIL the link map lists no sections")
        failed = True
    # Headers and alignment take a few KB beyond the sections; a symbol table takes far more.
    elif size > mapped * 1.25 + 16 * KB:
        print(f"FAIL {kb(size - mapped)} of the exe is in no section of the map: "
              "is it stripped?")
        failed = True
    if size > ceiling:
        print(f"FAIL {kb(size - ceiling)} over the ceiling of {kb(ceiling)}")
        failed = True
    if not failed:
        print(f"PASS {kb(ceiling - size)} below the ceiling")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
