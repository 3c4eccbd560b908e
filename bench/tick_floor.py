#!/usr/bin/env python3
"""How close the native program's tick is to the least a mover can cost.

Usage: python3 bench/tick_floor.py [--qt-loop] [PATH/TO/pendrel] [SECONDS] [RUNS] [SLICES]
       (defaults: build/linux/pendrel, 20 s of motion per row and run, 3 runs, 4 slices)

On one private X server the program and bench/reference_mover (a kernel timer, one pointer
query and one XTest motion a tick: the floor) take turns moving the pointer horizontally by
10 px a tick across the whole screen, on the line through the middle of the program's window,
so that the program handles the pointer passing over its window as in real use. The
reference moves while the program is not running at all: the X server then does nothing for
a window. With --qt-loop a third row, bench/qt_loop_mover, does the reference's work from a
bare Qt event loop (a QApplication with no window and one precise QTimer): what it costs over
the reference is Qt's event loop, what the program costs over it is the program's own.

A run gives each row SECONDS of motion, cut into SLICES turns in the order program,
reference, reference, program, program, ... (with a third row: program, reference, Qt loop,
Qt loop, reference, program, ...) so that the same load from the rest of the machine weighs
on every row (the machine this was written on has two cores that other work shares); the
ratios are taken within a run. Each turn is a whole number of passes across the screen
(5.12 s each, at least one) from near its right edge, so that the pointer spends as much of
each turn over the window as in real use, the window's width over the screen's (the table
shows the share measured; turns of part of a pass made that share anything from none to
all). For each turn the script reads the CPU time of the mover and of the X server to the
nanosecond (/proc/PID/task/*/schedstat) and counts the ticks from the pointer sampled ten
times a second and laid on the path the tick rule draws (a sample off that path stops the
benchmark: the motion was not exact). It prints each run, the medians, the ratios program /
reference (own CPU, and with the X server counted) and whether the medians of the ratios meet
the targets: at most 1.5 on the program's own CPU, at most 1.25 with the X server. The exit
code is 1 when they do not. A benchmark, not a test: it runs outside ctest, on whatever load
the machine has, which it reports.
"""
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

import cpu_per_tick as bench
from cpu_per_tick import NativeHost

REPO = bench.REPO
MOVER = REPO / "build" / "linux" / "bench" / "reference_mover"
QT_LOOP = REPO / "build" / "linux" / "bench" / "qt_loop_mover"
HORIZONTAL = 2
TICK = 0.05
# One pass across the screen, edge to edge, at STEP px a tick.
PASS_SECONDS = bench.SCREEN[0] / bench.STEP * TICK
# A turn's motion before its CPU is read: start-up is over, and the pointer that started at
# START_X is a few ticks short of the screen's right edge, still on its way there (the tick
# count lays the samples on a path that starts out to the right).
SETTLE_SECONDS = 1.0
START_X = bench.SCREEN[0] - 1 - (round(SETTLE_SECONDS / TICK) + 5) * bench.STEP
OWN_TARGET = 1.5
BOTH_TARGET = 1.25


class MachineLoad:
    """Busy time of every CPU of the machine (/proc/stat), whoever used it."""

    def __init__(self):
        self.start = self._read()

    @staticmethod
    def _read():
        fields = [int(v) for v in Path("/proc/stat").read_text().split("\n", 1)[0].split()[1:]]
        idle = fields[3] + fields[4]  # idle and iowait
        return sum(fields) - idle, sum(fields)

    def since(self):
        """(busy, total) CPU time of the machine since the start, in clock ticks."""
        busy, total = self._read()
        return busy - self.start[0], total - self.start[1]


class Row:
    """What one mover's turns of a run add up to."""

    def __init__(self):
        self.ticks = 0
        self.moving = 0.0   # seconds from the first tick counted to the last, all turns
        self.window = 0.0   # seconds the CPU was read over, all turns
        self.ticks_in_window = 0.0
        self.own = self.server = 0.0
        self.busy = self.total = 0
        self.samples = self.samples_over = 0

    def add(self, samples, x_start, window, own, server, load, over):
        first, last, ticks = bench.count_ticks(samples, x_start, bench.SCREEN[0])
        period = (last - first) / 1000 / ticks
        self.ticks += ticks
        self.moving += (last - first) / 1000
        self.window += window
        self.ticks_in_window += window / period
        self.own += own
        self.server += server
        self.busy += load[0]
        self.total += load[1]
        self.samples += len(samples)
        self.samples_over += sum(1 for _, x in samples if over[0] <= x < over[1])

    @property
    def period_ms(self):
        return self.moving / self.ticks * 1000

    @property
    def own_ms(self):
        return self.own / self.ticks_in_window * 1000

    @property
    def server_ms(self):
        return self.server / self.ticks_in_window * 1000

    @property
    def machine(self):
        return self.busy / max(self.total, 1)

    @property
    def over_window(self):
        """The share of the pointer samples that lay over the program's window."""
        return self.samples_over / max(self.samples, 1)


def turn(row, host, server_pid, mover_pid, seconds, over):
    """`seconds` of motion already under way, added to `row`; `over` is the window's span
    of x, [left, right)."""
    x_start, _ = host.pointer()
    load = MachineLoad()
    cpu0, x_cpu0, t0 = (bench.thread_seconds(mover_pid), bench.thread_seconds(server_pid),
                        time.monotonic())
    samples = bench.watch(host, seconds)
    cpu1, x_cpu1, t1 = (bench.thread_seconds(mover_pid), bench.thread_seconds(server_pid),
                        time.monotonic())
    row.add(samples, x_start, t1 - t0, cpu1 - cpu0, x_cpu1 - x_cpu0, load.since(), over)


