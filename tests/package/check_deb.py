#!/usr/bin/env python3
"""Checks the Debian package of the Linux build of Pendrel.

Installs the build into an empty folder and packs it with CPack, then checks:
- `cmake --install` and the package put exactly the release's files in the same places
  (the package under /usr), owned by root, with the usual modes; the documents are the
  source files byte for byte, uncompressed, where the program looks for them, and so are the
  copies beside the built program;
- Readme.txt and Help.txt are the Linux program's: UTF-8 without a byte-order mark and with
  LF line ends, naming the Linux facts (apt, the settings under ~/.config, Wayland) and
  none of the Windows program's (pendrel.exe, Notepad, the Task Manager …); Readme.txt
  states the terms that the copyright file quotes from it;
- CPack makes one file, pendrel_<version>_<arch>.deb, whose control names that version and
  architecture and depends, through dpkg-shlibdeps, on the package of every library the
  program links, and on a Japanese gothic font;
- the packed program is hardened: fortified libc calls, the stack protector, RELRO with
  BIND_NOW, position-independent (readelf);
- the desktop's files fit together: the menu entry starts the installed program and names the
  installed icon, the metainfo's id, launchable and release match the files and the version,
  the 16 and 32 pixel icons are the Windows icon's images and the larger ones the same picture;
- lintian finds no error, no warning and no hardening tag of any level,
  desktop-file-validate and `appstreamcli validate --no-net` pass the menu entry and the
  metainfo;
- the end-to-end motion scenario passes against the program unpacked with `dpkg-deb -x`.
"""

import argparse
import gzip
import re
import subprocess
import sys
import tempfile
import time
import xml.etree.ElementTree as ElementTree
from pathlib import Path

DOCUMENTS = ("Readme.txt", "Help.txt", "History.txt")
# Where each document comes from in the source tree: the Linux program has a Readme.txt and
# a Help.txt of its own; History.txt is the same for both programs.
DOCUMENT_SOURCES = {"Readme.txt": "resources/linux/Readme.txt",
                    "Help.txt": "resources/linux/Help.txt",
                    "History.txt": "resources/History.txt"}
# What only the Windows program's documents say: none of it is true of the Linux program.
WINDOWS_ONLY = ("pendrel.exe", "Windows", "ZIP", "メモ帳", "タスクマネージャ", "Program Files",
                "サインアウト", "レジストリ", "「^」")
# What each Linux document must tell its reader.
LINUX_FACTS = {
    "Readme.txt": ("sudo apt install ./pendrel_", "sudo apt remove pendrel",
                   "~/.config/pendrel/Pendrel.ini", "$XDG_CONFIG_HOME/pendrel/Pendrel.ini",
                   "/usr/share/doc/pendrel/", "X11", "Wayland", "Xwayland", "fonts-ipafont-gothic",
                   "ログアウト"),
    "Help.txt": ("~/.config/pendrel/Pendrel.ini", "$XDG_CONFIG_HOME/pendrel/Pendrel.ini",
                 "/usr/share/doc/pendrel", "Wayland", "ログアウト", "kill -9",
                 "最小化", "fonts-ipafont-gothic"),
}
# The package depends on one of these, the first the one apt installs when none is there.
FONT_ALTERNATIVES = ["fonts-ipafont-gothic", "fonts-noto-cjk", "fonts-vlgothic"]
ICON_SIZES = (16, 32, 48, 256)
DESKTOP_FILE = "share/applications/pendrel.desktop"
METAINFO_ID = "org.example.pendrel"
METAINFO_FILE = f"share/metainfo/{METAINFO_ID}.metainfo.xml"
RELEASE = {
    "bin/pendrel",
    *(f"share/doc/pendrel/{name}" for name in DOCUMENTS),
    "share/doc/pendrel/copyright",
    "share/doc/pendrel/changelog.gz",
    "share/man/man1/pendrel.1.gz",
    DESKTOP_FILE,
    METAINFO_FILE,
    *(f"share/icons/hicolor/{n}x{n}/apps/pendrel.png" for n in ICON_SIZES),
}
XML_LANG = "{http://www.w3.org/XML/1998/namespace}lang"
# The larger icons scaled down to 32 pixels and the 32 pixel image, flattened on white: the
# same picture differs by about 10 of 255 on average (smoothed edges), a mirrored one by 26.
SAME_PICTURE = 15
# lintian tags that may stay, each with its reason. Infos are shown and fail the check only
# when they are hardening tags (hardening-no-fortify-functions, -no-bindnow, -no-relro …):
# the program is built with the flags of Debian's hardened builds.
EXPLAINED_WARNINGS = {}

