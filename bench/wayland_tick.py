#!/usr/bin/env python3
"""What a tick costs on Wayland compositors, beside the X11 path.

Usage: python3 bench/wayland_tick.py [PATH/TO/pendrel] [PATH/TO/wayland_probe] [SECONDS] [RUNS]
       (defaults: build/linux/pendrel, build/linux/tests/e2e/wayland/wayland_probe, 20 s per
       row, 3 runs)

Every motion row moves the pointer on both axes by 50 px a tick, started with
`pendrel --start` and given SETTINGS:
  - X11: one private Xvfb, as bench/cpu_per_tick.py has it: the program reads the pointer with
    xcb_query_pointer and moves it with XTest; CPU of the program and of the X server. The
    ticks come from the pointer sampled ten times a second and laid on the path the tick rule
    draws from where the motion started.
  - sway (headless, tests/e2e/wayland_hosts.py): the program moves the compositor's pointer
    through the wlroots virtual pointer; CPU of the program, sway and its Xwayland.
  - KWin (headless): through KWin's fake input, the pointer read back from a KWin script that
    reports it over the session bus; CPU of the program, kwin_wayland (every thread), its
    Xwayland and the session's dbus-daemon, which carries the script's reports.
Each session first runs SECONDS with nothing in it (the server or compositor alone: its idle
cost), then the program starts and, on the compositors, moves once with the recorder and once
without it. The recorder (wayland_probe record) is a fullscreen client that prints a line for
each motion the compositor sends it: the ticks are then what the compositor itself delivered.
Without it, the ticks are the row's length over the 50 ms period the program keeps on its
grid, and the pointer crosses the program's Xwayland window and the bare background instead.
The recorder is itself work for the compositor (a motion event to deliver each tick) and
wakes up for each line: its own CPU is shown apart and counted in no total, and the two motion
rows show what it adds. They swap their order from one run to the next.

CPU is read to the nanosecond from /proc/PID/task/*/schedstat of every thread. A thread that
ends during a row takes its account with it, so each process is also read from
/proc/PID/stat (whole clock ticks, ended threads included) and a row where the two disagree
says so. Nothing is subtracted: the tables show the raw CPU of each process over each row,
then the same per tick (per 50 ms on the idle rows). A benchmark, not a test: it asserts
nothing about the figures, and exits 1 only when a session, the program or a tool failed to
run (2 when something is not built).
"""
import os
import statistics
import subprocess
import sys
import time
import traceback
from pathlib import Path

import cpu_per_tick as bench
from tick_floor import MachineLoad

REPO = bench.REPO
from hosts import NativeHost, wait_for  # noqa: E402  (cpu_per_tick put tests/e2e on the path)
from wayland_hosts import KWinSession, SwaySession  # noqa: E402

SCREEN = (1024, 768)
STEP = 50
PERIOD = 0.05
# Both axes at 50 px, Shift+Ctrl+F1 starts, Escape stops (no row uses the keys).
SETTINGS = b"[Option]\r\nMOVE_1=0\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=0\r\n"
TITLE = "ペンドレル"
# On X11 the motion starts here, so that the samples can be laid on the path from its start.
X11_START = (512, 384)
SETTLE = 2.0  # after a start, before a row's CPU is read
# CPU read in whole clock ticks may exceed the threads' own account by this much before a row
# says that threads ended during it.
STAT_SLACK = 3 / bench.CLOCK_TICK

COLUMNS = ("program", "server", "xwayland", "bus", "others", "recorder")
HEADINGS = {"program": "program", "server": "X server / compositor", "xwayland": "Xwayland",
            "bus": "session bus", "others": "other session processes",
            "recorder": "recorder (apart)"}


# -- CPU -----------------------------------------------------------------------------------

def read_cpu(groups):
    """{column: {pid: (schedstat seconds, stat seconds)}} of the processes in `groups`
    ({column: [pid, ...]}) that still run."""
    readings = {}
    for column, pids in groups.items():
        readings[column] = {}
        for pid in pids:
            fine, coarse = bench.thread_seconds(pid), bench.cpu_seconds(pid)
            if Path(f"/proc/{pid}").exists():  # read as 0 when it ended while we looked
                readings[column][pid] = (fine, coarse)
    return readings


