#!/usr/bin/env python3
"""Shows ペンドレル at work where there is no desktop to run it on.

Usage: python3 scripts/demo.py PATH/TO/pendrel|PATH/TO/pendrel.exe OUTDIR

Runs the native program (or pendrel.exe under Wine) on a private X display with a window
manager, moves the pointer
on both axes at the fast speed for a few seconds, and leaves two pictures in OUTDIR:
screenshot.png (the program window while it runs) and pointer-path.png (where the pointer
went, drawn over the screen at half size).
"""
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))
from hosts import host_for  # noqa: E402

SCREEN = (1024, 768)
SECONDS = 4.0
SCALE = 0.5
CAPTION_HEIGHT = 28
MARGIN = 24
CONVERT = "/usr/bin/convert"
FONT = Path("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")


def work_area(host):
    """The work area the window manager announces (which both programs take as theirs)."""
    out = host.run(["xprop", "-root", "_NET_WORKAREA"], check=False)
    if "=" in out:
        left, top, width, height = (int(v) for v in out.split("=")[1].split(",")[:4])
        return left, top, left + width, top + height
    return 0, 0, *SCREEN


def record(host, screenshot):
    """Samples the pointer while the motion runs; takes the screenshot halfway through."""
    left, top, width, height = host.window_rect(frame=True)
    crop = (max(left - MARGIN, 0), max(top - MARGIN, 0),
            min(width + 2 * MARGIN, SCREEN[0]), min(height + 2 * MARGIN, SCREEN[1]))
    points, shot, start = [], False, time.monotonic()
    while (elapsed := time.monotonic() - start) < SECONDS:
        point = host.pointer()
        if not points or points[-1] != point:
            points.append(point)
        if not shot and elapsed >= SECONDS / 2:
            host.screenshot(screenshot, crop)
            shot = True
        time.sleep(0.01)
    return points


def plot(points, area, window, path):
    """Draws the pointer's path with ImageMagick: screen at SCALE, work area, window, path."""
    def s(value):
        return round(value * SCALE, 1)

    width, height = round(SCREEN[0] * SCALE), round(SCREEN[1] * SCALE)
    (x0, y0), (x1, y1) = points[0], points[-1]
    wl, wt, ww, wh = window
    polyline = " ".join(f"{s(x)},{s(y)}" for x, y in points)
    caption = (f"Pendrel: pointer path, both axes at 70 px/tick, {len(points)} positions "
               f"in {SECONDS:.0f} s")
    font = ["-font", str(FONT)] if FONT.exists() else []
    subprocess.run([
        CONVERT, "-size", f"{width}x{height + CAPTION_HEIGHT}", "xc:white",
        "-fill", "#eeeeee", "-stroke", "#aaaaaa",
        "-draw", f"rectangle {s(wl)},{s(wt)} {s(wl + ww - 1)},{s(wt + wh - 1)}",
        "-fill", "none", "-stroke", "#2a6fdb", "-strokewidth", "1",
        "-draw", f"rectangle {s(area[0])},{s(area[1])} {s(area[2]) - 1},{s(area[3]) - 1}",
        "-stroke", "#d0342c", "-strokewidth", "1.5", "-draw", f"polyline {polyline}",
        "-stroke", "none",
        "-fill", "#1a9e3a", "-draw", f"circle {s(x0)},{s(y0)} {s(x0) + 5},{s(y0)}",
        "-fill", "#000000", "-draw", f"circle {s(x1)},{s(y1)} {s(x1) + 5},{s(y1)}",
        *font, "-pointsize", "11",
        "-fill", "#1a9e3a", "-draw", f"text {s(x0) + 8},{s(y0) - 6} 'start'",
        "-fill", "#000000", "-draw", f"text {s(x1) + 8},{s(y1) - 6} 'end'",
        "-fill", "#555555", "-draw", f"text {s(wl) + 4},{s(wt) + 14} 'program window'",
        "-fill", "#2a6fdb", "-draw", f"text 6,{height - 6} 'work area'",
        "-pointsize", "13", "-fill", "#000000",
        "-draw", f"text 8,{height + CAPTION_HEIGHT - 9} '{caption}'",
        str(path)], check=True, timeout=60)


def main():
    if len(sys.argv) != 3:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program, out = Path(sys.argv[1]), Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    screenshot, path_plot = out / "screenshot.png", out / "pointer-path.png"
    with host_for(program, size=SCREEN, window_manager=True) as host:
        host.start_program()
        # Over the window: Wine learns where the pointer is only from events on its own
        # windows, and the motion starts from where the program thinks it is.
        left, top, width, height = host.window_rect()
        host.move_pointer(left + width // 2, top + height // 2)
        # The program starts from a folder of its own, with no settings file: the defaults
        # are selected. Direction: 上下左右に移動 as it is. Speed: 普通, then one down to 速い.
        host.key("Tab", "Down")
        time.sleep(0.2)  # lets the program take in the pointer's move before the first tick
        host.key("alt+s")
        points = record(host, screenshot)
        host.key("alt+e")
        window = host.window_rect(frame=True)
        area = work_area(host)
        code = host.quit()
    if len(points) < 3:
        print(f"the pointer did not move (seen at {points})", file=sys.stderr)
        return 1
    plot(points, area, window, path_plot)
    print(f"screenshot:   {screenshot}")
    print(f"pointer path: {path_plot} ({len(points)} positions; {program.name} exited with "
          f"{code})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
