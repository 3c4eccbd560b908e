#!/usr/bin/env python3
"""What a tick costs: the native program, pendrel.exe under Wine and a shell loop of xdotool.

Usage: python3 bench/cpu_per_tick.py [--through-window] [PATH/TO/pendrel] [PATH/TO/pendrel.exe]
                                     [SECONDS]
       (defaults: build/linux/pendrel, build/win64/pendrel.exe, 30 s of motion each)

All three run one after the other on one private X server, each moving the pointer
horizontally by 10 px a tick across the whole screen, on a line below the program's window;
with --through-window the line crosses the window, which then also handles the pointer
passing over it (hover). For each the script reads, from /proc,
the CPU time of the mover (the program; under Wine every process of its Wine prefix, the
Wine server included; for the loop the shell and the xdotool processes it ran) and of the X
server while the pointer moves, and counts the ticks by sampling the pointer ten times a
second (a sampler of our own, one small request a sample) and laying the samples on the path
the tick rule draws. It prints one table: ticks, mean period, CPU per tick, and the CPU the
program takes over 10 s while it is stopped. A benchmark, not a test: it asserts nothing.
"""
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(REPO / "tests" / "e2e"))
from hosts import NativeHost, WineHost  # noqa: E402

SCREEN = (1024, 768)
STEP = 10           # "すごく遅い": small steps keep every sample unambiguous on the path
SAMPLE_MS = 100
STOPPED_SECONDS = 10
# Horizontal only, the slowest speed, and a stop key that leaves Escape alone.
SETTINGS = b"[Option]\r\nMOVE_1=2\r\nMOVE_2=0\r\nBUTTON_1=0\r\nBUTTON_2=1\r\n"
CLOCK_TICK = os.sysconf("SC_CLK_TCK")
WATCHER = REPO / "build" / "linux" / "bench" / "pointer_watch"

# The loop a user would write: the same rule, one xdotool process a tick.
XDOTOOL_LOOP = r"""
x=$1; y=$2; step=$3; right=$4; forward=1
while :; do
  if [ $forward = 1 ]; then
    n=$((x + step))
    if [ $n -gt $right ]; then forward=0; x=$((x - step)); else x=$n; fi
  else
    n=$((x - step))
    if [ $n -lt 0 ]; then forward=1; x=$((x + step)); else x=$n; fi
  fi
  xdotool mousemove $x $y
  sleep 0.05
done
"""


def cpu_seconds(pid, children=False):
    """CPU time of a process from /proc/PID/stat, in clock ticks: its threads, those that have
    ended included, and with `children` the children it has reaped (the shell loop's xdotool
    and sleep)."""
    try:
        fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    except OSError:
        return 0.0
    # After the name: state is field 3, utime 14, stime 15, cutime 16, cstime 17.
    ticks = sum(int(value) for value in fields[11:15 if children else 13])
    return ticks / CLOCK_TICK


def thread_seconds(pid):
    """CPU time of a process whose threads all live as long as it does, to the nanosecond:
    the scheduler's account of each thread (/proc/PID/task/*/schedstat)."""
    total = 0
    for task in Path(f"/proc/{pid}/task").glob("*"):
        try:
            total += int((task / "schedstat").read_text().split()[0])
        except OSError:
            pass  # ended while we looked
    return total / 1e9


def prefix_processes(prefix):
    """Every process that runs in a Wine prefix: the program, the Wine server, its helpers."""
    marker = f"WINEPREFIX={prefix}".encode()
    pids = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if marker in (entry / "environ").read_bytes().split(b"\0"):
                    pids.append(int(entry.name))
            except OSError:
                pass
    return pids


def tick_path(x, count, right):
    """Pointer x after 0, 1, … ticks of horizontal motion, as the X server clamps it."""
    path, forward = [x], True
    for _ in range(count):
        if forward:
            n = x + STEP
            x, forward = (x - STEP, False) if n > right else (n, True)
        else:
            n = x - STEP
            x, forward = (x + STEP, True) if n < 0 else (n, False)
        x = min(max(x, 0), SCREEN[0] - 1)
        path.append(x)
    return path


def count_ticks(samples, x0, right):
    """Lays the samples on the path from x0; returns (first time, last time, ticks between).

    A sample may lie further along than the one before, but no further than the time between
    them allows, so that the same x on the way back is never mistaken for the way out."""
    path = tick_path(x0, int(len(samples) * SAMPLE_MS / 20) + 100, right)
    index, last_t, placed = 0, None, []
    for t, x in samples:
        reach = len(path) if last_t is None else index + int((t - last_t) / 20) + 3
        found = next((i for i in range(index, min(reach, len(path))) if path[i] == x), None)
        if found is None:
            raise RuntimeError(f"x={x} at {t:.0f} ms is not on the path after x={path[index]}")
        placed.append((t, found))
        index, last_t = found, t
    moving = [(t, i) for t, i in placed if i > placed[0][1]]
    if not moving:
        raise RuntimeError("the pointer never moved")
    # From the first sample after the first move: the start of the motion is not a tick edge.
    (t0, i0), (t1, i1) = moving[0], placed[-1]
    return t0, t1, i1 - i0


def watch(host, seconds):
    out = subprocess.run([str(WATCHER), str(SAMPLE_MS), str(seconds)], env=host.env,
                         capture_output=True, text=True, timeout=seconds + 30, check=True).stdout
    samples = []
    for line in out.splitlines():
        t, x, _ = line.split()
        samples.append((float(t), int(x)))
    return samples


def motion_line(host, through_window):
    """The y the pointer runs along: through the middle of the window, or well below it."""
    _, top, _, height = host.window_rect()
    return top + height // 2 if through_window else min(top + height + 100, SCREEN[1] - 20)


