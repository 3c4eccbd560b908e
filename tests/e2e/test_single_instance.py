#!/usr/bin/env python3
"""One running copy per desktop session, seen from outside: pendrel.exe under Wine, or the
native Linux program.

Usage: python3 tests/e2e/test_single_instance.py PATH/TO/pendrel.exe
       python3 tests/e2e/test_single_instance.py PATH/TO/pendrel

In one X session with openbox (and trayer for the native program):

1. The program runs with a settings file, moves the pointer, and is sent to the tray while
   another program (xmessage) is active. A second start ends with exit code 0 within a few
   seconds; the first window is shown again and is the active one; no second window or
   process remains; the settings file is byte for byte as it was; the first copy's keys
   still stop and start the motion.
2. The same with the window minimized instead.
3. The About dialog open (the window waits on it): a second start makes the dialog active
   (natively; under Wine the Win32 tests check it in Wine's own foreground window, as here
   a foreground change of a window already on the screen does not reach X: the other
   program stays active).
4. The first copy stopped (SIGSTOP), so that it holds the session but answers nothing: a
   second start gives up after about 5 s with exit code 0 and starts no second copy.
5. The native program shown behind another program's window (the window manager's focus
   stealing prevention has its say): the second start makes it active.
6. The native program killed with SIGKILL leaves its socket behind: the next start runs all
   the same, and a start after that is again sent to it.
7. Two starts at the same moment: one ends with exit code 0, the other runs alone.
"""
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import (  # noqa: E402
    TITLE, check, host_for, pointer_moving, pointer_still, main_for_program, wait_for,
)

SCREEN = (1024, 768)
ABOUT_TITLE = "バージョン情報"
INI = b"[Option]\r\nMOVE_1=0\r\nMOVE_2=3\r\nBUTTON_1=1\r\nBUTTON_2=2\r\n"
START_KEY, STOP_KEY = "shift+ctrl+F2", "shift+ctrl+F6"
# How long a second start may take to hand over and end.
SECOND_START_LIMIT = 10




def main_window_shown(host):
    ids = host.windows(TITLE)
    if ids:
        host.window = ids[0]
    return len(ids) == 1


def second_start(host, what):
    """Starts the program again; checks that it ends with code 0 in time and returns the
    seconds it took."""
    started = time.monotonic()
    second = host.start_again()
    try:
        code = second.wait(SECOND_START_LIMIT)
    except Exception:
        code = None
    took = time.monotonic() - started
    check(code == 0, f"a second start {what} ends with exit code 0 within "
          f"{SECOND_START_LIMIT} s", f"exit code {code} after {took:.1f} s")
    host.end_process(second)
    return took


def check_brought_forward(host, what):
    check(wait_for(lambda: main_window_shown(host)), f"the first window is shown again {what}",
          f"window manager state: {host.window_state()}")
    check(wait_for(lambda: host.window_state()[0] == "Normal"), f"and not minimized {what}",
          f"{host.window_state()}")
    active = wait_for(lambda: host.active_window() == int(host.window), timeout=5)
    check(active, f"and it is the active window {what}",
          f"active {host.active_window()}, the program's {int(host.window)}")
    check(host.running(), "the first copy still runs")


def check_keys_work(host):
    """The first copy still holds its keys: the stop key stops, the start key starts."""
    host.press_hotkey(STOP_KEY)
    check(pointer_still(host), f"{STOP_KEY} still stops the first copy's motion")
    host.press_hotkey(START_KEY)
    check(pointer_moving(host), f"{START_KEY} still starts it")


def run_from_tray(host, file_before):
    print("run 1: a second start while the window is in the tray", flush=True)
    host.key("alt+s")
    check(pointer_moving(host), "Alt+S starts the motion")
    host.menu_command("f", "t")
    check(wait_for(lambda: not host.windows(TITLE)), "タスクトレイへ hides the window")
    host.focus_other()
    took = second_start(host, "from the tray")
    check_brought_forward(host, "from the tray")
    check(host.ini_path.read_bytes() == file_before, "the settings file is unchanged")
    check(pointer_moving(host), "the motion went on")
    check_keys_work(host)
    return took


def run_from_minimized(host, file_before):
    print("run 2: a second start while the window is minimized", flush=True)
    host.run(["xdotool", "windowminimize", "--sync", host.window])
    check(wait_for(lambda: host.window_state()[0] == "Iconic"), "the window is minimized")
    host.focus_other()
    took = second_start(host, "while minimized")
    check_brought_forward(host, "from the taskbar")
    check(host.ini_path.read_bytes() == file_before, "the settings file is unchanged")
    return took


