#!/usr/bin/env python3
"""Drives the real program and watches the pointer it moves: pendrel.exe under Wine, or the
native Linux program.

Usage: python3 tests/e2e/test_motion.py PATH/TO/pendrel.exe|PATH/TO/pendrel

Opens the Settings menu from the keyboard, picks horizontal-only motion at the normal speed
with the keyboard, starts it, samples the X pointer and checks every sample against a model of the motion tick; then checks that Stop
holds the pointer still, that Start again carries on in the direction the motion had, and
that Alt+X ends the process.
"""
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import host_for, main_for_program  # noqa: E402

SCREEN = (1024, 768)
WORK_AREA = (0, 0, 1024, 768)  # left, top, right, bottom (exclusive): no window manager
STEP = 50                      # "普通"
TICK = 0.050                   # the motion timer, in seconds
# A timer is never early by much but is late under load; anything in this range is a 50 ms
# timer, anything outside it is a different interval.
TICK_RANGE = (0.040, 0.090)
SAMPLE_SECONDS = 3.0           # long enough for a bounce at each edge (a round trip is ~2 s)
# Start-up state: direction 上下左右に移動, speed すごく遅い, stop key Shift+Ctrl+F5.
SETTINGS = b"[Option]\r\nMOVE_1=0\r\nMOVE_2=0\r\nBUTTON_1=0\r\nBUTTON_2=1\r\n"


class CheckFailed(AssertionError):
    pass


def check(condition, message, samples=None):
    if not condition:
        if samples is not None:
            message += "\n  samples (s: (x,y) x count): " + describe(samples)
        raise CheckFailed(message)


def describe(samples):
    """Samples as runs: the time a position was first seen, the position, how many samples."""
    runs = []
    for t, x, y in samples:
        if runs and runs[-1][1:3] == [x, y]:
            runs[-1][3] += 1
        else:
            runs.append([t, x, y, 1])
    return " ".join(f"{t:.3f}:({x},{y})x{n}" for t, x, y, n in runs)


def tick_axis(pos, forward, step, low, high):
    """One tick on one axis: the program's rule, with `high` exclusive like a RECT's right."""
    if forward:
        n = pos + step
        return (pos - step, False) if n > high else (n, True)
    n = pos - step
    return (pos + step, True) if n < low else (n, False)


def model_path(x, forward, count):
    """Pointer x after 0, 1, … ticks of horizontal-only motion, with the direction after each.

    The program reads the pointer back every tick, so it carries on from where the X server
    clamped it, not from where it asked to go.
    """
    left, _, right, _ = WORK_AREA
    path = [(x, forward)]
    for _ in range(count):
        x, forward = tick_axis(x, forward, STEP, left, right)
        x = min(max(x, 0), SCREEN[0] - 1)
        path.append((x, forward))
    return path


def sample(host, seconds, origin):
    """The pointer as often as xdotool can read it, as (seconds since origin, x, y)."""
    samples, start = [], time.monotonic()
    while (now := time.monotonic()) - start < seconds:
        x, y = host.pointer()
        samples.append((now - origin, x, y))
    return samples


def match_path(samples, path, start_index):
    """Puts each sample on the model path, in order; returns the path index of each.

    Samples may miss ticks, so a sample may lie further along than the one before, but no
    further than the time between them allows (a wrong direction would otherwise pass by
    matching the same x on the way back).
    """
    indexes, index, last_time = [], start_index, None
    for t, x, y in samples:
        found = next((i for i in range(index, len(path)) if path[i][0] == x), None)
        check(found is not None,
              f"x={x} at t={t:.3f} is not on the path of the tick rule after x={path[index][0]}",
              samples)
        if last_time is not None:
            allowed = int((t - last_time) / (TICK_RANGE[0] / 2)) + 2
            check(found - index <= allowed,
                  f"x={x} at t={t:.3f} is {found - index} ticks along the path from x="
                  f"{path[index][0]}, but only {t - last_time:.3f} s passed", samples)
        indexes.append(found)
        index, last_time = found, t
    return indexes


def reversals(xs):
    """Where the observed motion turned: (x of the turns at the top, x of those at the bottom)."""
    distinct = [x for i, x in enumerate(xs) if i == 0 or x != xs[i - 1]]
    tops = [b for a, b, c in zip(distinct, distinct[1:], distinct[2:]) if a < b > c]
    bottoms = [b for a, b, c in zip(distinct, distinct[1:], distinct[2:]) if a > b < c]
    return tops, bottoms