def used_since(before, after):
    """CPU used between two readings of {pid: seconds}: a process that started in between
    counts from zero; one that ended in between is lost with what it used since the first
    reading (Wine's helpers come and go; none does while a program merely runs)."""
    return sum(seconds - before.get(pid, 0.0) for pid, seconds in after.items())


def measure_program(host, server_pid, mover_cpu, seconds, y):
    """Stopped, then moving: the program's own figures. `mover_cpu()` reads {pid: seconds}
    of every process that does the program's work."""
    host.start_program(ini=SETTINGS)
    left, top, width, height = host.window_rect()
    # Over the window first: Wine learns where the pointer is from events on its own windows.
    host.move_pointer(left + width // 2, top + height // 2)
    time.sleep(0.5)
    host.move_pointer(left + width // 2, y)
    time.sleep(2)  # start-up settles

    before = mover_cpu()
    time.sleep(STOPPED_SECONDS)
    stopped = used_since(before, mover_cpu())

    host.key("alt+s")
    time.sleep(0.5)
    x_start, _ = host.pointer()
    cpu0, x_cpu0, t0 = mover_cpu(), thread_seconds(server_pid), time.monotonic()
    samples = watch(host, seconds)
    cpu1, x_cpu1, t1 = mover_cpu(), thread_seconds(server_pid), time.monotonic()
    host.key("alt+e")
    host.quit()
    return figures(samples, x_start, t1 - t0, used_since(cpu0, cpu1), x_cpu1 - x_cpu0, stopped)


def figures(samples, x_start, window, mover, server, stopped):
    first, last, ticks = count_ticks(samples, x_start, SCREEN[0])
    period = (last - first) / ticks / 1000
    window_ticks = window / period
    return {"ticks": ticks, "period": period * 1000, "mover": mover / window_ticks * 1000,
            "server": server / window_ticks * 1000, "stopped": stopped}


def measure_loop(host, server_pid, seconds, y):
    host.move_pointer(SCREEN[0] // 2, y)
    loop = subprocess.Popen(["bash", "-c", XDOTOOL_LOOP, "loop", str(SCREEN[0] // 2),
                             str(y), str(STEP), str(SCREEN[0])],
                            env=host.env, start_new_session=True)
    try:
        time.sleep(1)
        x_start, _ = host.pointer()
        cpu0, x_cpu0, t0 = cpu_seconds(loop.pid, True), thread_seconds(server_pid), time.monotonic()
        samples = watch(host, seconds)
        cpu1, x_cpu1, t1 = cpu_seconds(loop.pid, True), thread_seconds(server_pid), time.monotonic()
    finally:
        os.killpg(loop.pid, 9)
        loop.wait(10)
    return figures(samples, x_start, t1 - t0, cpu1 - cpu0, x_cpu1 - x_cpu0, None)


def main():
    args = sys.argv[1:]
    through_window = "--through-window" in args
    args = [a for a in args if a != "--through-window"]
    native = Path(args[0] if len(args) > 0 else REPO / "build/linux/pendrel")
    exe = Path(args[1] if len(args) > 1 else REPO / "build/win64/pendrel.exe")
    seconds = float(args[2]) if len(args) > 2 else 30.0
    if not WATCHER.is_file():
        print(f"build the sampler first: cmake --build --preset linux --target pointer_watch",
              file=sys.stderr)
        return 2
    rows, line = {}, None
    with NativeHost(native, size=SCREEN) as host:
        server = host.server_pid
        if native.is_file():
            host.start_program(ini=SETTINGS)
            line = motion_line(host, through_window)
            host.quit()
            rows["native program"] = measure_program(
                host, server, lambda: {host.pid: thread_seconds(host.pid)}, seconds, line)
        if exe.is_file():
            with WineHost(exe, size=SCREEN, display=host.display) as wine:
                wine._prepare_prefix()
                if line is None:
                    wine.start_program(ini=SETTINGS)
                    line = motion_line(wine, through_window)
                    wine.quit()
                rows["pendrel.exe under Wine"] = measure_program(
                    wine, server,
                    lambda: {p: cpu_seconds(p) for p in prefix_processes(wine.prefix)},
                    seconds, line)
        line = SCREEN[1] - 20 if line is None else line
        rows["bash: xdotool mousemove; sleep 0.05"] = measure_loop(host, server, seconds, line)

    where = "through the program's window" if through_window else "below the program's window"
    print(f"\n{seconds:.0f} s of motion each, 10 px a tick at y={line} ({where}), one Xvfb "
          f"{SCREEN[0]}x{SCREEN[1]}; CPU from /proc (Wine and the shell loop in "
          f"{1000 // CLOCK_TICK} ms steps).\n")
    print("| mover | ticks | mean period | CPU per tick: mover | X server | both "
          "| stopped, 10 s |")
    print("|---|---:|---:|---:|---:|---:|---:|")
    for name, r in rows.items():
        stopped = "—" if r["stopped"] is None else f"{r['stopped'] * 1000:.0f} ms"
        print(f"| {name} | {r['ticks']} | {r['period']:.2f} ms | {r['mover']:.3f} ms "
              f"| {r['server']:.3f} ms | {r['mover'] + r['server']:.3f} ms | {stopped} |")
    loop = rows["bash: xdotool mousemove; sleep 0.05"]
    for name, r in rows.items():
        if r is not loop:
            ratio = (loop["mover"] + loop["server"]) / max(r["mover"] + r["server"], 1e-9)
            print(f"\n{name}: 1/{ratio:.0f} of the loop's CPU per tick")
    return 0


if __name__ == "__main__":
    sys.exit(main())