def used_between(before, after):
    """{column: (schedstat seconds, stat seconds)} used between two readings: a process that
    started in between counts from zero; one that ended in between is lost with what it used
    since the first reading."""
    return {column: tuple(sum(new[i] - before.get(column, {}).get(pid, (0.0, 0.0))[i]
                              for pid, new in now.items()) for i in (0, 1))
            for column, now in after.items()}


class Row:
    """One row of one run: CPU of each column over `window` seconds, and the ticks in it
    (None: nothing moved, and the row is per 50 ms)."""

    def __init__(self, session, what, window, ticks, counted_by, used, load, notes):
        self.session, self.what = session, what
        self.window = window
        self.ticks, self.counted_by = ticks, counted_by
        self.cpu = {column: fine for column, (fine, _) in used.items()}
        self.busy, self.load_average = load
        self.notes = list(notes)
        for column, (fine, coarse) in used.items():
            if coarse - fine > STAT_SLACK:
                self.notes.append(f"{HEADINGS[column]}: {coarse * 1000:.0f} ms in "
                                  f"/proc/PID/stat, {fine * 1000:.0f} ms from the threads "
                                  f"that lived to the end of the row")

    @property
    def per(self):
        return self.window / PERIOD if self.ticks is None else self.ticks

    def raw_ms(self, column):
        return self.cpu[column] * 1000 if column in self.cpu else None

    def per_tick_ms(self, column):
        if column == "both":
            return (self.cpu.get("program", 0.0) + self.cpu["server"]) * 1000 / self.per
        return self.cpu[column] * 1000 / self.per if column in self.cpu else None


def measure(session, what, groups, seconds, ticks_of=None, wait=time.sleep):
    """`seconds` of whatever runs now, spent in `wait`. `groups()` names the processes of
    each column; it is asked at the start and at the end, so that a process that started in
    between (sway starts its Xwayland for its first X client) counts from its start.
    `ticks_of(t0, t1)` gives (ticks, how they were counted, notes), or there were none."""
    load = MachineLoad()
    load_average = Path("/proc/loadavg").read_text().split()[0]
    first = groups()
    before = read_cpu(first)
    t0 = time.monotonic()
    wait(seconds)
    t1 = time.monotonic()
    last = groups()
    after = read_cpu({column: sorted(set(first.get(column, [])) | set(last.get(column, [])))
                      for column in set(first) | set(last)
                      if first.get(column) or last.get(column)})
    busy, total = load.since()
    ticks, counted_by, notes = ticks_of(t0, t1) if ticks_of else (None, "", [])
    return Row(session, what, t1 - t0, ticks, counted_by, used_between(before, after),
               (busy / max(total, 1), load_average), notes)


# -- X11 -----------------------------------------------------------------------------------

def x11_path(start, count):
    """(x, y) after 0, 1, … ticks from `start`, both axes forward at first, as the tick rule
    moves them over the whole screen and the X server clamps them (the program reads the
    pointer back at each tick)."""
    def axis(value, forward, high):
        if forward:
            return (value - STEP, False) if value + STEP > high else (value + STEP, True)
        return (value + STEP, True) if value - STEP < 0 else (value - STEP, False)

    (x, y), right, down = start, True, True
    path = [(x, y)]
    for _ in range(count):
        x, right = axis(x, right, SCREEN[0])
        y, down = axis(y, down, SCREEN[1])
        x, y = min(max(x, 0), SCREEN[0] - 1), min(max(y, 0), SCREEN[1] - 1)
        path.append((x, y))
    return path


