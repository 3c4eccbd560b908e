#!/usr/bin/env python3
"""The Help menu and the About dialog of the real pendrel.exe under Wine, seen from outside.

Usage: python3 tests/e2e/test_help_about.py PATH/TO/pendrel.exe PATH/TO/e2e_probe.exe

One program start with openbox, the stop key set to Shift+Ctrl+F5 so that Escape reaches
the dialog:

- with Help.txt missing, its item shows a box titled ペンドレル with its text and no icon;
- with a folder named History.txt, that item shows the history's missing text;
- with Readme.txt present, its item opens it in Wine's editor and shows no box;
- the About dialog's top client row is RGB(0, 0, 100) and the blue rises one level every
  two rows down to the bottom; Enter closes it, so do Escape and Alt+F4; a second opening
  shows the same picture;
- the start key works while the dialog is open, and the motion runs on under it.
"""
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import TITLE, HostError, WineHost, check, run_test, wait_for  # noqa: E402

ABOUT_TITLE = "バージョン情報"
SETTINGS = b"[Option]\r\nMOVE_1=0\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=1\r\n"
# A column of the dialog that no control covers: left of every label, picture and rule.
BAND_COLUMN = 4


def ask_probe(host, probe, *args):
    helper = host.start_helper(probe, *args)
    out, _ = helper.communicate(timeout=30)
    return out.splitlines()


def boxes(host, probe):
    """Every dialog box on the screen as (title, icon shown, text)."""
    found = []
    for line in ask_probe(host, probe, "boxes"):
        fields = line.split("\t")
        if fields[0] == "box" and len(fields) == 4:
            found.append((fields[1], fields[2] == "1", fields[3]))
    return found


def help_item(host, key):
    """Chooses an item of the Help menu from the keyboard, in the main window."""
    host.focus()
    host.key("alt")
    host.key("i")
    host.key(key)


def close_box(host):
    """Presses Enter in the message box: the window with the program's title that is not the
    main window."""
    for window in host.windows(TITLE):
        if window != host.window:
            host.run(["xdotool", "windowactivate", "--sync", window], check=False)
            host.run(["xdotool", "key", "Return"])


def check_missing_document(host, probe, key, text, what):
    help_item(host, key)
    seen = wait_for(lambda: [b for b in boxes(host, probe) if b[0] == TITLE])
    check(seen == [(TITLE, False, text)], what, f"saw {seen}")
    close_box(host)
    check(wait_for(lambda: not boxes(host, probe)), "the box closes with Enter")


def editor_windows(host):
    return host.run(["xdotool", "search", "--onlyvisible", "--name", "Readme"],
                    check=False).split()


def about_rect(host, probe):
    for line in ask_probe(host, probe, "client", "about"):
        if line.startswith("client "):
            return tuple(int(v) for v in line.split()[1:])
    return None


def open_about(host, probe):
    help_item(host, "v")
    rect = wait_for(lambda: about_rect(host, probe))
    check(rect is not None, "バージョン情報(V) opens the About dialog")
    # The dialog has the focus once the window manager has activated it.
    ids = wait_for(lambda: host.windows(ABOUT_TITLE))
    host.run(["xdotool", "windowactivate", "--sync", ids[0]], check=False)
    time.sleep(0.3)
    return rect


def press(host, key):
    """A key to whichever window has the focus (host.key would focus the main window first,
    which a modal dialog has disabled)."""
    host.run(["xdotool", "key", "--delay", "40", key])


def about_closed(host, probe):
    return wait_for(lambda: about_rect(host, probe) is None)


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


def run(exe, probe):
    with WineHost(exe, window_manager=True) as host:
        host.start_program(ini=SETTINGS)
        folder = host.program_dir

        print("documents", flush=True)
        check(not (folder / "Help.txt").exists(), "Help.txt is not beside the program")
        check_missing_document(host, probe, "m", "ヘルプファイルが見つかりません。",
                               "操作方法(M) shows the missing-help box titled ペンドレル, no icon")
        (folder / "History.txt").mkdir()
        check_missing_document(host, probe, "h", "更新履歴ファイルが見つかりません。",
                               "a folder named History.txt counts as missing")
        (folder / "Readme.txt").write_bytes("\ufeffペンドレル\r\n".encode("utf-8"))
        help_item(host, "r")
        editors = wait_for(lambda: editor_windows(host), timeout=15)
        check(bool(editors), "リードミー(R) opens Readme.txt in Wine's editor")
        check(not boxes(host, probe), "and shows no box")
        for window in editors:
            host.run(["xdotool", "windowactivate", "--sync", window], check=False)
            host.run(["xdotool", "key", "alt+F4"], check=False)
        check(wait_for(lambda: not editor_windows(host)), "the editor closes")

        print("about dialog", flush=True)
        rect = open_about(host, probe)
        check(rect[2:] == (330, 240), "its client area is 4950 x 3600 twips at 96 DPI",
              f"{rect[2]} x {rect[3]} pixels")
        first = band_column(host, rect)
        check_bands(first, "first opening")
        picture = host.capture(rect)
        press(host, "Return")
        check(about_closed(host, probe), "Enter closes it")

        rect = open_about(host, probe)
        check(host.capture(rect) == picture, "a second opening shows the same picture")
        press(host, "Escape")
        check(about_closed(host, probe), "Escape closes it")

        rect = open_about(host, probe)
        origin = host.pointer()
        press(host, "shift+ctrl+F1")
        moved = wait_for(lambda: host.pointer() != origin, timeout=3)
        check(moved, "the start key starts the motion while the dialog is open")
        time.sleep(0.5)
        later = host.pointer()
        time.sleep(0.3)
        check(host.pointer() != later, "the motion runs on under the dialog")
        check(about_rect(host, probe) is not None, "the dialog stays open")
        press(host, "shift+ctrl+F5")
        press(host, "alt+F4")
        check(about_closed(host, probe), "Alt+F4 (the close box) closes it")
        stopped = host.pointer()
        time.sleep(0.3)
        check(host.pointer() == stopped, "the stop key stopped the motion")

        code = host.quit()
        check(code == 0, "Alt+X ends the program", f"exit code {code}")


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    exe, probe = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()

    def body():
        if not probe.is_file():
            raise HostError(f"no probe at {probe}")
        run(exe, probe)

    return run_test("test_help_about", body)


if __name__ == "__main__":
    sys.exit(main())
