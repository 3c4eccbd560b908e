#!/usr/bin/env python3
"""The command line, seen from a terminal beside the running program: pendrel.exe under
Wine, or the native Linux program.

Usage: python3 tests/e2e/test_command_line.py PATH/TO/pendrel.exe
       python3 tests/e2e/test_command_line.py PATH/TO/pendrel

In one X session with openbox:

1. With no copy running: --help and --version print on standard output and end with 0; an
   unknown option and a stray argument print one line on standard error and end with 2;
   --stop and --quit end with 0. None of them opens a window or writes a settings file.
2. --start with no copy running opens the window and starts the motion.
3. Beside it, each command ends with 0 and acts on the running copy: --stop stops the
   motion, --toggle starts it and stops it again, --start starts it, --show brings the window
   back from the tray, --quit ends the program with exit code 0 and its choices saved. No
   second window or process is left by any of them.
"""
import re
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import (  # noqa: E402
    TITLE, check, host_for, pointer_moving, pointer_still, main_for_program, wait_for,
)

SCREEN = (1024, 768)
INI = b"[Option]\r\nMOVE_1=0\r\nMOVE_2=3\r\nBUTTON_1=1\r\nBUTTON_2=2\r\n"
USAGE = "usage: pendrel [--start | --stop | --toggle | --show | --quit | --help | --version]"


def no_trace(host, what):
    check(not host.windows(TITLE), f"{what} opens no window")
    check(not host.ini_path.exists(), f"{what} writes no settings file")


def run_without_copy(host):
    print("run 1: commands with no copy running", flush=True)
    code, out, err = host.run_command(["--help"])
    check(code == 0 and out.startswith(USAGE + "\n") and "--toggle" in out and err == "",
          "--help prints the options on standard output and ends with 0",
          f"code {code}, out {out!r}, err {err!r}")
    code, out, err = host.run_command(["--version"])
    check(code == 0 and re.fullmatch(r"pendrel \d+\.\d+\.\d+\n", out) and err == "",
          "--version prints the version and ends with 0", f"code {code}, out {out!r}, err {err!r}")
    for args, complaint in ((["--frob"], "unknown option '--frob'"),
                            (["stray"], "unexpected argument 'stray'"),
                            (["--start", "--stop"], "one option at a time")):
        code, out, err = host.run_command(args)
        check(code == 2 and out == "" and err == f"pendrel: {complaint} ({USAGE})\n",
              f"{' '.join(args)}: one line of usage on standard error, exit code 2",
              f"code {code}, out {out!r}, err {err!r}")
    for command in ("--stop", "--quit"):
        started = time.monotonic()
        code, out, err = host.run_command([command])
        check(code == 0 and out == "" and err == "", f"{command} with no copy ends with 0",
              f"code {code}, out {out!r}, err {err!r}")
        check(time.monotonic() - started < 15, f"{command} ends at once")
    no_trace(host, "a command with no copy running")


def command(host, *args):
    started = time.monotonic()
    code, out, err = host.run_command(list(args))
    took = time.monotonic() - started
    check(code == 0 and out == "" and err == "", f"{' '.join(args)} ends with 0 and prints nothing",
          f"code {code}, out {out!r}, err {err!r}")
    check(len(host.windows(TITLE)) <= 1, f"{' '.join(args)} leaves no second window")
    return took


def run_beside_copy(host):
    print("run 2: --start with no copy running, then commands beside it", flush=True)
    host.ini_path.parent.mkdir(parents=True, exist_ok=True)
    host.ini_path.write_bytes(INI)
    host.start_program(args=["--start"])
    check(pointer_moving(host), "--start opened the window and started the motion")
    times = [command(host, "--stop")]
    check(pointer_still(host), "--stop stops it")
    times.append(command(host, "--toggle"))
    check(pointer_moving(host), "--toggle starts it")
    times.append(command(host, "--toggle"))
    check(pointer_still(host), "--toggle again stops it")
    times.append(command(host, "--start"))
    check(pointer_moving(host), "--start starts it")
    host.menu_command("f", "t")
    check(wait_for(lambda: not host.windows(TITLE)), "タスクトレイへ hides the window")
    times.append(command(host, "--show"))
    check(wait_for(lambda: len(host.windows(TITLE)) == 1), "--show brings it back")
    check(pointer_moving(host), "the motion went on")
    times.append(command(host, "--quit"))
    try:
        code = host._process.wait(10)
    except Exception:
        code = None
    check(code == 0, "--quit ends the program with exit code 0", f"exit code {code}")
    saved = host.ini_path.read_bytes().replace(b"\r\n", b"\n")
    check(b"MOVE_2=3\n" in saved and b"BUTTON_2=2\n" in saved, "its choices were saved",
          saved.decode("ascii", "replace"))
    return max(times)


def run(program):
    with host_for(program, size=SCREEN, window_manager=True) as host:
        if host.kind == "native":
            host.provide_tray()
        run_without_copy(host)
        slowest = run_beside_copy(host)
        return f"slowest command beside the running copy {slowest:.1f} s"


def main():
    return main_for_program(__doc__, "test_command_line", run)


if __name__ == "__main__":
    sys.exit(main())
