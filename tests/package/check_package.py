#!/usr/bin/env python3
"""Checks the release of one Windows build of Pendrel.

Installs the build into an empty folder and packs it with CPack, then checks:
- `cmake --install` puts exactly pendrel.exe and the three documents in the prefix;
- CPack makes one file, pendrel-<version>-<win64|win32>.zip, the platform taken from the
  exe's own machine type; it holds one folder of the same name with exactly those four files;
- each document is the source file byte for byte, starts with the UTF-8 byte-order mark,
  decodes as UTF-8 and ends every line with CR LF; the copies beside the built exe are the
  source files too; History.txt names the version; Readme.txt and Help.txt are the Windows
  program's (they name pendrel.exe, not the Linux package's apt or ~/.config);
- the packed exe is the built one, and its version resource (fixed part and the
  FileVersion/ProductVersion strings) carries the project's version;
- the exe asks for ASLR and DEP: DYNAMIC_BASE and NX_COMPAT in its DllCharacteristics, with
  the base relocations that a moved image needs, and HIGH_ENTROPY_VA in a 64-bit exe.

Standard library only; runs no Windows program.
"""

import argparse
import os
import struct
import subprocess
import sys
import tempfile
import zipfile

DOCUMENTS = ("Readme.txt", "Help.txt", "History.txt")
RELEASE = {"pendrel.exe", *DOCUMENTS}
BOM = b"\xef\xbb\xbf"
MACHINES = {0x8664: "win64", 0x014C: "win32"}
RT_VERSION = 16
# IMAGE_DLLCHARACTERISTICS_* that each exe must carry, by platform.
HIGH_ENTROPY_VA, DYNAMIC_BASE, NX_COMPAT = 0x0020, 0x0040, 0x0100
SECURITY_FLAGS = {"win64": {"HIGH_ENTROPY_VA": HIGH_ENTROPY_VA, "DYNAMIC_BASE": DYNAMIC_BASE,
                            "NX_COMPAT": NX_COMPAT},
                  "win32": {"DYNAMIC_BASE": DYNAMIC_BASE, "NX_COMPAT": NX_COMPAT}}
IMAGE_FILE_RELOCS_STRIPPED = 0x0001
# What the Windows documents say and the Linux ones do not, and the other way round.
WINDOWS_DOCUMENT_WORDS = ("pendrel.exe",)
LINUX_DOCUMENT_WORDS = ("~/.config", "sudo apt", "Wayland")

problems = []


def check(ok, what):
    if not ok:
        problems.append(what)
    return ok


# ---------------------------------------------------------------------------------------
# The exe: machine type and version resource


class PeImage:
    def __init__(self, data):
        self.data = data
        if data[:2] != b"MZ":
            raise ValueError("no MZ header")
        pe = struct.unpack_from("<I", data, 0x3C)[0]
        if data[pe:pe + 4] != b"PE\0\0":
            raise ValueError("no PE signature")
        self.machine, sections, _, _, _, optional_size, self.characteristics = \
            struct.unpack_from("<HHIIIHH", data, pe + 4)
        optional = pe + 24
        magic = struct.unpack_from("<H", data, optional)[0]
        # At the same offset in the 32-bit and the 64-bit optional header.
        self.dll_characteristics = struct.unpack_from("<H", data, optional + 70)[0]
        directories = optional + {0x10B: 96, 0x20B: 112}[magic]
        self.resource_rva, self.resource_size = struct.unpack_from(
            "<II", data, directories + 2 * 8)
        self.relocation_rva, self.relocation_size = struct.unpack_from(
            "<II", data, directories + 5 * 8)
        self.sections = []
        table = optional + optional_size
        for i in range(sections):
            _, vsize, vaddr, raw_size, raw_ptr = struct.unpack_from(
                "<8sIIII", data, table + 40 * i)
            self.sections.append((vaddr, max(vsize, raw_size), raw_ptr))

    def offset(self, rva):
        for vaddr, size, raw_ptr in self.sections:
            if vaddr <= rva < vaddr + size:
                return raw_ptr + rva - vaddr
        raise ValueError(f"RVA {rva:#x} lies in no section")

    def resources(self, type_id):
        """The data of every resource of a numbered type, in all names and languages."""
        if not self.resource_rva:
            return []
        base = self.offset(self.resource_rva)

        def entries(directory):
            named, numbered = struct.unpack_from("<HH", self.data, base + directory + 12)
            for i in range(named + numbered):
                name, target = struct.unpack_from("<II", self.data,
                                                  base + directory + 16 + 8 * i)
                yield name, target

        def leaves(target):
            if target & 0x80000000:
                for _, child in entries(target & 0x7FFFFFFF):
                    yield from leaves(child)
            else:
                rva, size = struct.unpack_from("<II", self.data, base + target)
                start = self.offset(rva)
                yield self.data[start:start + size]

        found = []
        for name, target in entries(0):
            if not name & 0x80000000 and name == type_id:
                found.extend(leaves(target))
        return found