problems = []


def check(ok, what):
    if not ok:
        problems.append(what)
    return ok


def run(command, **kwargs):
    result = subprocess.run(command, capture_output=True, text=True, **kwargs)
    if result.returncode != 0:
        sys.stdout.write(result.stdout + result.stderr)
        raise SystemExit(f"FAIL: {' '.join(map(str, command))} exited with {result.returncode}")
    return result


class Stopwatch:
    def __init__(self):
        self.times = []

    def __call__(self, name, action, *args):
        started = time.monotonic()
        try:
            return action(*args)
        finally:
            self.times.append(f"{name} {time.monotonic() - started:.1f} s")


def tree(root):
    return {path.relative_to(root).as_posix() for path in Path(root).rglob("*")
            if not path.is_dir()}


# ---------------------------------------------------------------------------------------
# The package


def check_control(deb, version, architecture, program):
    fields = {}
    for line in run(["dpkg-deb", "--field", deb]).stdout.splitlines():
        if line and not line[0].isspace() and ":" in line:
            key, value = line.split(":", 1)
            fields[key] = value.strip()
    check(fields.get("Package") == "pendrel", f"control: Package is {fields.get('Package')}")
    check(fields.get("Version") == version,
          f"control: Version is {fields.get('Version')}, expected {version}")
    check(fields.get("Architecture") == architecture,
          f"control: Architecture is {fields.get('Architecture')}, expected {architecture}")
    depends = {re.sub(r"\s*\(.*\)", "", part).strip()
               for part in fields.get("Depends", "").split(",") if part.strip()}
    alternatives = [[name.strip() for name in group.split("|")] for group in depends]
    check(FONT_ALTERNATIVES in alternatives,
          f"control: Depends ({fields.get('Depends')}) lacks the Japanese font alternatives "
          f"{' | '.join(FONT_ALTERNATIVES)}")
    needed = re.findall(r"\(NEEDED\)\s+Shared library: \[(.+?)\]",
                        run(["readelf", "-d", program]).stdout)
    check(needed, "the packed program links no shared library, or readelf could not tell")
    for soname in needed:
        owners = run(["dpkg-query", "-S", f"*/{soname}"]).stdout
        packages = {line.split(":")[0] for line in owners.splitlines() if ":" in line}
        check(packages & depends,
              f"control: Depends ({fields.get('Depends')}) names none of {sorted(packages)}, "
              f"which hold {soname}")
    return fields


def check_members(deb):
    """Owner and mode of every member; returns the member files' paths."""
    files = set()
    for line in run(["dpkg-deb", "--contents", deb]).stdout.splitlines():
        mode, owner, _size, _date, _time, name = line.split(None, 5)
        name = name.removeprefix("./")
        check(owner == "root/root", f"deb: {name} is owned by {owner}")
        if mode.startswith("d"):
            check(mode == "drwxr-xr-x", f"deb: folder {name} has mode {mode}")
            continue
        expected = "-rwxr-xr-x" if name == "usr/bin/pendrel" else "-rw-r--r--"
        check(mode == expected, f"deb: {name} has mode {mode}, expected {expected}")
        files.add(name)
    return files


def check_same_layout(installed, unpacked):
    """The package's /usr and the `cmake --install` prefix hold the same files; only the
    program differs, stripped in the package, and the menu entry names the program by the
    path of each one's prefix."""
    for name in sorted(tree(installed) & tree(unpacked)):
        if name == "bin/pendrel":
            continue
        ours, theirs = (installed / name).read_bytes(), (unpacked / name).read_bytes()
        if name == DESKTOP_FILE:
            ours = ours.replace(str(installed).encode() + b"/bin/", b"/usr/bin/")
        check(ours == theirs, f"{name} differs between cmake --install and the package")


