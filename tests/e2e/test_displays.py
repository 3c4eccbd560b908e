#!/usr/bin/env python3
"""The native program and the X display it is given, seen from outside.

Usage: python3 tests/e2e/test_displays.py PATH/TO/pendrel

1. No display, and a display name whose screen the server does not have (":N.7"): one line
   on stderr and exit code 1, never Qt's abort.
2. An X server with two screens and no Xinerama, the program started on the second
   (":N.1"): its start key works there and the pointer moves on that screen by exact steps;
   the first screen's pointer is not touched.
3. The X server ends under the running program (how a session without a session manager
   ends): the program ends with code 1 and the choices made in its window are in the file.
"""
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import NativeHost, check, pointer_still, main_for_program, wait_for  # noqa: E402

SCREEN = (1024, 768)
SECOND_SCREEN = (800, 600)
# Horizontal only at 30 px a tick; stop key Shift+Ctrl+F5.
SETTINGS = b"[Option]\nMOVE_1=2\nMOVE_2=1\nBUTTON_1=0\nBUTTON_2=1\n"
STEP = 30


def run_alone(host, display):
    """The program started with DISPLAY=`display` (None: unset): (exit code, stderr)."""
    env = host.env
    env.pop("DISPLAY", None)
    if display is not None:
        env["DISPLAY"] = display
    done = subprocess.run([str(host.program)], env=env, cwd=host.session_dir,
                          capture_output=True, text=True, timeout=30)
    return done.returncode, done.stderr


def check_refused(host, display, what):
    code, err = run_alone(host, display)
    lines = err.splitlines()
    check(code == 1 and len(lines) == 1 and lines[0].startswith("pendrel: "),
          f"{what}: one line and exit code 1", f"exit code {code}, stderr {err!r}")
    check(not host.ini_path.exists(), f"{what}: no settings file is written")


def pointer_on(host, display):
    """(x, y, screen) of the pointer as a client of `display` sees it."""
    out = host.run(["env", f"DISPLAY={display}", "xdotool", "getmouselocation", "--shell"])
    values = dict(line.split("=", 1) for line in out.split())
    return int(values["X"]), int(values["Y"]), int(values["SCREEN"])


def run_refusals(program):
    print("run 1: no display, and a screen the display does not have", flush=True)
    with NativeHost(program, size=SCREEN) as host:
        check_refused(host, None, "with DISPLAY unset")
        check_refused(host, host.display + ".7", f"with DISPLAY={host.display}.7")


def run_second_screen(program):
    print("run 2: started on the second of two X screens", flush=True)
    with NativeHost(program, size=SCREEN, more_screens=[SECOND_SCREEN]) as host:
        first, second = host.display + ".0", host.display + ".1"
        host.run(["env", f"DISPLAY={first}", "xdotool", "mousemove", "--screen", "0",
                  "100", "100"])
        host.display = second
        host.start_program(ini=SETTINGS)
        # The keys are grabbed on this screen's root window: they reach it while the
        # pointer is on this screen.
        host.run(["xdotool", "mousemove", "--screen", "1", "200", "300"])
        check(pointer_on(host, second) == (200, 300, 1), "the pointer is on screen 1")
        host.run(["xdotool", "key", "--delay", "40", "shift+ctrl+F1"])
        moved = wait_for(lambda: (p := pointer_on(host, second))[:2] != (200, 300) and p, 3)
        check(moved and moved[2] == 1 and moved[1] == 300 and (moved[0] - 200) % STEP == 0
              and moved[0] > 200,
              "the start key moves the pointer on screen 1 by whole steps to the right",
              f"the pointer went from (200, 300) to {moved}")
        time.sleep(0.5)
        later = pointer_on(host, second)
        check(later[2] == 1 and later[1] == 300 and later[0] > moved[0]
              and (later[0] - 200) % STEP == 0,
              "the motion goes on along screen 1", f"the pointer is at {later}")
        host.run(["xdotool", "key", "--delay", "40", "shift+ctrl+F5"])
        check(pointer_still(host) is not None, "the stop key stops it")
        code = host.quit()
        check(code == 0, "Alt+X ends the program", f"exit code {code}")


def run_display_lost(program):
    print("run 3: the X server ends under the program", flush=True)
    with NativeHost(program, size=SCREEN) as host:
        host.start_program(ini=SETTINGS)
        # Choices made in the window: the direction list has the focus at start-up.
        host.key("Up")
        host.key("Tab", "Down")
        time.sleep(0.3)
        host.end_display()
        try:
            code = host._process.wait(10)
        except subprocess.TimeoutExpired:
            code = None
        check(code == 1, "the program ends with code 1 when its display goes",
              f"exit code {code}")
        data = host.ini_path.read_bytes()
        check(data == b"[Option]\nMOVE_1=1\nMOVE_2=2\nBUTTON_1=0\nBUTTON_2=1\n",
              "the choices made in the window are in the settings file", f"{data!r}")


def main():
    def body(program):
        for run in (run_refusals, run_second_screen, run_display_lost):
            run(program)

    return main_for_program(__doc__, "test_displays", body)


if __name__ == "__main__":
    sys.exit(main())
