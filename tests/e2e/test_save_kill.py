#!/usr/bin/env python3
"""Kills the native program in the middle of its exit save, many times, and tells what each
kill left.

Usage: python3 tests/e2e/test_save_kill.py PATH/TO/pendrel [KILLS]

The settings file is 1 MB: the program's section, whose four values name no item of their
lists (so the save writes another value to every key and each of its writes changes the
file), then a foreign section another program keeps there. The real program runs in a
private Xvfb and is told to end with SIGTERM, which saves as closing the window does.

Three runs without a kill show the new file the save leaves (each value changed, the foreign
section intact) and how long the save takes, from the moment its first file appears in the
folder (a temporary, or the file replaced) to the last time the file is replaced. Each of the KILLS runs (50 unless given) then waits for that
first sign of the save and sends SIGKILL after a delay; the delays are spread evenly from
that moment to a little past the end of the save. After each kill the file is one of:

- old: the file as it was;
- new: the file the save leaves;
- mixed: the old file with only some of the four values changed (a save cut between writes);
- cut: anything else, including no file.

The temporaries a killed save leaves beside the file are counted and left there, for the next
save to clean up. A final run without a kill must leave the new file and none of them.

Fails on any mixed or cut file, when more than one temporary (the last kill's) is ever there
at once, when any is left after the final save, or when too few kills landed inside the save
for the counts to mean anything. Exit code 0 on success.
"""
import os
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import HostError, NativeHost, run_test  # noqa: E402

KILLS = 50
CALIBRATIONS = 3
# How far past the end of the save measured without a kill (the median of the runs) the last
# kills land, as a share of the save's length: a kill run can be slower than those runs.
OVERSHOOT = 0.25
# The save's first file must appear this soon after SIGTERM.
SAVE_TIMEOUT = 10

KEYS = [b"MOVE_1", b"MOVE_2", b"BUTTON_1", b"BUTTON_2"]
# No item of their lists: whatever the lists show then, the save writes something else to
# every key.
OLD_VALUES = [b"7", b"9", b"9", b"7"]


def foreign_section(size):
    lines = [b"[Foreign]\n"]
    total = len(lines[0])
    i = 0
    while total < size:
        line = b"entry%d=a value another program keeps here\n" % i
        lines.append(line)
        total += len(line)
        i += 1
    return b"".join(lines)


def settings_file(values, foreign):
    return (b"[Option]\n" + b"".join(k + b"=" + v + b"\n" for k, v in zip(KEYS, values))
            + foreign)


FOREIGN = foreign_section(1_000_000 - 60)
OLD = settings_file(OLD_VALUES, FOREIGN)


class Outcomes:
    """What a file left by a kill is, once a save without a kill has shown the new values."""

    def __init__(self, new_values):
        self.new = settings_file(new_values, FOREIGN)
        # The old file with some of the values written and not the others.
        self.mixed = {
            settings_file([new_values[i] if mask & (1 << i) else OLD_VALUES[i]
                           for i in range(4)], FOREIGN)
            for mask in range(1, 15)}

    def classify(self, data):
        if data == OLD:
            return "old"
        if data == self.new:
            return "new"
        if data in self.mixed:
            return "mixed"
        return "cut"


def values_of(data):
    """The four values of a file shaped as OLD is, or None."""
    if not data or not data.endswith(FOREIGN):
        return None
    lines = data[:-len(FOREIGN)].split(b"\n")
    if len(lines) != 6 or lines[0] != b"[Option]" or lines[5] != b"":
        return None
    values = []
    for key, line in zip(KEYS, lines[1:5]):
        name, equals, value = line.partition(b"=")
        if name != key or not equals:
            return None
        values.append(value)
    return values


def read_file(path):
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return None


def temporaries(folder, name):
    """The temporaries of saves of `name` in `folder`: {file name: size}."""
    found = {}
    for entry in os.scandir(folder):
        if entry.name.startswith(f".{name}.") and entry.name.endswith(".tmp"):
            try:
                found[entry.name] = entry.stat(follow_symlinks=False).st_size
            except FileNotFoundError:
                pass
    return found


def identity(path):
    try:
        info = os.stat(path)
    except FileNotFoundError:
        return None
    return info.st_dev, info.st_ino


def file_size(path):
    try:
        return os.stat(path).st_size
    except FileNotFoundError:
        return None


def wait_for_save(host, ini, before_names, before_identity):
    """Waits after SIGTERM for the save's first file: a temporary that was not there, or the
    settings file replaced. Returns the moment, or None when the program ended without one."""
    deadline = time.monotonic() + SAVE_TIMEOUT
    name = ini.name
    while True:
        now = time.monotonic()
        if (set(temporaries(ini.parent, name)) - before_names
                or identity(ini) != before_identity):
            return now
        if not host.running():
            return None
        if now > deadline:
            raise HostError(f"no save seen {SAVE_TIMEOUT} s after SIGTERM")


def wait_for_exit(host, timeout=10):
    """The program's exit code once it has ended by itself (killed after `timeout` s)."""
    deadline = time.monotonic() + timeout
    while host.running() and time.monotonic() < deadline:
        time.sleep(0.005)
    return host.kill_program()