def run_behind(host):
    print("run 5: a second start while the window is shown behind another program's",
          flush=True)
    host.focus_other()
    check(host.active_window() != int(host.window), "another program is active")
    took = second_start(host, "behind another window")
    check_brought_forward(host, "from behind another window")
    return took


def run_with_about_open(host):
    print("run 3: a second start while the About dialog is open", flush=True)
    host.menu_command("i", "v")
    dialogs = wait_for(lambda: host.windows(ABOUT_TITLE))
    check(dialogs, "バージョン情報(V) opens the About dialog")
    host.focus_other()
    took = second_start(host, "with the dialog open")
    if host.kind == "native":
        active = wait_for(lambda: host.active_window() == int(dialogs[0]), timeout=5)
        check(active, "the dialog, which the window waits on, is the active window",
              f"active {host.active_window()}, the dialog {int(dialogs[0])}")
    else:
        # Seen with Wine 8 and openbox: the foreground change of a window already on the
        # screen does not reach X (the Win32 tests check it inside Wine).
        check(host.windows(ABOUT_TITLE) == dialogs and len(host.windows(TITLE)) == 1,
              "the dialog stays open over the one main window")
        host.run(["xdotool", "windowactivate", "--sync", dialogs[0]])
    host.run(["xdotool", "key", "Escape"])
    check(wait_for(lambda: not host.windows(ABOUT_TITLE)), "Escape closes the dialog")
    return took


def run_while_hung(host):
    print("run 4: a second start while the first copy does not answer (stopped)", flush=True)
    os.kill(host.pid, signal.SIGSTOP)
    try:
        started = time.monotonic()
        second = host.start_again()
        try:
            code = second.wait(SECOND_START_LIMIT)
        except subprocess.TimeoutExpired:
            code = None
        took = time.monotonic() - started
        check(code == 0 and took >= 4, "a second start gives up after trying for a few seconds "
              "and ends with exit code 0", f"exit code {code} after {took:.1f} s")
        host.end_process(second)
        check(len(host.windows(TITLE)) == 1, "it started no second copy beside the first")
    finally:
        os.kill(host.pid, signal.SIGCONT)
    # It then finds the requests the second start left, from a start that is gone.
    time.sleep(1)
    check(host.running() and len(host.windows(TITLE)) == 1,
          "the first copy runs on once it goes on")
    return took


def run_after_kill(host):
    print("run 6: the native program killed, then started again", flush=True)
    host.kill_program()
    sockets = list((host.session_dir / "runtime").glob("pendrel-*.socket"))
    check(sockets, "the killed program left its socket behind")
    host.start_program()
    check(main_window_shown(host), "the next start runs")
    host.focus_other()
    took = second_start(host, "after that")
    check_brought_forward(host, "to the new copy")
    return took


def run_two_at_once(host):
    print("run 7: two starts at the same moment", flush=True)
    starts = [host.start_again(), host.start_again()]
    ended = wait_for(lambda: [p for p in starts if p.poll() is not None], SECOND_START_LIMIT)
    check(len(ended) == 1 and ended[0].returncode == 0,
          "one of two starts at the same moment ends with exit code 0",
          f"exit codes {[p.poll() for p in starts]}")
    survivor = next(p for p in starts if p is not ended[0])
    check(wait_for(lambda: main_window_shown(host), 60), "the other one shows its window")
    time.sleep(1)
    check(survivor.poll() is None and len(host.windows(TITLE)) == 1,
          "and it runs alone", f"windows {host.windows(TITLE)}, exit code {survivor.poll()}")
    host.key("alt+x")
    code = survivor.wait(10)
    check(code == 0, "Alt+X ends it", f"exit code {code}")


def run(program):
    with host_for(program, size=SCREEN, window_manager=True) as host:
        if host.kind == "native":
            host.provide_tray()
        host.start_program(ini=INI)
        file_before = host.ini_path.read_bytes()
        times = [f"from the tray {run_from_tray(host, file_before):.1f} s",
                 f"minimized {run_from_minimized(host, file_before):.1f} s",
                 f"About open {run_with_about_open(host):.1f} s",
                 f"first copy stopped {run_while_hung(host):.1f} s"]
        if host.kind == "native":
            times.append(f"behind another window {run_behind(host):.1f} s")
            times.append(f"after SIGKILL {run_after_kill(host):.1f} s")
        code = host.quit()
        check(code == 0, "Alt+X ends the first copy", f"exit code {code}")
        run_two_at_once(host)
        return "second start: " + ", ".join(times)


def main():
    return main_for_program(__doc__, "test_single_instance", run)


if __name__ == "__main__":
    sys.exit(main())
