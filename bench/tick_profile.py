#!/usr/bin/env python3
"""Where a tick's instructions go: the program, the reference mover and the Qt loop mover
under callgrind, per tick and by function.

Usage: python3 bench/tick_profile.py [--below] [PATH/TO/pendrel] [SECONDS]
       (defaults: build/linux/pendrel, 10 s of motion per mover)

Each mover runs alone on one private X server, moving the pointer 10 px a tick across the
whole screen on the line through the middle of the program's window (with --below, a line
below it), as bench/tick_floor.py has them, under `valgrind --tool=callgrind` with the
instrumentation switched on only for SECONDS of motion already under way. Instructions are
counted in user space only (the system calls' own work and the waits are not), but they are
the same whatever the load of the machine, unlike CPU time. Every mover reads the pointer
once a tick (xcb_query_pointer), which counts the ticks. Then each mover runs SECONDS more
without valgrind while strace counts its system calls and /proc its context switches (ticks
taken from the 50 ms period there).

It prints, per mover, instructions, system calls and context switches per tick, and for the
program the inclusive instructions per tick of the functions the tick goes through (a
function's callees included, averaged over all ticks: a repaint that comes twice a pass
weighs its share on every tick). A benchmark, not a test: it asserts nothing.
"""
import collections
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import cpu_per_tick as bench
from cpu_per_tick import NativeHost
import tick_floor as floor

HORIZONTAL = 2
# The program's functions shown, in the order a tick goes through them.
PROGRAM_FUNCTIONS = [
    ("event loop: one wake-up, all it dispatches", r"^g_main_context_iteration$"),
    ("  Qt's timer list, the tick's timer event", r"^QTimerInfoList::activateTimers\(\)$"),
    ("    frmMain::Timer1_Timer", r"^pendrel::frmMain::Timer1_Timer\(\)$"),
    ("      reading the pointer (xcb round trip)", r"^pendrel::X11Desktop::GetCursorPos\(\)$"),
    ("      the XTest motion, flushed", r"^pendrel::X11Desktop::SetCursorPos\("),
    ("      the schedule and its clock", r"^pendrel::TickSchedule::Tick\("),
    ("    QtMainWindow::FollowTick", r"^pendrel::QtMainWindow::FollowTick\("),
    ("      the spot under the pointer", r"^pendrel::QtMainWindow::SpotAt\("),
    ("        the widget under it (childAt)", r"^QWidget::childAt\("),
    ("      qt_handleMouseEvent (hover, tooltip wait)", r"^qt_handleMouseEvent\("),
    ("  repaints (paintAndFlush)", r"^QWidgetRepaintManager::paintAndFlush\(\)$"),
    ("  X events from Qt's reader thread", r"^QXcbConnection::processXcbEvents\("),
    ("  the application's event filters", r"^QCoreApplicationPrivate::sendThroughApplicationEventFilters\("),
    ("malloc (its calls per tick in the first column)", r"^malloc$"),
]
TICK_FUNCTION = r"^xcb_query_pointer$"


def callgrind_costs(path):
    """{function: [calls, inclusive Ir]} from the call edges of a callgrind output file, and
    the total of the instructions it counted. A recursive function counts each outermost
    call only."""
    names, edges, total = {}, collections.defaultdict(lambda: [0, 0]), 0
    function = callee = None
    pending = None

    def name(token):
        match = re.match(r"\((\d+)\)(?: (.*))?", token)
        if not match:
            return token
        if match.group(2):
            names[match.group(1)] = match.group(2)
        return names[match.group(1)]

    with open(path, encoding="utf-8", errors="replace") as lines:
        for line in lines:
            if line.startswith("fn="):
                function = name(line[3:].rstrip("\n"))
            elif line.startswith("cfn="):
                callee = name(line[4:].rstrip("\n"))
            elif line.startswith("calls="):
                pending = (callee, int(line[6:].split()[0]))
            elif line[:1].isdigit() or line[:1] in "+-*":
                parts = line.split()
                cost = int(parts[1]) if len(parts) > 1 else 0
                if pending:
                    if pending[0] != function:
                        edge = edges[pending[0]]
                        edge[0] += pending[1]
                        edge[1] += cost
                    pending = None
                else:
                    total += cost
    return edges, total


def find(costs, pattern):
    """Calls and inclusive instructions of the functions whose names match."""
    regex = re.compile(pattern)
    calls = cost = 0
    for function, (n, c) in costs.items():
        # Recursion shows up as NAME'2 …: counted in the outermost call already.
        if regex.search(function.split("'")[0]) and "'" not in function:
            calls += n
            cost += c
    return calls, cost


def thread_switches(pid):
    voluntary = involuntary = 0
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            status = (task / "status").read_text()
        except OSError:
            continue
        voluntary += int(re.search(r"^voluntary_ctxt_switches:\s+(\d+)", status, re.M).group(1))
        involuntary += int(re.search(r"^nonvoluntary_ctxt_switches:\s+(\d+)", status, re.M).group(1))
    return voluntary, involuntary