# ---------------------------------------------------------------------------------------
# What the package holds


def check_documents(doc, source, build_dir, version):
    for name in DOCUMENTS:
        expected = (source / DOCUMENT_SOURCES[name]).read_bytes()
        check((doc / name).read_bytes() == expected,
              f"package: {name} differs from {DOCUMENT_SOURCES[name]}")
        beside = build_dir / name
        check(beside.is_file() and beside.read_bytes() == expected,
              f"build folder: {name} beside the program is missing or differs from "
              f"{DOCUMENT_SOURCES[name]}")
    for name, facts in LINUX_FACTS.items():
        check_linux_document(name, (doc / name).read_bytes(), facts)
    copyright_text = (doc / "copyright").read_text(encoding="utf-8")
    # The copyright file quotes the Japanese terms of Readme.txt (its lines that are not
    # ASCII, before the English translation).
    readme = {line.strip() for line in (doc / "Readme.txt").read_text(encoding="utf-8")
              .splitlines()}
    terms = next((paragraph for paragraph in copyright_text.split("\n\n")
                  if paragraph.startswith("License: Pendrel\n")), "")
    quoted = [line.strip() for line in terms.splitlines()[1:]
              if line.strip() not in ("", ".") and not line.isascii()]
    check(quoted and all(line in readme for line in quoted),
          "package: the copyright file quotes terms that Readme.txt does not state: "
          f"{[line for line in quoted if line not in readme]}")
    check(copyright_text.startswith(
        "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/"),
        "package: copyright is not in the machine-readable format")
    changelog = gzip.decompress((doc / "changelog.gz").read_bytes()).decode("utf-8")
    check(changelog.startswith(f"pendrel ({version}) "),
          f"package: changelog starts with {changelog.splitlines()[0]!r}, not version {version}")


def check_linux_document(name, data, facts):
    """A document of the Linux program: plain UTF-8 with LF line ends, as text editors and
    `less` on Linux expect; the Linux facts in it and none of the Windows program's."""
    check(not data.startswith(b"\xef\xbb\xbf"), f"package: {name} starts with a byte-order mark")
    check(b"\r" not in data and data.endswith(b"\n"),
          f"package: {name} does not end every line with LF alone")
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        problems.append(f"package: {name} is not UTF-8: {error}")
        return
    windows = [word for word in WINDOWS_ONLY if word in text]
    check(not windows, f"package: {name} speaks of the Windows program: {windows}")
    missing = [fact for fact in facts if fact not in text]
    check(not missing, f"package: {name} does not say {missing}")


def check_hardening(program):
    """What Debian's hardened builds give a program, read from the packed (stripped) file."""
    dynamic = run(["readelf", "--dynamic", "--wide", program]).stdout
    segments = run(["readelf", "--segments", "--wide", program]).stdout
    symbols = run(["readelf", "--dyn-syms", "--wide", program]).stdout
    flags = [line.strip() for line in dynamic.splitlines()
             if re.search(r"\((FLAGS|FLAGS_1|BIND_NOW)\)", line)]
    relro = [line.strip() for line in segments.splitlines() if "GNU_RELRO" in line]
    imported = set(re.findall(r"\bUND\s+([^@\s]+)", symbols))
    fortified = sorted(name for name in imported if re.fullmatch(r"__\w+_chk", name))
    print("readelf:", *flags, *relro, sep="\n  ")
    print(f"  fortified imports: {', '.join(fortified) or 'none'}")
    print(f"  stack protector: {'__stack_chk_fail' if '__stack_chk_fail' in imported else 'none'}")
    check(any("BIND_NOW" in line or re.search(r"FLAGS_1\).*\bNOW\b", line) for line in flags),
          "hardening: the program is not linked with -z now (no BIND_NOW, no FLAGS_1 NOW)")
    check(any(re.search(r"FLAGS_1\).*\bPIE\b", line) for line in flags),
          "hardening: the program is not position-independent (no FLAGS_1 PIE)")
    check(relro, "hardening: the program has no GNU_RELRO segment (-z relro)")
    check(fortified, "hardening: the program imports no fortified __*_chk function "
                     "(-D_FORTIFY_SOURCE)")
    check("__stack_chk_fail" in imported,
          "hardening: the program does not import __stack_chk_fail (-fstack-protector-strong)")


