#!/usr/bin/env python3
"""Settings file, system-wide keys, tray icon and the end of the session, seen from outside:
pendrel.exe under Wine, or the native Linux program.

Usage: python3 tests/e2e/test_settings_hotkeys_tray.py PATH/TO/pendrel.exe PATH/TO/e2e_probe.exe
       python3 tests/e2e/test_settings_hotkeys_tray.py PATH/TO/pendrel

Program starts in one X session with openbox:

1. Num Lock on, a settings file naming speed 4 and stop key 3: the lists and the Settings
   menu's marks show them; Shift+Ctrl+F1 starts at 90 px a tick, Escape does not stop,
   Shift+Ctrl+F7 stops; the start key picked in the Settings menu becomes the start key at
   the next Start and the old one no longer starts; in the tray, the motion goes on, the
   icon's popup stops it while the window stays hidden, and a left click on the icon brings
   the window back. The session ends (the native program: SIGTERM; Wine has no signals, its
   Alt+X) with exit code 0, the file holding the choices, and both keys free for another
   program.
2. Shift+Ctrl+F1 held by another program and no settings file: no message appears, the
   defaults are shown, the taken key does not start (its press goes to the other program),
   Alt+S and Escape work, and Alt+X writes exactly the four keys in order.
3. Settings values that are no index of their list (abc, -1, 9) and a speed with blanks
   around it: those lists show nothing and carry no mark, the speed list shows 速い; Start
   moves neither axis, no start or stop key is taken, and the exit writes -1 for each of them.
4. The native program alone, with no tray host at all: タスクトレイへ minimizes the window
   (still the window manager's, iconic) instead of hiding it out of reach, the motion goes on,
   the window comes back; SIGHUP ends it the normal way. Wine always has a tray of its own.

The keys are pressed where each platform takes them: the native program grabs them on the
X root window, so they are pressed while another program (xmessage) is the active window;
Wine has no system-wide grab, so they go to the program's own window. The hosts read the
form as another program does: the probe in the same Wine session, or the accessibility bus.
"""
import signal
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import (  # noqa: E402
    TICK, TITLE, HostError, check, host_for, pointer_moving, pointer_still, run_test, wait_for,
)

SCREEN = (1024, 768)
# The Settings menu's groups, top to bottom, with their item counts.
GROUPS = (("direction", 3), ("speed", 5), ("start key", 4), ("stop key", 5))
DIRECTIONS = ("上下左右に移動", "上下にのみ移動", "左右にのみ移動")
SPEEDS = ("すごく遅い", "遅い", "普通", "速い", "すごく速い")
START_KEYS = ("Shift+Ctrl+F1", "Shift+Ctrl+F2", "Shift+Ctrl+F3", "Shift+Ctrl+F4")
STOP_KEYS = ("ESC キー", "Shift+Ctrl+F5", "Shift+Ctrl+F6", "Shift+Ctrl+F7", "Shift+Ctrl+F8")


# -- the form --------------------------------------------------------------------------------

def shown_lists(form):
    return [text for _, _, text in form["lists"]]


def running(form):
    """Running as the form shows it: lists and Start locked, Stop open."""
    if not form["buttons"]:
        return False
    (start_on, _), (stop_on, _), _ = form["buttons"]
    return not start_on and stop_on and not any(on for _, on, _ in form["lists"])


def stopped(form):
    if not form["buttons"]:
        return False
    (start_on, _), (stop_on, _), _ = form["buttons"]
    return start_on and not stop_on and all(on for _, on, _ in form["lists"])


def check_marks(host, expected, context):
    seen = host.settings_marks()
    groups, at = {}, 0
    for name, count in GROUPS:
        groups[name] = [i for i, checked in enumerate(seen[at:at + count]) if checked]
        at += count
    check(len(seen) == at and groups == expected, f"Settings menu marks {context}",
          f"saw {groups} in {len(seen)} items, expected {expected}")