class Mover:
    """One mover's run: started moving, then measured through `measure(pid)`."""

    def __init__(self, host, y, seconds, out):
        self.host, self.y, self.seconds, self.out = host, y, seconds, out

    def run(self, name, command, tool):
        """Moves with `command` (a list) wrapped for `tool` (callgrind or None), returns what
        was measured."""
        if tool == "callgrind":
            command = ["valgrind", "--tool=callgrind", "--instr-atstart=no",
                       f"--callgrind-out-file={self.out}/{name}.%p", *command]
        if name == "program":
            return self._program(command, tool)
        self.host.move_pointer(floor.START_X, self.y)
        mover = subprocess.Popen(command + [str(bench.STEP), str(HORIZONTAL)],
                                 env=self.host.env, start_new_session=True,
                                 stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            time.sleep(8 if tool else floor.SETTLE_SECONDS)
            return self._measure(name, mover.pid, tool)
        finally:
            mover.terminate()
            mover.wait(60)

    def _program(self, command, tool):
        wrapper = self.out / "program.sh"
        wrapper.write_text("#!/bin/sh\nexec " + " ".join(command) + ' "$@"\n')
        wrapper.chmod(0o755)
        self.host.program = wrapper
        self.host.start_program(ini=bench.SETTINGS, timeout=180)
        self.host.move_pointer(floor.START_X, self.y)
        time.sleep(4 if tool else 2)
        self.host.key("alt+s")
        time.sleep(2 if tool else floor.SETTLE_SECONDS)
        try:
            return self._measure("program", self.host.pid, tool)
        finally:
            self.host.key("alt+e")
            self.host.quit(120)

    def _measure(self, name, pid, tool):
        if tool == "callgrind":
            subprocess.run(["callgrind_control", "-i", "on", str(pid)], check=True,
                           capture_output=True)
            time.sleep(self.seconds)
            subprocess.run(["callgrind_control", "-i", "off", str(pid)], check=True,
                           capture_output=True)
            subprocess.run(["callgrind_control", "-d", str(pid)], check=True,
                           capture_output=True)
            dumps = sorted(self.out.glob(f"{name}.{pid}.*"))
            return callgrind_costs(dumps[-1])
        # The switches first: strace stops the traced threads at every system call.
        before, start = thread_switches(pid), time.monotonic()
        time.sleep(self.seconds)
        after, end = thread_switches(pid), time.monotonic()
        trace = self.out / f"{name}.strace"
        strace = subprocess.Popen(["strace", "-c", "-f", "-o", str(trace), "-p", str(pid)],
                                  stderr=subprocess.DEVNULL)
        traced = time.monotonic()
        time.sleep(self.seconds)
        strace.send_signal(signal.SIGINT)
        strace.wait(30)
        traced = time.monotonic() - traced
        # The period is the timer's (bench/tick_floor.py shows 50.00 ms on every row).
        ticks = (end - start) / floor.TICK
        calls = 0
        for line in trace.read_text().splitlines():
            parts = line.split()
            if len(parts) >= 5 and parts[-1] not in ("syscall", "total") and parts[3].isdigit():
                calls += int(parts[3])
        return {"syscalls": calls / (traced / floor.TICK),
                "voluntary": (after[0] - before[0]) / ticks,
                "involuntary": (after[1] - before[1]) / ticks}


def main():
    args = sys.argv[1:]
    below = "--below" in args
    args = [a for a in args if a != "--below"]
    native = Path(args[0] if args else bench.REPO / "build/linux/pendrel").resolve()
    seconds = float(args[1]) if len(args) > 1 else 10.0
    for tool in (bench.WATCHER, floor.MOVER, floor.QT_LOOP):
        if not tool.is_file():
            print(f"build it first: cmake --build --preset linux --target {tool.name}",
                  file=sys.stderr)
            return 2
    movers = {"program": [str(native)], "reference": [str(floor.MOVER)],
              "Qt loop": [str(floor.QT_LOOP)]}
    profiles, counts = {}, {}
    with tempfile.TemporaryDirectory(prefix="pendrel-tick-profile-") as folder, \
            NativeHost(native, size=bench.SCREEN) as host:
        host.start_program(ini=bench.SETTINGS)
        left, top, width, height = host.window_rect()
        host.quit()
        y = min(top + height + 100, bench.SCREEN[1] - 20) if below else top + height // 2
        run = Mover(host, y, seconds, Path(folder))
        for name, command in movers.items():
            profiles[name] = run.run(name.replace(" ", "_"), command, "callgrind")
            counts[name] = run.run(name.replace(" ", "_"), command, None)

    where = "below the window" if below else "through the window"
    print(f"\n{seconds:.0f} s of motion per mover, 10 px a tick at y={y} ({where}: "
          f"{left},{top} {width}x{height}), one Xvfb {bench.SCREEN[0]}x{bench.SCREEN[1]}\n")
    print("| mover | instructions per tick (user space) | system calls per tick "
          "| context switches per tick: voluntary | involuntary |")
    print("|---|---:|---:|---:|---:|")
    ticks = {}
    for name, (costs, total) in profiles.items():
        ticks[name], _ = find(costs, TICK_FUNCTION)
        c = counts[name]
        print(f"| {name} | {total / max(ticks[name], 1):,.0f} | {c['syscalls']:.1f} "
              f"| {c['voluntary']:.2f} | {c['involuntary']:.2f} |")
    costs, _ = profiles["program"]
    print(f"\nThe program, {ticks['program']} ticks, inclusive instructions per tick:\n")
    print("| function | calls per tick | instructions per tick |")
    print("|---|---:|---:|")
    for label, pattern in PROGRAM_FUNCTIONS:
        calls, cost = find(costs, pattern)
        print(f"| {label} | {calls / max(ticks['program'], 1):.2f} "
              f"| {cost / max(ticks['program'], 1):,.0f} |")
    return 0


if __name__ == "__main__":
    sys.exit(main())
