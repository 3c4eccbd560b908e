#!/usr/bin/env python3
"""Takes the README's pictures of ペンドレル with a window manager: pendrel.exe under Wine,
or the native Linux program.

Usage: python3 scripts/screenshots.py PATH/TO/pendrel.exe|PATH/TO/pendrel OUTDIR

Writes main-window.png (the window as it opens), settings-menu.png (the Settings menu open,
with its check marks) and about.png (the About dialog), each cropped to what it shows; the
native program's pictures are named linux-main-window.png and so on. Exits with 1 when a
window did not appear, after writing the pictures taken before it.
"""
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from hosts import HostError, host_for, wait_for  # noqa: E402

ABOUT_TITLE = "バージョン情報"
# Settings that show a little of everything: horizontal, fast, and the keys' defaults.
SETTINGS = b"[Option]\r\nMOVE_1=2\r\nMOVE_2=3\r\nBUTTON_1=0\r\nBUTTON_2=1\r\n"
MARGIN = 8


def grown(rect, screen):
    left, top, width, height = rect
    left, top = max(left - MARGIN, 0), max(top - MARGIN, 0)
    return (left, top, min(width + 2 * MARGIN, screen[0] - left),
            min(height + 2 * MARGIN, screen[1] - top))


def union(rects):
    left = min(r[0] for r in rects)
    top = min(r[1] for r in rects)
    right = max(r[0] + r[2] for r in rects)
    bottom = max(r[1] + r[3] for r in rects)
    return left, top, right - left, bottom - top


def appeared(condition, timeout=10):
    found = wait_for(condition, timeout)
    if not found:
        raise HostError("the window did not appear in time")
    return found


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    out = Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    with host_for(sys.argv[1], window_manager=True) as host:
        prefix = "linux-" if host.kind == "native" else ""
        taken = []

        def screenshot(name, rect):
            host.screenshot(out / (prefix + name), grown(rect, host.size))
            taken.append(out / (prefix + name))

        try:
            host.start_program(ini=SETTINGS)
            frame = host.window_rect(frame=True)
            # Away from the window, so that no tooltip stands in the pictures.
            host.move_pointer(host.size[0] - 1, host.size[1] - 1)
            time.sleep(0.5)
            screenshot("main-window.png", frame)

            host.key("alt")
            host.key("s")
            menus = appeared(host.popup_rects)
            time.sleep(0.3)
            screenshot("settings-menu.png", union([frame, *menus]))
            host.key("Escape")
            host.key("Escape")

            host.focus()
            host.key("alt")
            host.key("i")
            host.key("v")
            main_window = host.window
            host.window = appeared(lambda: host.windows(ABOUT_TITLE))[0]
            time.sleep(0.5)
            screenshot("about.png", host.window_rect(frame=True))
            host.key("Return")
            host.window = main_window
            host.quit()
        except HostError as error:
            print(f"{error}; taken before it: {[str(path) for path in taken]}", file=sys.stderr)
            return 1
    for path in taken:
        print(path)
    return 0


if __name__ == "__main__":
    sys.exit(main())