def desktop_entry(path):
    entry, group = {}, None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            group = line.strip("[]")
        elif group == "Desktop Entry" and "=" in line:
            key, value = line.split("=", 1)
            entry[key.strip()] = value.strip()
    return entry


def check_desktop_files(usr, version):
    entry = desktop_entry(usr / DESKTOP_FILE)
    # The installed path itself: KWin gives its fake input to the program whose path is the
    # Exec= of an entry asking for it.
    exec_line = entry.get("Exec", "").split()
    check(exec_line[:1] == ["/usr/bin/pendrel"] and (usr / "bin" / "pendrel").is_file(),
          f"pendrel.desktop: Exec={entry.get('Exec')} does not start the installed program")
    check(entry.get("X-KDE-Wayland-Interfaces") == "org_kde_kwin_fake_input",
          "pendrel.desktop: does not ask KWin for its fake input")
    check(all((usr / f"share/icons/hicolor/{n}x{n}/apps/{entry.get('Icon')}.png").is_file()
              for n in ICON_SIZES),
          f"pendrel.desktop: Icon={entry.get('Icon')} is not the installed icon's name")
    check(entry.get("Name") and entry.get("Name[ja]") == "ペンドレル",
          f"pendrel.desktop: names are {entry.get('Name')!r} and {entry.get('Name[ja]')!r}")
    check(entry.get("Categories") == "Utility;",
          f"pendrel.desktop: Categories={entry.get('Categories')}")

    component = ElementTree.parse(usr / METAINFO_FILE).getroot()
    check(component.findtext("id") == METAINFO_ID,
          f"metainfo: id {component.findtext('id')} does not match its file name")
    launchable = component.find("launchable[@type='desktop-id']")
    check(launchable is not None and launchable.text == Path(DESKTOP_FILE).name,
          "metainfo: the launchable is not pendrel.desktop")
    releases = [release.get("version") for release in component.iterfind("releases/release")]
    check(releases[:1] == [version], f"metainfo: newest release is {releases[:1]}, not {version}")
    for tag in ("name", "summary", "description/p"):
        languages = {element.get(XML_LANG) for element in component.iterfind(tag)}
        check({None, "ja"} <= languages, f"metainfo: {tag} lacks English or Japanese")


def rgb(image, size, frame=""):
    return run_bytes(["convert", f"{image}{frame}", "-background", "white", "-flatten",
                      "-filter", "box", "-resize", f"{size}x{size}!", "-depth", "8", "rgb:-"])


def run_bytes(command):
    result = subprocess.run(command, capture_output=True)
    if result.returncode != 0:
        raise SystemExit(f"FAIL: {' '.join(map(str, command))}: {result.stderr.decode()}")
    return result.stdout


def check_icons(usr, windows_icon):
    icons = {n: usr / f"share/icons/hicolor/{n}x{n}/apps/pendrel.png" for n in ICON_SIZES}
    for n, path in icons.items():
        data = path.read_bytes()
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and
              (int.from_bytes(data[16:20], "big"), int.from_bytes(data[20:24], "big")) == (n, n),
              f"icon {n}x{n}: not a {n} by {n} pixel PNG")
    # The Windows icon holds the 16 and 32 pixel images, in that order.
    for frame, n in enumerate((16, 32)):
        ico = run_bytes(["convert", f"{windows_icon}[{frame}]", "-depth", "8", "rgba:-"])
        png = run_bytes(["convert", str(icons[n]), "-depth", "8", "rgba:-"])
        check(ico == png, f"icon {n}x{n}: differs from pendrel.ico's {n} pixel image")
    small = rgb(windows_icon, 32, "[1]")
    for n in (48, 256):
        large = rgb(icons[n], 32)
        difference = sum(abs(a - b) for a, b in zip(large, small)) / len(small)
        check(difference < SAME_PICTURE,
              f"icon {n}x{n}: scaled to 32 pixels it differs from pendrel.ico's by "
              f"{difference:.1f} on average, not the same picture")


# ---------------------------------------------------------------------------------------
# Validators and the program itself