def start_point(host):
    """Where to put the pointer: over the program's window (Wine learns where the pointer is
    only from events on its own windows). The x is chosen so that a tick lands exactly on the
    work area's right edge, where `n > right` and `n >= right` differ."""
    left, top, width, height = host.window_rect()
    right_edge = WORK_AREA[2]
    x = left + width - 5
    x -= (x - right_edge) % STEP
    return x, top + height - 10


def check_menu_keys(host):
    """Alt then S, and F10 then S, open the Settings menu, also while a drop-down list has the
    focus (as the direction list has at start-up); Escape closes it again."""
    for keys in (("alt", "s"), ("F10", "s")):
        host.key(keys[0])
        host.key(keys[1])
        # The Settings menu is by far the tallest: its four groups hold 17 items.
        deadline = time.monotonic() + 3
        while not (menus := [h for w, h in host.popups() if h > 200]):
            if time.monotonic() > deadline:
                break
            time.sleep(0.1)
        check(menus, f"{' then '.join(keys)} did not open the Settings menu "
                     f"(open popups: {host.popups()})")
        host.key("Escape", "Escape")
        time.sleep(0.3)
        check(not [h for w, h in host.popups() if h > 200],
              f"Escape left the Settings menu open after {' then '.join(keys)}")


def run(program):
    with host_for(program, size=SCREEN) as host:
        # The slowest speed and both axes to begin with, so that the keys below must change
        # both lists; and a stop key other than Escape, which as the stop key would be taken
        # by the program and never reach the menu that check_menu_keys closes with it.
        host.start_program(ini=SETTINGS)
        check_menu_keys(host)
        x0, y0 = start_point(host)
        host.move_pointer(x0, y0)
        # Direction: 上下左右 to 上下, 左右にのみ移動. Speed: すごく遅い to 遅い, 普通.
        host.key("Down", "Down", "Tab", "Down", "Down")

        idle = sample(host, 0.5, time.monotonic())
        check(all((x, y) == (x0, y0) for _, x, y in idle),
              f"the pointer moved before Start (placed at {x0},{y0})", idle)

        host.key("alt+s")
        origin = time.monotonic()
        running = sample(host, SAMPLE_SECONDS, origin)
        check(all(y == y0 for _, _, y in running),
              f"y left {y0} in horizontal-only motion", running)
        # The direction flags start out forward when the program starts.
        path = model_path(x0, True, int(SAMPLE_SECONDS * 2 / TICK_RANGE[0]) + 100)
        at = match_path(running, path, 0)

        tops, bottoms = reversals([x for _, x, _ in running])
        check(any(x > WORK_AREA[2] - 2 * STEP for x in tops),
              f"no turn at the right edge seen (turns at {tops})", running)
        check(any(x < WORK_AREA[0] + 2 * STEP for x in bottoms),
              f"no turn at the left edge seen (turns at {bottoms})", running)

        moving = [i for i, j in enumerate(at) if j > 0]
        check(moving, f"the pointer never moved from {x0},{y0} after Start", running)
        first = moving[0]
        ticks = at[-1] - at[first]
        seconds = running[-1][0] - running[first][0]
        interval = seconds / ticks if ticks else float("inf")
        check(TICK_RANGE[0] <= interval <= TICK_RANGE[1],
              f"{ticks} ticks in {seconds:.3f} s: {interval * 1000:.1f} ms a tick, expected "
              f"{TICK * 1000:.0f} ms (accepted {TICK_RANGE[0] * 1000:.0f}–"
              f"{TICK_RANGE[1] * 1000:.0f})", running)

        host.key("alt+e")
        time.sleep(0.1)  # a tick already on its way may still land
        stopped = sample(host, 0.5, origin)
        check(len({(x, y) for _, x, y in stopped}) == 1,
              "the pointer kept moving after Stop", stopped)
        stop_at = match_path([running[-1], stopped[0]], path, at[-1])[-1]

        # Start again: the motion carries on from where it stopped, in the same direction.
        host.key("alt+s")
        again = sample(host, 0.6, origin)
        resumed = match_path([stopped[-1]] + again, path, stop_at)
        check(resumed[-1] > stop_at, "the pointer did not move after the second Start", again)
        host.key("alt+e")

        code = host.quit(timeout=10)
        check(code == 0, f"{host.program.name} exited with code {code} after Alt+X")
        return (f"{len(running)} samples, {ticks} ticks at {interval * 1000:.1f} ms, turns at "
                f"x={sorted(set(tops))} and x={sorted(set(bottoms))}, stop, resume, exit")


def main():
    return main_for_program(__doc__, "test_motion", run)


if __name__ == "__main__":
    sys.exit(main())