def save_screen(host, name):
    """The screen as it is, kept after the session for a failure's message."""
    shot = Path(tempfile.mkdtemp(prefix="pendrel-e2e-shot-")) / f"{name}.png"
    host.screenshot(shot)
    return shot


def open_settings_menu(host):
    """Opens 設定 from the keyboard; returns its rectangle and items."""
    # No tooltip of a list may lie over the menu.
    host.move_pointer(SCREEN[0] - 2, SCREEN[1] - 2)
    rect = host.open_menu("s")
    items = host.menu_items(rect)
    expected = sum(count for _, count in GROUPS)
    if len(items) != expected:
        raise HostError(f"found {len(items)} items in the Settings menu at {rect}, expected "
                        f"{expected}; screen saved to {save_screen(host, 'settings-menu')}")
    return rect, items


# -- the pointer -----------------------------------------------------------------------------

def first_move(host, origin, timeout=3):
    """The first pointer position other than `origin`, waiting up to `timeout` seconds."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        position = host.pointer()
        if position != origin:
            return position
    return None


def still_for(host, seconds):
    """Whether the pointer stands still for `seconds`; returns the positions seen."""
    seen, end = [], time.monotonic() + seconds
    while time.monotonic() < end:
        position = host.pointer()
        if not seen or seen[-1] != position:
            seen.append(position)
    return len(seen) == 1, seen




def click(host, x, y, button=1):
    host.move_pointer(x, y)
    host.run(["xdotool", "click", str(button)])


def place_pointer(host):
    """Over the program's window: Wine learns where the pointer is only from events on its
    own windows."""
    left, top, width, height = host.window_rect()
    position = (left + width // 2, top + height // 2)
    host.move_pointer(*position)
    return position


def hotkey_starts(host, keys, step, axes):
    """Presses `keys` with the pointer still and checks that the motion starts with one step
    of `step` pixels on the moving `axes` ("xy" or "y")."""
    origin = place_pointer(host)
    host.press_hotkey(keys)
    moved = first_move(host, origin)
    check(moved is not None, f"{keys} starts the motion", f"the pointer stayed at {origin}")
    # Either way along each axis: the motion keeps the directions it last had. A slow
    # reading of the pointer on a busy machine may have missed a few ticks, but from the
    # middle of the screen no edge is reached in four.
    dx, dy = abs(moved[0] - origin[0]), abs(moved[1] - origin[1])
    want = (step if "x" in axes else 0, step if "y" in axes else 0)
    check((dx, dy) in {(n * want[0], n * want[1]) for n in range(1, 5)},
          f"the first move after {keys} is {step} px a tick along {axes}",
          f"moved from {origin} to {moved}")
    check(running(host.read_form()), f"the form shows Running after {keys}")


def hotkey_does_not_start(host, keys):
    origin = place_pointer(host)
    host.press_hotkey(keys)
    still, seen = still_for(host, 14 * TICK)
    check(still, f"{keys} does not start the motion", f"the pointer went {seen}")
    check(stopped(host.read_form()), f"the form stays Stopped after {keys}")


def hotkey_stops(host, keys):
    host.press_hotkey(keys)
    check(pointer_still(host) is not None, f"{keys} stops the motion")
    check(stopped(host.read_form()), f"the form shows Stopped after {keys}")


def check_pressed_elsewhere(host):
    """On the native program the keys above went to another program's window: it still has
    the focus, so the program took them without ever being active."""
    if host.kind == "native":
        check(host.other_is_active(), "xmessage kept the focus while the keys worked")


# -- windows ---------------------------------------------------------------------------------

def named_windows(host):
    """The visible windows that have a title, as {id: title}."""
    ids = host.run(["xdotool", "search", "--onlyvisible", "--name", "."], check=False).split()
    return {window: host.run(["xdotool", "getwindowname", window], check=False).strip()
            for window in ids}


def main_window_shown(host):
    ids = host.windows(TITLE)
    if ids:
        host.window = ids[0]
    return bool(ids)


def check_nothing_shown(host, before, when):
    """A failed key registration is not reported: no window appears besides the main one
    (a message box would carry the program's title too)."""
    titled = host.windows(TITLE)
    new = {window: title for window, title in named_windows(host).items()
           if window not in before and window != host.window}
    visible = host.read_form()["visible"]
    check(len(titled) == 1 and titled[0] == host.window and visible and not new,
          f"no message or other window appears {when}",
          f"{len(titled)} windows named {TITLE}, main window visible: {visible}, "
          f"new windows: {new}")


# -- the settings file -----------------------------------------------------------------------

def read_ini(host):
    data = host.ini_path.read_bytes()
    lines = data.split(b"\n")
    # Blanks around '=' are the file's layout, which the native program keeps and Windows
    # does not: the values are what both must agree on.
    values = dict((part.strip() for part in line.decode("ascii").split("=", 1))
                  for line in lines[1:] if b"=" in line)
    return data, lines[0].rstrip(b"\r"), values


def check_keys_free(host, keys):
    """After the program has gone, another program can take its keys."""
    for key in keys:
        holder = host.hold_key(key)
        check(holder.held, f"another program can take {key} once the program has ended",
              f"it said {holder.answer!r}")
        host.end_process(holder.process)


# -- the runs --------------------------------------------------------------------------------

def run_with_settings_file(host):
    print("run 1: Num Lock on, settings file with speed 4 and stop key 3", flush=True)
    check(host.num_lock(True), "Num Lock is on (xset q)")
    host.start_program(ini=b"[Option]\r\nMOVE_2=4\r\nBUTTON_2=3\r\n")

    form = host.read_form()
    check(shown_lists(form) == [DIRECTIONS[0], SPEEDS[4], START_KEYS[0], STOP_KEYS[3]],
          "the lists show the file's speed and stop key and the defaults of the missing keys",
          f"{form['lists']}")
    check_marks(host, {"direction": [0], "speed": [4], "start key": [0], "stop key": [3]},
                "follow the file at start-up")

    hotkey_starts(host, "shift+ctrl+F1", 90, "xy")
    host.press_hotkey("Escape")
    check(pointer_moving(host, 10 * TICK), "Escape does not stop the motion while the stop key is "
          "Shift+Ctrl+F7")
    check(running(host.read_form()), "the form still shows Running after Escape")
    hotkey_stops(host, "shift+ctrl+F7")
    check_pressed_elsewhere(host)

    # The start key picked in the Settings menu, with the mouse.
    rect, items = open_settings_menu(host)
    top, bottom, _ = items[3 + 5 + 2]
    click(host, rect[0] + rect[2] // 2, (top + bottom) // 2)
    form = host.read_form()
    check(form["lists"][2][0] == 2 and form["lists"][2][2] == START_KEYS[2],
          "picking Shift+Ctrl+F3 in the Settings menu selects it in the start-key list",
          f"{form['lists'][2]}")
    check_marks(host, {"direction": [0], "speed": [4], "start key": [2], "stop key": [3]},
                "after picking Shift+Ctrl+F3")

    host.key("alt+s")
    check(first_move(host, host.pointer()) is not None, "Alt+S starts the motion")
    hotkey_stops(host, "shift+ctrl+F7")
    hotkey_does_not_start(host, "shift+ctrl+F1")
    hotkey_starts(host, "shift+ctrl+F3", 90, "xy")
    check_pressed_elsewhere(host)

    # To the tray while the pointer moves.
    host.menu_command("f", "t")
    icon = host.tray_icon()
    check(icon is not None, "タスクトレイへ puts an icon into the tray",
          "" if icon else f"main window shown: {main_window_shown(host)}, window manager "
          f"state: {host.window_state()}, screen saved to {save_screen(host, 'tray')}")
    check(wait_for(lambda: not main_window_shown(host)) and not host.read_form()["visible"],
          "the window is hidden in the tray")
    check(pointer_moving(host, 10 * TICK), "the motion goes on while the window is in the tray")

    before = host.popup_rects()
    host.click_at(*icon, 3)
    popup = host.wait_new_popup(before)
    entries = host.menu_items(popup)
    check(len(entries) == 3, "a right click on the icon opens a popup menu of three items",
          f"{len(entries)} items in {popup}")
    top, bottom, _ = entries[1]
    host.click_at(popup[0] + popup[2] // 2, (top + bottom) // 2)
    check(pointer_still(host) is not None, "the popup's マウス移動終了 stops the motion")
    check(not main_window_shown(host) and not host.read_form()["visible"],
          "the window stays hidden")

    click(host, *icon)
    check(wait_for(lambda: main_window_shown(host)) and host.read_form()["visible"],
          "a left click on the icon shows the window again")
    check(stopped(host.read_form()), "the form shows Stopped")

    # The end of the session: the native program is told with SIGTERM; Wine has no signals
    # (the Win32 tests cover its end of session), so there it is Alt+X.
    if host.kind == "native":
        code = host.end_with_signal(signal.SIGTERM)
        check(code == 0, "SIGTERM ends the program the normal way", f"exit code {code}")
    else:
        code = host.quit()
        check(code == 0, "Alt+X ends the program", f"exit code {code}")
    data, header, values = read_ini(host)
    check(header == b"[Option]" and data.endswith(b"\r\n")
          and values == {"MOVE_1": "0", "MOVE_2": "4", "BUTTON_1": "2", "BUTTON_2": "3"},
          "the settings file holds the final selections, with the line ends it had", f"{data!r}")
    check_keys_free(host, ["shift+ctrl+F3", "shift+ctrl+F7"])
    check(not host.num_lock(False), "Num Lock is off again")


def run_with_taken_key(host):
    print("run 2: no settings file, Shift+Ctrl+F1 held by another program", flush=True)
    host.ini_path.unlink()
    holder = host.hold_key("shift+ctrl+F1")
    check(holder.held, "another program takes Shift+Ctrl+F1", f"it said {holder.answer!r}")
    before = named_windows(host)
    host.start_program()

    check_nothing_shown(host, before, "at start-up")
    form = host.read_form()
    check(shown_lists(form) == [DIRECTIONS[0], SPEEDS[2], START_KEYS[0], STOP_KEYS[0]],
          "with no settings file the lists show the defaults", f"{form['lists']}")
    # The direction list has the focus at start-up.
    host.key("Down")
    check(shown_lists(host.read_form())[0] == DIRECTIONS[1],
          "Down in the direction list selects 上下にのみ移動")
    check_marks(host, {"direction": [1], "speed": [2], "start key": [0], "stop key": [0]},
                "follow the direction picked in its list")

    hotkey_does_not_start(host, "shift+ctrl+F1")
    check(holder.next(5) == "hotkey", "the press of Shift+Ctrl+F1 went to the program holding it")
    origin = place_pointer(host)
    host.key("alt+s")
    moved = first_move(host, origin)
    check(moved is not None and moved[0] == origin[0] and moved[1] - origin[1] in (50, 100, 150),
          "Alt+S starts vertical motion at 50 px a tick", f"from {origin} to {moved}")
    hotkey_stops(host, "Escape")
    check_nothing_shown(host, before, "after Start registered the keys again")
    host.end_process(holder.process)

    code = host.quit()
    check(code == 0, "Alt+X ends the program", f"exit code {code}")
    data = host.ini_path.read_bytes()
    expected = host.ini_newline.join(
        [b"[Option]", b"MOVE_1=1", b"MOVE_2=2", b"BUTTON_1=0", b"BUTTON_2=0", b""])
    check(data == expected, "a new settings file holds the four keys in order", f"{data!r}")


def run_with_bad_values(host):
    print("run 3: settings values that are no index of their list", flush=True)
    host.start_program(ini=b"[Option]\r\nMOVE_1=abc\r\nMOVE_2= 3 \r\nBUTTON_1=-1\r\n"
                           b"BUTTON_2=9\r\n")
    form = host.read_form()
    # An unselected list shows no item (a screen reader names it by its label instead).
    shown = [(index, text) for index, _, text in form["lists"]]
    items = (DIRECTIONS, SPEEDS, START_KEYS, STOP_KEYS)
    check([index for index, _ in shown] == [-1, 3, -1, -1] and shown[1][1] == SPEEDS[3]
          and not any(text in list_items for (index, text), list_items in zip(shown, items)
                      if index == -1),
          "abc, -1 and 9 leave their lists unselected and the speed list shows 速い",
          f"{form['lists']}")
    check_marks(host, {"direction": [], "speed": [3], "start key": [], "stop key": []},
                "are set only in the speed group")

    hotkey_does_not_start(host, "shift+ctrl+F1")
    origin = place_pointer(host)
    host.key("alt+s")
    check(wait_for(lambda: running(host.read_form())), "Alt+S starts with no direction chosen")
    still, seen = still_for(host, 10 * TICK)
    check(still and seen[0] == origin, "with no direction the pointer stays where it is",
          f"the pointer went {seen} from {origin}")
    host.press_hotkey("Escape")
    check(running(host.read_form()), "Escape does not stop: no stop key is taken")
    host.key("alt+e")
    check(wait_for(lambda: stopped(host.read_form())), "Alt+E stops")

    code = host.quit()
    check(code == 0, "Alt+X ends the program", f"exit code {code}")
    _, _, values = read_ini(host)
    check(values == {"MOVE_1": "-1", "MOVE_2": "3", "BUTTON_1": "-1", "BUTTON_2": "-1"},
          "the exit writes -1 for each unselected list and the speed picked", f"{values}")


def run_without_tray(host):
    print("run 4: no tray host", flush=True)
    host.remove_tray()
    host.start_program(ini=b"[Option]\r\nMOVE_1=1\r\n")
    host.key("Down")  # direction: 左右にのみ移動, saved at the end
    host.key("alt+s")
    check(pointer_moving(host, 6 * TICK), "Alt+S starts the motion")
    host.menu_command("f", "t")
    check(wait_for(lambda: host.window_state()[0] == "Iconic"),
          "with no tray, タスクトレイへ minimizes the window", f"{host.window_state()}")
    state, net, listed = host.window_state()
    check("_NET_WM_STATE_HIDDEN" in net and listed and not main_window_shown(host),
          "the window is iconic and still the window manager's, not withdrawn",
          f"WM_STATE {state}, _NET_WM_STATE {net}, in _NET_CLIENT_LIST: {listed}")
    check(pointer_moving(host, 10 * TICK), "the motion goes on while the window is minimized")
    host.run(["xdotool", "windowactivate", "--sync", host.window])
    check(wait_for(lambda: main_window_shown(host) and host.window_state()[0] == "Normal"),
          "the window comes back when activated", f"{host.window_state()}")
    check(running(host.read_form()), "the form still shows Running")

    code = host.end_with_signal(signal.SIGHUP)
    check(code == 0, "SIGHUP ends the program the normal way", f"exit code {code}")
    _, _, values = read_ini(host)
    check(values.get("MOVE_1") == "2", "and saves the direction picked", f"{values}")


def run(program, probe):
    with host_for(program, probe=probe, accessibility=True, size=SCREEN,
                  window_manager=True) as host:
        host.provide_tray()
        runs = [run_with_settings_file, run_with_taken_key, run_with_bad_values]
        if host.kind == "native":
            runs.append(run_without_tray)
        times = []
        for number, body in enumerate(runs, start=1):
            started = time.monotonic()
            body(host)
            times.append(f"run {number} {time.monotonic() - started:.1f} s")
            print(f"  {times[-1]}", flush=True)
        return ", ".join(times)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    program = Path(sys.argv[1]).resolve()
    kind = "wine" if program.suffix.lower() == ".exe" else "native"
    probe = Path(sys.argv[2]).resolve() if len(sys.argv) == 3 else None

    def body():
        if kind == "wine" and not (probe and probe.is_file()):
            raise HostError(f"no probe at {probe}")
        return run(program, probe)

    return run_test(f"test_settings_hotkeys_tray ({kind})", body)


if __name__ == "__main__":
    sys.exit(main())
