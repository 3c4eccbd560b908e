#!/usr/bin/env python3
"""How close the native program's tick is to the least a mover can cost.

Usage: python3 bench/tick_floor.py [PATH/TO/pendrel] [SECONDS] [RUNS]
       (defaults: build/linux/pendrel, 20 s of motion per row, 3 runs)

On one private X server the program and bench/reference_mover (a kernel timer, one pointer
query and one XTest motion a tick: the floor) take turns moving the pointer horizontally by
10 px a tick across the whole screen, on the line through the middle of the program's window,
so that the program handles the pointer passing over its window as in real use. The
reference runs while the program is not running at all: the X server then does nothing for a
window. Each run measures both rows one after the other (the order alternates between runs,
so that a load that rises or falls over a run is shared out); the ratios are taken within a
run, where the same load from the rest of the machine weighed on both rows.

For each row it reads the CPU time of the mover and of the X server to the nanosecond
(/proc/PID/task/*/schedstat) and counts the ticks from the pointer sampled ten times a second
and laid on the path the tick rule draws (a sample off that path stops the benchmark: the
motion was not exact). It prints each run, the medians, the ratios program / reference (own
CPU, and with the X server counted) and whether the medians of the ratios meet the targets:
at most 1.5 on the program's own CPU, at most 1.25 with the X server. The exit code is 1 when
they do not. A benchmark, not a test: it runs outside ctest, on whatever load the machine has,
which it reports.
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
HORIZONTAL = 2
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

    def busy(self):
        """The share of all CPUs busy since the start, from 0 to 1."""
        busy, total = self._read()
        return (busy - self.start[0]) / max(total - self.start[1], 1)


def measure(host, server_pid, mover_pid, seconds):
    """One row: `seconds` of motion already under way; CPU per tick of the mover's threads and
    of the X server, the ticks counted from the pointer, and how busy the machine was."""
    x_start, _ = host.pointer()
    load = MachineLoad()
    cpu0, x_cpu0, t0 = (bench.thread_seconds(mover_pid), bench.thread_seconds(server_pid),
                        time.monotonic())
    samples = bench.watch(host, seconds)
    cpu1, x_cpu1, t1 = (bench.thread_seconds(mover_pid), bench.thread_seconds(server_pid),
                        time.monotonic())
    row = bench.figures(samples, x_start, t1 - t0, cpu1 - cpu0, x_cpu1 - x_cpu0, None)
    row["machine"] = load.busy()
    return row


def program_row(host, server_pid, seconds, y):
    host.start_program(ini=bench.SETTINGS)
    left, top, width, height = host.window_rect()
    host.move_pointer(left + width // 2, y)
    time.sleep(2)  # start-up settles
    host.key("alt+s")
    time.sleep(1)
    try:
        return measure(host, server_pid, host.pid, seconds)
    finally:
        host.key("alt+e")
        host.quit()


def reference_row(host, server_pid, seconds, x, y):
    host.move_pointer(x, y)
    mover = subprocess.Popen([str(MOVER), str(bench.STEP), str(HORIZONTAL)], env=host.env,
                             start_new_session=True)
    try:
        time.sleep(1)
        if mover.poll() is not None:
            raise RuntimeError(f"reference_mover ended with code {mover.returncode}")
        return measure(host, server_pid, mover.pid, seconds)
    finally:
        mover.kill()
        mover.wait(10)


def ratios(program, reference):
    own = program["mover"] / reference["mover"]
    both = (program["mover"] + program["server"]) / (reference["mover"] + reference["server"])
    return own, both


def main():
    args = sys.argv[1:]
    native = Path(args[0] if len(args) > 0 else REPO / "build/linux/pendrel")
    seconds = float(args[1]) if len(args) > 1 else 20.0
    runs = int(args[2]) if len(args) > 2 else 3
    for tool in (bench.WATCHER, MOVER):
        if not tool.is_file():
            print(f"build it first: cmake --build --preset linux --target {tool.name}",
                  file=sys.stderr)
            return 2
    if not native.is_file():
        print(f"no program at {native}", file=sys.stderr)
        return 2

    results = []
    with NativeHost(native, size=bench.SCREEN) as host:
        server = host.server_pid
        host.start_program(ini=bench.SETTINGS)
        left, top, width, height = host.window_rect()
        y, x = top + height // 2, left + width // 2
        host.quit()
        for run in range(runs):
            rows = {}
            order = ("program", "reference") if run % 2 == 0 else ("reference", "program")
            for name in order:
                rows[name] = (program_row(host, server, seconds, y) if name == "program"
                              else reference_row(host, server, seconds, x, y))
            results.append(rows)
            own, both = ratios(rows["program"], rows["reference"])
            print(f"run {run + 1}: own {own:.2f}, with the X server {both:.2f}", flush=True)

    print(f"\n{seconds:.0f} s of motion per row and run, 10 px a tick at y={y} (through the "
          f"window {left},{top} {width}x{height}), one Xvfb {bench.SCREEN[0]}x{bench.SCREEN[1]}; "
          f"CPU from schedstat; machine: {os.cpu_count()} CPUs, busy = share of all of them "
          f"used by anyone while the row ran.\n")
    print("| run | mover | ticks | mean period | CPU per tick: own | X server | both "
          "| machine busy |")
    print("|---|---|---:|---:|---:|---:|---:|---:|")
    for run, rows in enumerate(results, 1):
        for name in ("reference", "program"):
            r = rows[name]
            print(f"| {run} | {name} | {r['ticks']} | {r['period']:.2f} ms "
                  f"| {r['mover']:.3f} ms | {r['server']:.3f} ms "
                  f"| {r['mover'] + r['server']:.3f} ms | {r['machine'] * 100:.0f} % |")

    def median(name, key):
        return statistics.median(rows[name][key] for rows in results)

    print("\nMedians over the runs:\n")
    print("| mover | CPU per tick: own | X server | both |")
    print("|---|---:|---:|---:|")
    for name in ("reference", "program"):
        own, server = median(name, "mover"), median(name, "server")
        print(f"| {name} | {own:.3f} ms | {server:.3f} ms | {own + server:.3f} ms |")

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