def validate(usr, deb):
    for command in (["desktop-file-validate", usr / DESKTOP_FILE],
                    ["appstreamcli", "validate", "--no-net", usr / METAINFO_FILE]):
        result = subprocess.run(command, capture_output=True, text=True)
        output = (result.stdout + result.stderr).strip()
        print(f"{Path(command[0]).name}: exit {result.returncode}" +
              (f"\n{output}" if output else ""))
        # desktop-file-validate fails on errors only: its warnings count too.
        check(result.returncode == 0 and not re.search(r": (error|warning): ", output),
              f"{command[0]} refused {command[-1]}:\n{output}")

    result = subprocess.run(["lintian", "--display-level", ">=info", "--tag-display-limit", "0",
                             deb], capture_output=True, text=True)
    tags = re.findall(r"^([EWIPXO]): pendrel(?: \w+)?: (\S+)(.*)$", result.stdout, re.M)
    print(f"lintian: exit {result.returncode}, {len(tags)} tags")
    for level, tag, where in tags:
        print(f"  {level}: {tag}{where}")
        if level == "E" or (level == "W" and tag not in EXPLAINED_WARNINGS) or \
                tag.startswith("hardening-"):
            problems.append(f"lintian: {level}: {tag}{where}")
    if result.returncode != 0 and not tags:
        problems.append(f"lintian failed: {result.stdout}{result.stderr}")


def run_motion_scenario(program, scenario):
    result = subprocess.run([sys.executable, scenario, str(program)], capture_output=True,
                            text=True, timeout=150)
    sys.stdout.write(result.stdout + result.stderr)
    check(result.returncode == 0, "the motion scenario failed against the unpacked program")


def main():
    parser = argparse.ArgumentParser()
    for option in ("cmake", "cpack", "build-dir", "source-dir", "version"):
        parser.add_argument("--" + option, required=True)
    args = parser.parse_args()
    source = Path(args.source_dir)
    architecture = run(["dpkg", "--print-architecture"]).stdout.strip()
    stem = f"pendrel_{args.version}_{architecture}"
    timed = Stopwatch()

    with tempfile.TemporaryDirectory(prefix="pendrel-deb-") as temp:
        temp = Path(temp)
        prefix = temp / "install"
        timed("cmake --install", run, [args.cmake, "--install", args.build_dir, "--prefix",
                                       prefix])
        installed = tree(prefix)
        check(installed == RELEASE, f"cmake --install put {sorted(installed ^ RELEASE)} "
                                    "wrongly (extra or missing)")

        output = temp / "cpack"
        timed("cpack", run, [args.cpack, "-G", "DEB", "--config",
                             Path(args.build_dir) / "CPackConfig.cmake", "-B", output])
        made = sorted(path.name for path in output.iterdir() if path.is_file())
        if not check(made == [stem + ".deb"], f"cpack made {made}, expected ['{stem}.deb']"):
            return finish(timed)
        deb = output / made[0]

        root = temp / "root"
        run(["dpkg-deb", "--extract", deb, root])
        usr = root / "usr"
        members = check_members(deb)
        expected = {f"usr/{name}" for name in RELEASE}
        check(members == expected, f"the package holds {sorted(members - expected)} more and "
                                   f"{sorted(expected - members)} less than the release")
        check_control(deb, args.version, architecture, usr / "bin/pendrel")
        check_hardening(usr / "bin/pendrel")
        check_same_layout(prefix, usr)
        check_documents(usr / "share/doc/pendrel", source, Path(args.build_dir), args.version)
        check_desktop_files(usr, args.version)
        check_icons(usr, source / "resources" / "pendrel.ico")
        timed("validators and lintian", validate, usr, deb)
        timed("motion scenario", run_motion_scenario, usr / "bin/pendrel",
              source / "tests" / "e2e" / "test_motion.py")
        print("package files:", ", ".join(sorted(members)))
    return finish(timed, stem)


def finish(timed, stem=None):
    print("took:", ", ".join(timed.times))
    for problem in problems:
        print("FAIL:", problem)
    if problems:
        return 1
    print(f"PASS: {stem}.deb: files, Linux documents, control, hardening, desktop entry, "
          "metainfo, icons, validators, lintian and the motion scenario check out")
    return 0


if __name__ == "__main__":
    sys.exit(main())