def program_turn(row, host, server_pid, seconds, y, over):
    host.start_program(ini=bench.SETTINGS)
    host.move_pointer(START_X, y)
    time.sleep(2)  # start-up settles
    host.key("alt+s")
    time.sleep(SETTLE_SECONDS)
    try:
        turn(row, host, server_pid, host.pid, seconds, over)
    finally:
        host.key("alt+e")
        host.quit()


def mover_turn(row, host, server_pid, seconds, y, over, mover_path):
    host.move_pointer(START_X, y)
    mover = subprocess.Popen([str(mover_path), str(bench.STEP), str(HORIZONTAL)], env=host.env,
                             start_new_session=True)
    try:
        time.sleep(SETTLE_SECONDS)
        if mover.poll() is not None:
            raise RuntimeError(f"{mover_path.name} ended with code {mover.returncode}")
        turn(row, host, server_pid, mover.pid, seconds, over)
    finally:
        mover.kill()
        mover.wait(10)


def ratios(mover, reference):
    own = mover.own_ms / reference.own_ms
    both = (mover.own_ms + mover.server_ms) / (reference.own_ms + reference.server_ms)
    return own, both


def main():
    args = sys.argv[1:]
    qt_loop = "--qt-loop" in args
    args = [a for a in args if a != "--qt-loop"]
    native = Path(args[0] if len(args) > 0 else REPO / "build/linux/pendrel")
    seconds = float(args[1]) if len(args) > 1 else 20.0
    runs = int(args[2]) if len(args) > 2 else 3
    slices = int(args[3]) if len(args) > 3 else 4
    for tool in (bench.WATCHER, MOVER) + ((QT_LOOP,) if qt_loop else ()):
        if not tool.is_file():
            print(f"build it first: cmake --build --preset linux --target {tool.name}",
                  file=sys.stderr)
            return 2
    if not native.is_file():
        print(f"no program at {native}", file=sys.stderr)
        return 2

    names = ["program", "reference"] + (["Qt loop"] if qt_loop else [])
    # Every other slice takes the rows in the opposite order: program, reference, reference,
    # program, ...
    order = [name for i in range(slices) for name in (names if i % 2 == 0 else names[::-1])]
    passes = max(1, round(seconds / slices / PASS_SECONDS))
    turn_seconds = passes * PASS_SECONDS
    results = []
    with NativeHost(native, size=bench.SCREEN) as host:
        server = host.server_pid
        host.start_program(ini=bench.SETTINGS)
        left, top, width, height = host.window_rect()
        y, over = top + height // 2, (left, left + width)
        host.quit()
        for run in range(runs):
            rows = {name: Row() for name in names}
            for name in order:
                if name == "program":
                    program_turn(rows[name], host, server, turn_seconds, y, over)
                else:
                    mover_turn(rows[name], host, server, turn_seconds, y, over,
                               MOVER if name == "reference" else QT_LOOP)
            results.append(rows)
            own, both = ratios(rows["program"], rows["reference"])
            print(f"run {run + 1}: own {own:.2f}, with the X server {both:.2f}", flush=True)

    print(f"\n{slices * turn_seconds:.2f} s of motion per row and run in {slices} turns of "
          f"{passes} pass{'es' if passes > 1 else ''} across the screen, 10 px a tick at y={y} "
          f"(through the window {left},{top} {width}x{height}: {width / bench.SCREEN[0]:.0%} "
          f"of the screen's width), one Xvfb {bench.SCREEN[0]}x{bench.SCREEN[1]}; CPU from "
          f"schedstat; machine: {os.cpu_count()} CPUs, busy = share of all of them used by "
          f"anyone during the row's turns.\n")
    print("| run | mover | ticks | over the window | mean period | CPU per tick: own "
          "| X server | both | machine busy |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    shown = ["reference"] + (["Qt loop"] if qt_loop else []) + ["program"]
    for run, rows in enumerate(results, 1):
        for name in shown:
            r = rows[name]
            print(f"| {run} | {name} | {r.ticks} | {r.over_window:.0%} | {r.period_ms:.2f} ms "
                  f"| {r.own_ms:.3f} ms | {r.server_ms:.3f} ms | {r.own_ms + r.server_ms:.3f} ms "
                  f"| {r.machine * 100:.0f} % |")

    print("\nMedians over the runs:\n")
    print("| mover | CPU per tick: own | X server | both |")
    print("|---|---:|---:|---:|")
    for name in shown:
        own = statistics.median(rows[name].own_ms for rows in results)
        server = statistics.median(rows[name].server_ms for rows in results)
        print(f"| {name} | {own:.3f} ms | {server:.3f} ms | {own + server:.3f} ms |")

    if qt_loop:
        for mover, base in (("Qt loop", "reference"), ("program", "Qt loop")):
            each = [ratios(rows[mover], rows[base]) for rows in results]
            print(f"\n{mover} / {base}, median of the runs: own "
                  f"{statistics.median(r[0] for r in each):.2f}, with the X server "
                  f"{statistics.median(r[1] for r in each):.2f}")

    own_ratios, both_ratios = zip(*(ratios(rows["program"], rows["reference"])
                                    for rows in results))
    own, both = statistics.median(own_ratios), statistics.median(both_ratios)
    print("\nprogram / reference, each run: own "
          + ", ".join(f"{r:.2f}" for r in own_ratios) + "; with the X server "
          + ", ".join(f"{r:.2f}" for r in both_ratios))
    met = own <= OWN_TARGET and both <= BOTH_TARGET
    print(f"median: own {own:.2f} (target {OWN_TARGET}), with the X server {both:.2f} "
          f"(target {BOTH_TARGET}): {'met' if met else 'NOT met'}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