def calibrate(host, ini):
    """Closes the program without a kill; returns the file its save left and how long the
    save took, in seconds, from its first file to the last time the settings file was
    replaced."""
    host.start_program(ini=OLD)
    before_names = set(temporaries(ini.parent, ini.name))
    last_identity = identity(ini)
    os.kill(host.pid, signal.SIGTERM)
    seen = wait_for_save(host, ini, before_names, last_identity)
    done = None
    deadline = time.monotonic() + SAVE_TIMEOUT
    while host.running() and time.monotonic() < deadline:
        now_identity = identity(ini)
        if now_identity != last_identity:
            done = time.monotonic()
            last_identity = now_identity
    code = wait_for_exit(host)
    data = read_file(ini)
    values = values_of(data)
    if code != 0 or seen is None or done is None or values is None or any(
            new == old for new, old in zip(values, OLD_VALUES)):
        raise HostError(f"a close without a kill did not save as expected: exit code {code}, "
                        f"the file begins {data[:80] if data else data!r}")
    left = temporaries(ini.parent, ini.name)
    if left:
        raise HostError(f"a close without a kill left {sorted(left)}")
    return data, done - seen


def run(program, kills):
    with NativeHost(program) as host:
        ini = host.ini_path
        runs = [calibrate(host, ini) for _ in range(CALIBRATIONS)]
        if any(data != runs[0][0] for data, _ in runs):
            raise HostError("closes without a kill saved different files")
        outcomes = Outcomes(values_of(runs[0][0]))
        spans = sorted(span for _, span in runs)
        span = spans[len(spans) // 2]
        reach = span * (1 + OVERSHOOT)
        print(f"old file {len(OLD)} bytes, new file {len(outcomes.new)} bytes (values "
              + b" ".join(values_of(outcomes.new)).decode() + "); the save takes "
              + ", ".join(f"{s * 1000:.1f}" for s in spans)
              + f" ms; kills from its first file to {reach * 1000:.1f} ms after it", flush=True)

        counts = {"old": 0, "new": 0, "mixed": 0, "cut": 0}
        landed = 0  # the program still ran when the kill came
        in_save = 0  # ... and had not put the new file in place yet
        left_by_kills = 0
        most_at_once = 0
        left_bytes = 0
        for i in range(kills):
            host.start_program(ini=OLD)
            before = temporaries(ini.parent, ini.name)
            before_identity = identity(ini)
            delay = reach * (i + 0.5) / kills
            os.kill(host.pid, signal.SIGTERM)
            seen = wait_for_save(host, ini, set(before), before_identity)
            if seen is not None:
                while time.monotonic() - seen < delay:
                    pass
            code = host.kill_program()
            data = read_file(ini)
            kind = outcomes.classify(data)
            counts[kind] += 1
            if code == -signal.SIGKILL:
                landed += 1
                in_save += kind != "new"
            now = temporaries(ini.parent, ini.name)
            new_names = set(now) - set(before)
            left_by_kills += len(new_names)
            left_bytes += sum(now[n] for n in new_names)
            most_at_once = max(most_at_once, len(now))
            if kind in ("mixed", "cut") or len(now) > 1:
                print(f"kill {i} at {delay * 1000:.1f} ms: {kind} file "
                      f"({len(data) if data is not None else 'no'} bytes), "
                      f"{len(now)} temporaries there", flush=True)

        # The next save cleans up what the kills left.
        host.start_program(ini=OLD)
        os.kill(host.pid, signal.SIGTERM)
        code = wait_for_exit(host)
        final = outcomes.classify(read_file(ini)) if code == 0 else f"exit code {code},"
        remaining = temporaries(ini.parent, ini.name)

    summary = (f"kills: {kills} ({landed} while the program ran, {in_save} of them before the "
               f"new file was in place), old file: {counts['old']}, new file: {counts['new']}, "
               f"mixed: {counts['mixed']}, cut: {counts['cut']}; temporaries left by kills: "
               f"{left_by_kills} ({left_bytes} bytes), at most {most_at_once} at once; after a "
               f"save without a kill: {final} file, {len(remaining)} temporaries")
    print(summary, flush=True)
    problems = []
    if counts["mixed"] or counts["cut"]:
        problems.append("a kill left a file that is neither the old nor the new one")
    if most_at_once > 1:
        problems.append("the temporaries of killed saves piled up")
    if final != "new" or remaining:
        problems.append("the save after the kills did not leave the new file alone")
    # Too few kills inside the save and the counts above prove nothing.
    if in_save < kills // 5:
        problems.append(f"only {in_save} kills landed inside the save")
    if problems:
        raise HostError("; ".join(problems))
    return (f"{counts['old']} old, {counts['new']} new, 0 mixed or cut, "
            f"at most {most_at_once} temporary at once")


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    program = Path(sys.argv[1]).resolve()
    kills = int(sys.argv[2]) if len(sys.argv) == 3 else KILLS
    return run_test("test_save_kill (native)", lambda: run(program, kills))


if __name__ == "__main__":
    sys.exit(main())