def count_ticks_2d(samples, start):
    """Lays the pointer samples [(ms, x, y)] on the path from `start`; returns (first time,
    last time, ticks between). A sample lies no further along than the time since the one
    before allows: one found nowhere there means the motion was not the tick rule's."""
    tick_ms = PERIOD * 1000
    path = x11_path(start, int((samples[-1][0] - samples[0][0]) / tick_ms) + 400)
    index, last_t, placed = 0, None, []
    for t, x, y in samples:
        reach = len(path) if last_t is None else index + int((t - last_t) / tick_ms) + 3
        found = next((i for i in range(index, min(reach, len(path))) if path[i] == (x, y)),
                     None)
        if found is None:
            raise RuntimeError(f"({x}, {y}) at {t:.0f} ms is not on the tick path after "
                               f"{path[index]}")
        placed.append((t, found))
        index, last_t = found, t
    (t0, i0), (t1, i1) = placed[0], placed[-1]
    if i1 == i0:
        raise RuntimeError("the pointer never moved")
    return t0, t1, i1 - i0


def watch_xy(host, seconds):
    """The pointer sampled every 100 ms for `seconds`, by bench/pointer_watch: [(ms, x, y)]."""
    out = subprocess.run([str(bench.WATCHER), str(bench.SAMPLE_MS), str(seconds)],
                         env=host.env, capture_output=True, text=True, timeout=seconds + 30,
                         check=True).stdout
    return [(float(t), int(x), int(y)) for t, x, y in (line.split() for line in out.splitlines())]


def x11_rows(pendrel, seconds):
    where = "X11 (Xvfb)"
    with NativeHost(pendrel, size=SCREEN) as host:
        def groups():
            return {"program": [host.pid] if host.running() else [],
                    "server": [host.server_pid]}

        time.sleep(SETTLE)
        idle = measure(where, "idle: the X server alone", groups, seconds)
        host.start_program(ini=SETTINGS)
        host.move_pointer(*X11_START)
        time.sleep(SETTLE)
        code, _, err = host.run_command(["--start"])
        if code != 0:
            raise RuntimeError(f"pendrel --start answered {code}: {err.strip()}")
        time.sleep(SETTLE)
        samples = []

        def sampled(t0, t1):
            first, last, ticks = count_ticks_2d(samples, X11_START)
            period = (last - first) / 1000 / ticks
            return (round((t1 - t0) / period), "sampler",
                    [f"{ticks} ticks between the first and last samples, mean period "
                     f"{period * 1000:.2f} ms"])

        # The sampler spans the row, as in cpu_per_tick: the CPU is read around it.
        motion = measure(where, "motion", groups, seconds, sampled,
                         wait=lambda s: samples.extend(watch_xy(host, s)))
        host.run_command(["--stop"])
        host.quit()
    return [idle, motion]


# -- Wayland -------------------------------------------------------------------------------

def start_in(session, pendrel):
    """The program in the session, as its user and with SETTINGS, once its window is on
    Xwayland; its standard error goes to a file of the session's."""
    folder = Path(session.env["XDG_CONFIG_HOME"]) / "pendrel"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "Pendrel.ini").write_bytes(SETTINGS)
    for path in (folder.parent, folder, folder / "Pendrel.ini"):
        os.chown(path, session.user.pw_uid, session.user.pw_gid)
    errors = open(session.session_dir / "pendrel.stderr", "w")
    program = session.start_program(pendrel, stdout=subprocess.DEVNULL, stderr=errors)
    errors.close()
    shown = wait_for(lambda: program.poll() is not None or session.run(
        ["xdotool", "search", "--name", TITLE], check=False)[0] == 0, 30)
    if not shown or program.poll() is not None:
        said = (session.session_dir / "pendrel.stderr").read_text(errors="replace").strip()
        raise RuntimeError(f"the program's window did not come up on {session.name}'s "
                           f"Xwayland: {said}")
    return program


def session_groups(session, program, recorder):
    """The columns' processes in the session now."""
    def groups():
        running = session.processes()
        compositor = session.compositor_pid
        mine = {"program": [program.pid] if program and program.poll() is None else [],
                "server": [compositor],
                "recorder": [recorder[0].proc.pid] if recorder and recorder[0] else []}
        taken = {pid for pids in mine.values() for pid in pids}
        mine["xwayland"] = [pid for pid, name in running.items() if name == "Xwayland"]
        mine["bus"] = [pid for pid, name in running.items() if name == "dbus-daemon"]
        taken |= set(mine["xwayland"]) | set(mine["bus"])
        mine["others"] = [pid for pid in running if pid not in taken]
        return mine
    return groups


