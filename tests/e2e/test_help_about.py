#!/usr/bin/env python3
"""The Help menu and the About dialog of the real program, seen from outside: pendrel.exe
under Wine, or the native Linux program.

Usage: python3 tests/e2e/test_help_about.py PATH/TO/pendrel.exe PATH/TO/e2e_probe.exe
       python3 tests/e2e/test_help_about.py PATH/TO/pendrel

One program start with openbox, the stop key set to Shift+Ctrl+F5 so that Escape reaches
the dialog:

- with Help.txt missing, its item shows a box titled ペンドレル with its text and no icon;
- with a folder named History.txt beside the program, that item shows the history's
  missing text;
- with Readme.txt beside the program, its item opens it with the desktop's program for text
  files and shows no box;
- the About dialog's frame is centred on the main window's; its top client row is
  RGB(0, 0, 100) and the blue rises one level every
  two rows down to the bottom; Enter closes it, so do Escape and Alt+F4; a second opening
  shows the same picture;
- the start key works while the dialog is open, and the motion runs on under it.

Under Wine the boxes and the dialog's client area are read by e2e_probe.exe, a second
program in the same Wine session, and Readme.txt opens in Wine's editor. The native program
runs from a copy in an installed layout of its own (<prefix>/bin/pendrel and
<prefix>/share/doc/pendrel); its boxes and the dialog's texts are read over the
accessibility bus, as a screen reader reads them; the desktop's program for a document is a
stand-in `xdg-open` that notes what it was asked to open; and each document is looked for
beside the program first, then in share/doc/pendrel.
"""
import sys
import time
import urllib.parse
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import TITLE, HostError, check, host_for, run_test, wait_for  # noqa: E402

ABOUT_TITLE = "バージョン情報"
SETTINGS = b"[Option]\r\nMOVE_1=0\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=1\r\n"
# A column of the dialog that no control covers: left of every label, picture and rule.
BAND_COLUMN = 4
HELP_MISSING = "ヘルプファイルが見つかりません。"
HISTORY_MISSING = "更新履歴ファイルが見つかりません。"
# What a screen reader hears in the About dialog, as the Windows dialog shows it.
ABOUT_LABELS = ["ペンドレル", "Ver 1.0.1 (2003年10月29日)", "Copyright (C) ペンドレル プロジェクト",
                "pendrel@example.org", "https://pendrel.example.org/",
                "本ソフトウェアの販売はご遠慮ください。"]


# -- what differs between the two programs ---------------------------------------------------

class WineSide:
    """pendrel.exe: boxes and the dialog's client area read by the probe, documents beside
    the exe, Readme.txt opened in Wine's editor."""

    def __init__(self, host, probe):
        self.host, self.probe = host, probe

    def prepare(self):
        pass

    @property
    def beside(self):
        return self.host.program_dir

    def ask_probe(self, *args):
        helper = self.host.start_helper(self.probe, *args)
        out, _ = helper.communicate(timeout=30)
        return out.splitlines()

    def boxes(self):
        """Every dialog box on the screen as (title, icon shown, text)."""
        found = []
        for line in self.ask_probe("boxes"):
            fields = line.split("\t")
            if fields[0] == "box" and len(fields) == 4:
                found.append((fields[1], fields[2] == "1", fields[3]))
        return found

    def about_rect(self):
        for line in self.ask_probe("client", "about"):
            if line.startswith("client "):
                return tuple(int(v) for v in line.split()[1:])
        return None

    def check_documents(self):
        (self.beside / "Readme.txt").write_bytes("\ufeffペンドレル\r\n".encode("utf-8"))
        help_item(self.host, "r")
        editors = wait_for(lambda: self.editor_windows(), timeout=15)
        check(bool(editors), "リードミー(R) opens Readme.txt in Wine's editor")
        check(not self.boxes(), "and shows no box")
        for window in editors:
            self.host.run(["xdotool", "windowactivate", "--sync", window], check=False)
            self.host.run(["xdotool", "key", "alt+F4"], check=False)
        check(wait_for(lambda: not self.editor_windows()), "the editor closes")

    def editor_windows(self):
        return self.host.run(["xdotool", "search", "--onlyvisible", "--name", "Readme"],
                             check=False).split()

    def check_about_texts(self):
        pass


