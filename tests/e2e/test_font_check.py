#!/usr/bin/env python3
"""The native program started where the fonts cannot draw its Japanese, seen from outside.

Usage: python3 tests/e2e/test_font_check.py PATH/TO/pendrel

Two starts in one X session with openbox and an accessibility bus:

1. With a fontconfig configuration of its own (FONTCONFIG_FILE) that knows DejaVu Sans and no
   other font, the program shows a warning box titled ペンドレル over its window that says, in
   Japanese and in English, that no font can show its text and which package brings one;
   after OK it goes on as always: the four lists hold their items and Alt+X ends it with
   code 0.
2. With the system's configuration, which has a Japanese gothic, no box appears.

The box is read over the accessibility bus, as a screen reader reads it: its text is there
whatever the fonts can draw.
"""
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import TITLE, check, host_for, main_for_program, wait_for  # noqa: E402

LATIN_FONTS = Path("/usr/share/fonts/truetype/dejavu")
SETTINGS = b"[Option]\nMOVE_1=0\nMOVE_2=2\nBUTTON_1=0\nBUTTON_2=1\n"
WARNING = re.compile(
    r"日本語を表示できるフォントが見つかりません。画面の文字は四角で表示されます。\n"
    r"日本語のフォント（fonts-ipafont-gothic など）を入れてから、起動し直してください。\n\n"
    r"No font can show the Japanese text of this program \((\d+) characters have none\): "
    r"its labels and menus will show as boxes\.\n"
    r"Install a Japanese font, for example:\n"
    r" *sudo apt install fonts-ipafont-gothic\n"
    r"and start Pendrel again\.")
LISTS = ["上下左右に移動", "普通", "Shift+Ctrl+F1", "Shift+Ctrl+F5"]


def latin_only_configuration(host):
    """A fontconfig configuration with DejaVu Sans alone, its cache in the session."""
    path = host.session_dir / "fonts.conf"
    path.write_text(f"""<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "urn:fontconfig:fonts.dtd">
<fontconfig>
  <dir>{LATIN_FONTS}</dir>
  <cachedir>{host.session_dir / "fontconfig-cache"}</cachedir>
</fontconfig>
""")
    return path


def boxes(host):
    from atspi import message_boxes
    return message_boxes(host.accessible_windows())


def transient(host, window):
    """Whether an X window is a dialog over another (a message box over the main window)."""
    return "window id" in host.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], check=False)


def lists_shown(host):
    return [text for _, _, text in host.read_form()["lists"]]


def scenario(host):
    print("a Latin font alone", flush=True)
    check(any(LATIN_FONTS.glob("DejaVuSans.ttf")), f"{LATIN_FONTS} holds DejaVu Sans")
    host.extra_env = {"FONTCONFIG_FILE": str(latin_only_configuration(host))}
    host.start_program(ini=SETTINGS, focus=False)
    seen = wait_for(lambda: boxes(host), timeout=10)
    check(len(seen) == 1 and seen[0][0] == TITLE and seen[0][1],
          "a box titled ペンドレル with the warning icon appears", f"saw {seen}")
    match = WARNING.fullmatch(seen[0][2])
    check(match and int(match[1]) > 0,
          "it says in Japanese and English that no font can show the text, and names "
          "fonts-ipafont-gothic", f"said {seen[0][2]!r}")
    windows = wait_for(lambda: len(host.windows(TITLE)) == 2 and host.windows(TITLE))
    check(windows and sum(transient(host, w) for w in windows) == 1,
          "the box stands over the main window, which is on the screen",
          f"windows titled {TITLE}: {windows}")
    box = next(w for w in windows if transient(host, w))
    host.window = next(w for w in windows if w != box)
    host.run(["xdotool", "windowactivate", "--sync", box], check=False)
    host.run(["xdotool", "key", "Return"])
    check(wait_for(lambda: not boxes(host)), "Enter closes it")
    check(wait_for(lambda: lists_shown(host) == LISTS),
          "the program goes on: the four lists show the settings", f"saw {lists_shown(host)}")
    code = host.quit()
    check(code == 0, "Alt+X ends it", f"exit code {code}")

    print("the system's fonts", flush=True)
    host.extra_env = {}
    host.start_program(ini=SETTINGS)
    check(wait_for(lambda: lists_shown(host) == LISTS), "the window opens with its lists",
          f"saw {lists_shown(host)}")
    # The box would be shown as soon as the event loop runs, which the read above needed.
    time.sleep(1)
    check(not boxes(host), "no box appears", f"saw {boxes(host)}")
    check(len(host.windows(TITLE)) == 1, "the main window is the program's one window")
    code = host.quit()
    check(code == 0, "Alt+X ends it", f"exit code {code}")


def main():
    def body(program):
        with host_for(program, window_manager=True, accessibility=True) as host:
            scenario(host)

    return main_for_program(__doc__, "test_font_check", body)


if __name__ == "__main__":
    sys.exit(main())