def recorded(recorder):
    """Ticks from the recorder's motion lines in the window, with what they show."""
    def ticks_of(t0, t1):
        motions = [m for m in recorder.named("motion") if t0 * 1000 < m.ms <= t1 * 1000]
        if len(motions) < 2:
            raise RuntimeError(f"the recorder saw {len(motions)} motions in {t1 - t0:.0f} s")
        steps = [(abs(b.values[0] - a.values[0]), abs(b.values[1] - a.values[1]))
                 for a, b in zip(motions, motions[1:])]
        odd = [s for s in steps if s != (STEP, STEP)]
        period = (motions[-1].ms - motions[0].ms) / (len(motions) - 1)
        notes = [f"{len(motions)} motions at a mean period of {period:.2f} ms; "
                 f"{(t1 - t0) / PERIOD:.0f} by the period"]
        if odd:
            notes.append(f"{len(odd)} of {len(steps)} steps not {STEP} px on both axes: "
                         f"{odd[:5]}")
        return len(motions), "recorder", notes
    return ticks_of


def by_period(t0, t1):
    return round((t1 - t0) / PERIOD), "50 ms period", []


def wayland_rows(kind, pendrel, probe, seconds, recorder_first):
    if kind == "sway":
        session = SwaySession(size=SCREEN)
    else:
        session = KWinSession(size=SCREEN, fake_input=[probe, pendrel])
    where = {"sway": "sway (headless)", "kwin": "KWin (headless)"}[kind]
    rows = []
    with session:
        recorder = [None]  # the one running, for the columns
        time.sleep(SETTLE)
        rows.append(measure(where, "idle: the compositor alone",
                            session_groups(session, None, recorder), seconds))
        program = start_in(session, pendrel)
        time.sleep(SETTLE)
        groups = session_groups(session, program, recorder)
        code, _, err = session.run([pendrel, "--start"], check=False)
        if code != 0:
            raise RuntimeError(f"pendrel --start answered {code} on {kind}: {err.strip()}")
        time.sleep(SETTLE)

        def with_recorder():
            recorder[0] = session.start_recorder(probe)
            recorder[0].wait("motion", 10)
            time.sleep(SETTLE)
            row = measure(where, "motion, with the recorder", groups, seconds,
                          recorded(recorder[0]))
            session.end_process(recorder[0])
            recorder[0] = None
            time.sleep(SETTLE)
            return row

        def without():
            return measure(where, "motion, without it", groups, seconds, by_period)

        first, second = (with_recorder, without) if recorder_first else (without, with_recorder)
        rows += [first(), second()]
        rows.sort(key=lambda row: row.what.startswith("motion, without"))
        session.run([pendrel, "--stop"], check=False)
        code, _, _ = session.run([pendrel, "--quit"], check=False)
        if code != 0 or not wait_for(lambda: program.poll() is not None, 10):
            rows[-1].notes.append("pendrel --quit did not end the program")
    return rows


# -- the tables ----------------------------------------------------------------------------

def cell(value, digits):
    return "—" if value is None else f"{value:.{digits}f}"