class NativeSide:
    """The native program: run from a copy in an installed layout of the session's own, read
    over the accessibility bus, documents opened through a stand-in xdg-open."""

    def __init__(self, host):
        self.host = host
        self.prefix = host.session_dir / "prefix"
        self.opened_log = host.session_dir / "xdg-open.log"

    def prepare(self):
        bin_dir = self.prefix / "bin"
        bin_dir.mkdir(parents=True)
        self.shared.mkdir(parents=True)
        program = bin_dir / "pendrel"
        program.write_bytes(self.host.program.read_bytes())
        program.chmod(0o755)
        self.host.program = program
        # The desktop's program for every type: it notes what it was asked to open.
        tools = self.host.session_dir / "desktop-bin"
        tools.mkdir()
        opener = tools / "xdg-open"
        opener.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{self.opened_log}'\n")
        opener.chmod(0o755)
        self.host.extra_env = dict(PATH=f"{tools}:{self.host.env.get('PATH', '/usr/bin:/bin')}")

    @property
    def beside(self):
        return self.prefix / "bin"

    @property
    def shared(self):
        return self.prefix / "share" / "doc" / "pendrel"

    def boxes(self):
        from atspi import message_boxes
        return message_boxes(self.host.accessible_windows())

    def about_rect(self):
        windows = self.host.windows(ABOUT_TITLE)
        if not windows:
            return None
        out = self.host.run(["xwininfo", "-id", windows[0]], check=False)
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        try:
            return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                  "Width", "Height"))
        except (KeyError, ValueError):
            return None

    def opened(self):
        """What the stand-in xdg-open was asked to open, as paths."""
        if not self.opened_log.exists():
            return []
        targets = self.opened_log.read_text().split()
        return [Path(urllib.parse.unquote(urllib.parse.urlparse(t).path)) if "://" in t
                else Path(t) for t in targets]

    def check_documents(self):
        beside_readme = self.beside / "Readme.txt"
        beside_readme.write_bytes(b"Readme\n")
        (self.shared / "Readme.txt").write_bytes(b"Readme, installed\n")
        help_item(self.host, "r")
        check(wait_for(lambda: self.opened() == [beside_readme]),
              "リードミー(R) opens the Readme.txt beside the program first, through xdg-open",
              f"asked to open {self.opened()}")
        time.sleep(0.5)
        check(not self.boxes(), "and shows no box")

        # History.txt: a folder of that name beside the program, the file in share/doc.
        shared_history = self.shared / "History.txt"
        shared_history.write_bytes(b"History\n")
        help_item(self.host, "h")
        check(wait_for(lambda: self.opened()[-1:] == [shared_history]),
              "更新履歴(H) opens share/doc/pendrel/History.txt past the folder beside the "
              "program", f"asked to open {self.opened()}")
        time.sleep(0.5)
        check(not self.boxes(), "and shows no box")

    def check_about_texts(self):
        from atspi import dialog, walk
        about = wait_for(lambda: dialog(self.host.accessible_windows(), ABOUT_TITLE))
        check(about is not None, "a screen reader finds the dialog バージョン情報")
        nodes = list(walk(about))
        labels = [n["name"] for n in nodes if n["role"] == "label"]
        buttons = [n["name"] for n in nodes if n["role"] == "push button"]
        check(labels == ABOUT_LABELS, "and hears its texts in order", f"heard {labels}")
        check(buttons == ["OK"], "and its OK button", f"heard {buttons}")


# -- the scenario ----------------------------------------------------------------------------

def help_item(host, key):
    """Chooses an item of the Help menu from the keyboard, in the main window."""
    host.focus()
    host.menu_command("i", key)


def close_box(host):
    """Presses Enter in the message box: the window with the program's title that is not the
    main window."""
    for window in host.windows(TITLE):
        if window != host.window:
            host.run(["xdotool", "windowactivate", "--sync", window], check=False)
            host.run(["xdotool", "key", "Return"])


def check_missing_document(side, key, text, what):
    help_item(side.host, key)
    seen = wait_for(lambda: [b for b in side.boxes() if b[0] == TITLE])
    check(seen == [(TITLE, False, text)], what, f"saw {seen}")
    close_box(side.host)
    check(wait_for(lambda: not side.boxes()), "the box closes with Enter")


def open_about(side):
    help_item(side.host, "v")
    rect = wait_for(side.about_rect)
    check(rect is not None, "バージョン情報(V) opens the About dialog")
    # The dialog has the focus once the window manager has activated it.
    ids = wait_for(lambda: side.host.windows(ABOUT_TITLE))
    side.host.run(["xdotool", "windowactivate", "--sync", ids[0]], check=False)
    time.sleep(0.3)
    return rect