def version_block(data, at=0):
    """One node of VS_VERSIONINFO: (key, type, value bytes, children, end)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, at)
    end = at + length
    key_end = at + 6
    while data[key_end:key_end + 2] != b"\0\0":
        key_end += 2
    key = data[at + 6:key_end].decode("utf-16-le")
    pos = (key_end + 2 + 3) & ~3
    value_bytes = value_length * 2 if kind == 1 else value_length
    value = data[pos:pos + value_bytes]
    pos = (pos + value_bytes + 3) & ~3
    children = []
    while pos < end:
        child = version_block(data, pos)
        children.append(child)
        pos = (child[4] + 3) & ~3
    return key, kind, value, children, end


def read_version(resource):
    key, _, value, children, _ = version_block(resource)
    if key != "VS_VERSION_INFO":
        raise ValueError(f"version resource key is {key!r}")
    signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from(
        "<6I", value, 0)
    if signature != 0xFEEF04BD:
        raise ValueError(f"VS_FIXEDFILEINFO signature is {signature:#x}")
    split = lambda ms, ls: (ms >> 16, ms & 0xFFFF, ls >> 16, ls & 0xFFFF)
    strings = {}
    for child_key, _, _, tables, _ in children:
        if child_key != "StringFileInfo":
            continue
        for _, _, _, entries, _ in tables:
            for name, _, text, _, _ in entries:
                strings.setdefault(name, []).append(
                    text.decode("utf-16-le").rstrip("\0"))
    return split(file_ms, file_ls), split(product_ms, product_ls), strings


def check_security_flags(image, platform):
    """ASLR (a high-entropy one on 64 bits) and DEP, as the loader reads them."""
    wanted = SECURITY_FLAGS.get(platform, {})
    flags = image.dll_characteristics
    print(f"pendrel.exe ({platform}): DllCharacteristics {flags:#06x}: " + ", ".join(
        f"{name} {'yes' if flags & bit else 'no'}" for name, bit in wanted.items()) +
          f"; base relocations {image.relocation_size} bytes")
    missing = [name for name, bit in wanted.items() if not flags & bit]
    check(not missing, f"pendrel.exe lacks {', '.join(missing)} in its DllCharacteristics "
                       f"({flags:#06x})")
    # An image without relocations cannot be moved, whatever DYNAMIC_BASE says.
    check(image.relocation_size > 0 and not image.characteristics & IMAGE_FILE_RELOCS_STRIPPED,
          "pendrel.exe has no base relocations: the loader cannot move it")


def check_exe(exe, version):
    """Returns the platform name of the exe's machine type, after checking its version and
    its security flags."""
    image = PeImage(exe)
    platform = MACHINES.get(image.machine)
    check(platform is not None, f"pendrel.exe has an unknown machine type {image.machine:#x}")
    check_security_flags(image, platform)
    versions = image.resources(RT_VERSION)
    if not check(len(versions) == 1,
                 f"pendrel.exe has {len(versions)} version resources, expected 1"):
        return platform
    fixed_file, fixed_product, strings = read_version(versions[0])
    numbers = tuple(int(part) for part in version.split("."))
    expected = (numbers + (0, 0, 0, 0))[:4]
    check(fixed_file == expected,
          f"fixed FILEVERSION is {fixed_file}, expected {expected}")
    check(fixed_product == expected,
          f"fixed PRODUCTVERSION is {fixed_product}, expected {expected}")
    for name in ("FileVersion", "ProductVersion"):
        check(strings.get(name) == [version],
              f"version string {name} is {strings.get(name)}, expected [{version!r}]")
    return platform


# ---------------------------------------------------------------------------------------
# The documents


def check_document(name, data, where):
    check(data.startswith(BOM), f"{where}: {name} does not start with the UTF-8 byte-order mark")
    try:
        data.decode("utf-8")
    except UnicodeDecodeError as error:
        problems.append(f"{where}: {name} is not UTF-8: {error}")
    lf, cr, crlf = data.count(b"\n"), data.count(b"\r"), data.count(b"\r\n")
    check(lf > 0 and lf == cr == crlf and data.endswith(b"\r\n"),
          f"{where}: {name} does not end every line with CR LF "
          f"({crlf} CR LF, {lf} LF, {cr} CR)")
    if name != "History.txt":
        text = data.decode("utf-8", "replace")
        check(all(word in text for word in WINDOWS_DOCUMENT_WORDS) and
              not any(word in text for word in LINUX_DOCUMENT_WORDS),
              f"{where}: {name} is not the Windows program's document")


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.stdout.write(result.stdout + result.stderr)
        raise SystemExit(f"FAIL: {' '.join(command)} exited with {result.returncode}")
    return result


def main():
    parser = argparse.ArgumentParser()
    for option in ("cmake", "cpack", "build-dir", "config", "exe", "documents", "version"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()

    with open(args.exe, "rb") as f:
        built_exe = f.read()
    sources = {}
    for name in DOCUMENTS:
        with open(os.path.join(args.documents, name), "rb") as f:
            sources[name] = f.read()
        check_document(name, sources[name], "source")
        beside = os.path.join(os.path.dirname(args.exe), name)
        check(os.path.isfile(beside) and open(beside, "rb").read() == sources[name],
              f"build folder: {name} beside pendrel.exe is missing or differs from the source")
    check(f"Ver {args.version}".encode() in sources["History.txt"],
          f"History.txt has no entry for Ver {args.version}")

    platform = check_exe(built_exe, args.version)
    stem = f"pendrel-{args.version}-{platform}"

    with tempfile.TemporaryDirectory(prefix="pendrel-package-") as temp:
        prefix = os.path.join(temp, "install")
        run([args.cmake, "--install", args.build_dir, "--config", args.config,
             "--prefix", prefix])
        installed = {os.path.relpath(os.path.join(root, name), prefix).replace(os.sep, "/")
                     for root, _, names in os.walk(prefix) for name in names}
        check(installed == RELEASE,
              f"cmake --install put {sorted(installed)} in the prefix, expected {sorted(RELEASE)}")

        output = os.path.join(temp, "cpack")
        run([args.cpack, "-G", "ZIP", "-C", args.config,
             "--config", os.path.join(args.build_dir, "CPackConfig.cmake"), "-B", output])
        made = sorted(name for name in os.listdir(output) if os.path.isfile(
            os.path.join(output, name)))
        if not check(made == [stem + ".zip"], f"cpack made {made}, expected ['{stem}.zip']"):
            return finish()

        with zipfile.ZipFile(os.path.join(output, stem + ".zip")) as archive:
            check(archive.testzip() is None, "the ZIP has a damaged member")
            names = archive.namelist()
            directories = {name for name in names if name.endswith("/")}
            files = {name for name in names if not name.endswith("/")}
            check(directories <= {stem + "/"},
                  f"the ZIP holds folders {sorted(directories)}, expected only {stem}/")
            expected = {f"{stem}/{name}" for name in RELEASE}
            check(files == expected,
                  f"the ZIP holds {sorted(files)}, expected {sorted(expected)}")
            check(len(names) == len(set(names)), "the ZIP holds a name twice")
            for name in DOCUMENTS:
                member = f"{stem}/{name}"
                if member in files:
                    data = archive.read(member)
                    check_document(name, data, "ZIP")
                    check(data == sources[name], f"ZIP: {name} differs from the source")
            if f"{stem}/pendrel.exe" in files:
                check(archive.read(f"{stem}/pendrel.exe") == built_exe,
                      "ZIP: pendrel.exe differs from the built exe")
    return finish(stem)


def finish(stem=None):
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        return 1
    print(f"PASS: {stem}.zip holds pendrel.exe and {', '.join(DOCUMENTS)}; "
          "install set, documents and version resource check out")
    return 0


if __name__ == "__main__":
    sys.exit(main())