def print_tables(results, seconds):
    shown = [c for c in COLUMNS if any(c in row.cpu for rows in results for row in rows)]
    print(f"\n{seconds:.0f} s per row, both axes at {STEP} px a tick, {SCREEN[0]}x{SCREEN[1]}; "
          f"CPU from schedstat; machine: {os.cpu_count()} CPUs, busy = share of all of them "
          f"used by anyone during the row; load = 1-minute load average at the row's start.\n")
    print("Raw CPU over each row (ms):\n")
    print("| run | session | row | length | ticks | counted by | "
          + " | ".join(HEADINGS[c] for c in shown) + " | machine busy | load |")
    print("|---|---|---|---:|---:|---|" + "---:|" * len(shown) + "---:|---:|")
    for run, rows in enumerate(results, 1):
        for r in rows:
            print(f"| {run} | {r.session} | {r.what} | {r.window:.2f} s | "
                  f"{'—' if r.ticks is None else r.ticks} | {r.counted_by or '—'} | "
                  + " | ".join(cell(r.raw_ms(c), 1) for c in shown)
                  + f" | {r.busy * 100:.0f} % | {r.load_average} |")

    per = ["program", "server", "both"] + [c for c in shown if c not in ("program", "server")]
    per_headings = dict(HEADINGS, both="program + server")
    print("\nPer tick (idle rows: per 50 ms), ms:\n")
    print("| run | session | row | " + " | ".join(per_headings[c] for c in per) + " |")
    print("|---|---|---|" + "---:|" * len(per))
    for run, rows in enumerate(results, 1):
        for r in rows:
            print(f"| {run} | {r.session} | {r.what} | "
                  + " | ".join(cell(r.per_tick_ms(c), 3) for c in per) + " |")

    print("\nMedians over the runs, per tick (idle rows: per 50 ms), ms:\n")
    print("| session | row | runs | " + " | ".join(per_headings[c] for c in per) + " |")
    print("|---|---|---:|" + "---:|" * len(per))
    for key, rows in grouped(results).items():
        values = [median_of(rows, c) for c in per]
        print(f"| {key[0]} | {key[1]} | {len(rows)} | "
              + " | ".join(cell(v, 3) for v in values) + " |")

    notes = [(run, r) for run, rows in enumerate(results, 1) for r in rows if r.notes]
    if notes:
        print("\nNotes:")
        for run, r in notes:
            for note in r.notes:
                print(f"- run {run}, {r.session}, {r.what}: {note}")

    rows = grouped(results)
    for session in dict.fromkeys(key[0] for key in rows):
        withr = rows.get((session, "motion, with the recorder"))
        without = rows.get((session, "motion, without it"))
        if not (withr and without):
            continue
        extra = median_of(withr, "server") - median_of(without, "server")
        own = median_of(withr, "recorder")
        print(f"\n{session}: the recorder's row against the row without it, medians: "
              f"compositor {extra:+.3f} ms per tick, Xwayland "
              f"{median_of(withr, 'xwayland') - median_of(without, 'xwayland'):+.3f} ms, "
              f"the program {median_of(withr, 'program') - median_of(without, 'program'):+.3f}"
              f" ms; the recorder itself {own:.3f} ms per tick")


def grouped(results):
    rows = {}
    for run_rows in results:
        for r in run_rows:
            rows.setdefault((r.session, r.what), []).append(r)
    return rows


def median_of(rows, column):
    values = [v for v in (r.per_tick_ms(column) for r in rows) if v is not None]
    return statistics.median(values) if values else None


def main():
    args = sys.argv[1:]
    pendrel = Path(args[0] if len(args) > 0 else REPO / "build/linux/pendrel").resolve()
    probe = Path(args[1] if len(args) > 1 else
                 REPO / "build/linux/tests/e2e/wayland/wayland_probe").resolve()
    seconds = float(args[2]) if len(args) > 2 else 20.0
    runs = int(args[3]) if len(args) > 3 else 3
    for tool, target in ((pendrel, "pendrel"), (probe, "wayland_probe"),
                         (bench.WATCHER, "pointer_watch")):
        if not tool.is_file():
            print(f"build it first: cmake --build --preset linux --target {target}",
                  file=sys.stderr)
            return 2

    results, failed = [], False
    for run in range(runs):
        rows = []
        for name, step in (("X11", lambda: x11_rows(pendrel, seconds)),
                           ("sway", lambda: wayland_rows("sway", pendrel, probe, seconds,
                                                         run % 2 == 1)),
                           ("KWin", lambda: wayland_rows("kwin", pendrel, probe, seconds,
                                                         run % 2 == 1))):
            try:
                rows += step()
            except Exception:  # the other sessions and runs still give their figures
                failed = True
                print(f"run {run + 1}, {name}: failed to run:\n{traceback.format_exc()}",
                      file=sys.stderr, flush=True)
        results.append(rows)
        print(f"run {run + 1} done, load average {Path('/proc/loadavg').read_text().strip()}",
              flush=True)
    print_tables(results, seconds)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