def frame_centre(host, window):
    """The centre of a window's frame (the window manager's decoration included)."""
    own = host.window
    host.window = window
    try:
        left, top, width, height = host.window_rect(frame=True)
    finally:
        host.window = own
    return left + width / 2, top + height / 2


def press(host, key):
    """A key to whichever window has the focus (host.key would focus the main window first,
    which a modal dialog has disabled)."""
    host.run(["xdotool", "key", "--delay", "40", key])


def about_closed(side):
    return wait_for(lambda: side.about_rect() is None)


def band_column(host, rect):
    left, top, width, height = rect
    pixels = host.capture((left + BAND_COLUMN, top, 1, height))
    return [row[0] for row in pixels]


def check_bands(column, what):
    expected = [(0, 0, min(255, 100 + row // 2)) for row in range(len(column))]
    wrong = [(row, got, want) for row, (got, want) in enumerate(zip(column, expected))
             if got != want]
    check(column[0] == (0, 0, 100), f"{what}: the top client row is RGB(0, 0, 100)",
          f"saw {column[0]}")
    check(not wrong, f"{what}: one blue level lighter every two rows, down to row "
          f"{len(column) - 1} (blue {expected[-1][2]})", f"first differences {wrong[:5]}")


def scenario(host, side):
    side.prepare()
    host.start_program(ini=SETTINGS)

    print("documents", flush=True)
    check(not (side.beside / "Help.txt").exists(), "Help.txt is not beside the program")
    check_missing_document(side, "m", HELP_MISSING,
                           "操作方法(M) shows the missing-help box titled ペンドレル, no icon")
    (side.beside / "History.txt").mkdir()
    check_missing_document(side, "h", HISTORY_MISSING,
                           "a folder named History.txt counts as missing")
    side.check_documents()

    print("about dialog", flush=True)
    rect = open_about(side)
    check(rect[2:] == (330, 240), "its client area is 4950 x 3600 twips at 96 DPI",
          f"{rect[2]} x {rect[3]} pixels")
    about = frame_centre(host, host.windows(ABOUT_TITLE)[0])
    owner = frame_centre(host, host.window)
    check(max(abs(a - b) for a, b in zip(about, owner)) <= 1,
          "its frame is centred on the main window's", f"centres {about} and {owner}")
    check_bands(band_column(host, rect), "first opening")
    side.check_about_texts()
    picture = host.capture(rect)
    press(host, "Return")
    check(about_closed(side), "Enter closes it")

    rect = open_about(side)
    check(host.capture(rect) == picture, "a second opening shows the same picture")
    press(host, "Escape")
    check(about_closed(side), "Escape closes it")

    rect = open_about(side)
    origin = host.pointer()
    press(host, "shift+ctrl+F1")
    moved = wait_for(lambda: host.pointer() != origin, timeout=3)
    check(moved, "the start key starts the motion while the dialog is open")
    time.sleep(0.5)
    later = host.pointer()
    time.sleep(0.3)
    check(host.pointer() != later, "the motion runs on under the dialog")
    check(side.about_rect() is not None, "the dialog stays open")
    press(host, "shift+ctrl+F5")
    press(host, "alt+F4")
    check(about_closed(side), "Alt+F4 (the close box) closes it")
    stopped = host.pointer()
    time.sleep(0.3)
    check(host.pointer() == stopped, "the stop key stopped the motion")

    code = host.quit()
    check(code == 0, "Alt+X ends the program", f"exit code {code}")


def run(program, probe):
    if probe is not None:
        with host_for(program, window_manager=True) as host:
            scenario(host, WineSide(host, probe))
        return
    with host_for(program, window_manager=True, accessibility=True) as host:
        scenario(host, NativeSide(host))


def main():
    args = [Path(a).resolve() for a in sys.argv[1:]]
    wine = bool(args) and args[0].suffix.lower() == ".exe"
    if len(args) != (2 if wine else 1):
        print("\n".join(__doc__.strip().splitlines()[2:4]), file=sys.stderr)
        return 2
    program, probe = args[0], args[1] if wine else None

    def body():
        if wine and not probe.is_file():
            raise HostError(f"no probe at {probe}")
        run(program, probe)

    return run_test(f"test_help_about ({'wine' if wine else 'native'})", body)


if __name__ == "__main__":
    sys.exit(main())
