#!/usr/bin/env python3
"""Settings file, hotkeys and tray icon of the real pendrel.exe under Wine, seen from outside.

Usage: python3 tests/e2e/test_settings_hotkeys_tray.py PATH/TO/pendrel.exe [PATH/TO/e2e_probe.exe]

Two program starts in one X session with openbox:

1. With a settings file naming speed 4 and stop key 3: the lists and the Settings menu's marks
   show them; Shift+Ctrl+F1 starts, Escape does not stop, Shift+Ctrl+F7 stops; the start key
   picked in the Settings menu becomes the start key at the next Start and the old one no
   longer starts; in the tray, the motion goes on, the icon's popup stops it while the window
   stays hidden, and a left click on the icon brings the window back; Alt+X saves the choices.
2. With Shift+Ctrl+F1 held by another program and no settings file: the defaults are shown,
   no message appears, the taken key does not start, Escape stops, and the file written at
   exit holds exactly the four keys in order.

The lists are read by e2e_probe.exe, a second program in the same Wine session that asks each
closed list for the text it shows. Menu marks are read from the screen: Wine keeps menus
inside their own process, so no other program can ask for them.
"""
import queue
import sys
import tempfile
import threading
import time
from collections import Counter
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from hosts import TITLE, HostError, WineHost, check, run_test, wait_for  # noqa: E402

SCREEN = (1024, 768)
TICK = 0.050
# The Settings menu's groups, top to bottom, with their item counts: direction, speed,
# start key, stop key.
GROUPS = (("direction", 3), ("speed", 5), ("start key", 4), ("stop key", 5))
DIRECTIONS = ("上下左右に移動", "上下にのみ移動", "左右にのみ移動")
SPEEDS = ("すごく遅い", "遅い", "普通", "速い", "すごく速い")
START_KEYS = ("Shift+Ctrl+F1", "Shift+Ctrl+F2", "Shift+Ctrl+F3", "Shift+Ctrl+F4")
STOP_KEYS = ("ESC キー", "Shift+Ctrl+F5", "Shift+Ctrl+F6", "Shift+Ctrl+F7", "Shift+Ctrl+F8")
MOD_SHIFT_CONTROL, VK_F1 = 0x4 | 0x2, 0x70


# -- the form, read by the probe -------------------------------------------------------------

def read_form(host, probe):
    """The main window as another program sees it: whether it is visible, each list as
    (selected index, enabled, shown text) and each button as (enabled, caption)."""
    helper = host.start_helper(probe, "form")
    out, _ = helper.communicate(timeout=30)
    form = {"visible": None, "lists": [], "buttons": []}
    for line in out.splitlines():
        fields = line.split("\t")
        if fields[0].startswith("window "):
            form["visible"] = fields[0].endswith("1")
        elif fields[0] == "list":
            form["lists"].append((int(fields[1]), fields[2] == "1", fields[3]))
        elif fields[0] == "button":
            form["buttons"].append((fields[1] == "1", fields[2]))
    if form["visible"] is None or len(form["lists"]) != 4 or len(form["buttons"]) != 3:
        raise HostError(f"the probe did not find the form: {out!r}")
    return form


def shown_lists(form):
    return [text for _, _, text in form["lists"]]


def running(form):
    """Running as the form shows it: lists and Start locked, Stop open."""
    (start_on, _), (stop_on, _), _ = form["buttons"]
    return not start_on and stop_on and not any(on for _, on, _ in form["lists"])


def stopped(form):
    (start_on, _), (stop_on, _), _ = form["buttons"]
    return start_on and not stop_on and all(on for _, on, _ in form["lists"])


# -- menus, read from the screen -------------------------------------------------------------

def _differs(pixel, background, threshold=150):
    return sum(abs(a - b) for a, b in zip(pixel, background)) > threshold


def menu_items(host, rect):
    """The items of the open menu at `rect` as (top, bottom, checked), in screen pixels.

    An item is a band of rows holding ink, measured against each row's own background so
    that the highlighted item (light on blue) reads like the others; separators are single
    lines and drop out. A check mark is ink well left of where the item texts begin.
    """
    pixels = host.capture(rect)
    width = len(pixels[0])
    bands, ink = [], []
    for y, row in enumerate(pixels[1:-1], start=1):
        background = Counter(row).most_common(1)[0][0]
        columns = [x for x in range(3, width - 3) if _differs(row[x], background)]
        if columns and bands and bands[-1][1] == y - 1:
            bands[-1][1] = y
            ink[-1].update(columns)
        elif columns:
            bands.append([y, y])
            ink.append(set(columns))
    items = [(band, columns) for band, columns in zip(bands, ink) if band[1] - band[0] >= 4]
    if not items:
        return []
    text_left = max(min(columns) for _, columns in items)
    return [(rect[1] + top, rect[1] + bottom, min(columns) < text_left - 6)
            for (top, bottom), columns in items]


def wait_new_popup(host, before, timeout=5):
    """The rectangle of a menu that opened since `before` (a list of popup rectangles)."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        new = [rect for rect in host.popup_rects() if rect not in before]
        if new:
            time.sleep(0.2)  # drawn once it is mapped; give it the moment to paint
            return max(new, key=lambda rect: rect[3])
        time.sleep(0.05)
    raise HostError(f"no menu opened (popups: {host.popup_rects()})")


def open_settings_menu(host):
    """Opens 設定 from the keyboard, as test_motion does; returns its rectangle and items."""
    # No tooltip of a list may lie over the menu.
    host.move_pointer(SCREEN[0] - 2, SCREEN[1] - 2)
    before = host.popup_rects()
    host.key("alt")
    host.key("s")
    rect = wait_new_popup(host, before)
    items = menu_items(host, rect)
    expected = sum(count for _, count in GROUPS)
    if len(items) != expected:
        shot = Path(tempfile.mkdtemp(prefix="pendrel-e2e-shot-")) / "settings-menu.png"
        host.screenshot(shot)
        raise HostError(f"found {len(items)} items in the Settings menu at {rect}, expected "
                        f"{expected}; screen saved to {shot}")
    return rect, items


def marks(items):
    """The checked indexes of each group of the Settings menu."""
    result, at = {}, 0
    for name, count in GROUPS:
        result[name] = [i for i, (_, _, checked) in enumerate(items[at:at + count]) if checked]
        at += count
    return result


def close_menu(host):
    # Not with Escape: while Escape is the stop key it never reaches the menu.
    host.key("alt")
    deadline = time.monotonic() + 3
    while any(h > 200 for _, _, _, h in host.popup_rects()):
        if time.monotonic() > deadline:
            raise HostError("the Settings menu did not close")
        time.sleep(0.05)


def check_marks(host, expected, context):
    _, items = open_settings_menu(host)
    close_menu(host)
    seen = marks(items)
    check(seen == expected, f"Settings menu marks {context}", f"saw {seen}, expected {expected}")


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


def moving_for(host, seconds):
    """Whether the pointer keeps changing, at least every few ticks, for `seconds`."""
    last, changed_at, end = host.pointer(), time.monotonic(), time.monotonic() + seconds
    while (now := time.monotonic()) < end:
        position = host.pointer()
        if position != last:
            last, changed_at = position, now
        elif now - changed_at > 6 * TICK:
            return False
    return True


def wait_still(host, timeout=3, quiet=8 * TICK):
    """Waits until the pointer has not moved for `quiet` seconds; returns where it is."""
    deadline = time.monotonic() + timeout
    last, since = host.pointer(), time.monotonic()
    while (now := time.monotonic()) < deadline:
        position = host.pointer()
        if position != last:
            last, since = position, now
        elif now - since >= quiet:
            return position
    return None


def click(host, x, y, button=1):
    host.move_pointer(x, y)
    host.run(["xdotool", "click", str(button)])


def click_between_ticks(host, x, y, button):
    """Clicks at (x, y) while the program moves the pointer every tick: right after a tick
    has moved it, so that the next one cannot carry the pointer away between the move and
    the click. With the pointer standing still it simply clicks."""
    last, deadline = host.pointer(), time.monotonic() + 3 * TICK
    while time.monotonic() < deadline and host.pointer() == last:
        pass
    host.run(["xdotool", "mousemove", str(x), str(y), "mousedown", str(button),
              "mouseup", str(button)])


def place_pointer(host):
    left, top, width, height = host.window_rect()
    position = (left + width // 2, top + height // 2)
    host.move_pointer(*position)
    return position


def hotkey_starts(host, probe, keys, step, axes):
    """Presses `keys` with the pointer still over the window and checks that the motion
    starts with one step of `step` pixels on the moving `axes` ("xy" or "y")."""
    origin = place_pointer(host)
    host.key(keys)
    moved = first_move(host, origin)
    check(moved is not None, f"{keys} starts the motion", f"the pointer stayed at {origin}")
    # Either way along each axis: the motion keeps the directions it last had.
    dx, dy = abs(moved[0] - origin[0]), abs(moved[1] - origin[1])
    want = (step if "x" in axes else 0, step if "y" in axes else 0)
    check((dx, dy) in {want, (2 * want[0], 2 * want[1])},
          f"the first move after {keys} is {step} px a tick along {axes}",
          f"moved from {origin} to {moved}")
    check(running(read_form(host, probe)), f"the form shows Running after {keys}")


def hotkey_does_not_start(host, probe, keys):
    origin = place_pointer(host)
    host.key(keys)
    still, seen = still_for(host, 14 * TICK)
    check(still, f"{keys} does not start the motion", f"the pointer went {seen}")
    check(stopped(read_form(host, probe)), f"the form stays Stopped after {keys}")


def key_stops(host, probe, keys):
    host.key(keys)
    check(wait_still(host) is not None, f"{keys} stops the motion")
    check(stopped(read_form(host, probe)), f"the form shows Stopped after {keys}")


# -- the tray --------------------------------------------------------------------------------

def tray_icon(host, timeout=10):
    """The middle of the program's icon in Wine's own tray window, once it shows one."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        trays = host.windows("Wine System Tray")
        if trays:
            out = host.run(["xwininfo", "-id", trays[0]])
            values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
            rect = [int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                             "Width", "Height")]
            pixels = host.capture(rect)
            background = Counter(p for row in pixels for p in row).most_common(1)[0][0]
            drawn = [(x, y) for y, row in enumerate(pixels) for x, p in enumerate(row)
                     if _differs(p, background, 60)]
            if drawn:
                xs, ys = [x for x, _ in drawn], [y for _, y in drawn]
                return (rect[0] + (min(xs) + max(xs)) // 2, rect[1] + (min(ys) + max(ys)) // 2)
        time.sleep(0.1)
    return None


def named_windows(host):
    """The titles of all visible windows that have one (a message box has one)."""
    ids = host.run(["xdotool", "search", "--onlyvisible", "--name", "."], check=False).split()
    return [host.run(["xdotool", "getwindowname", window], check=False).strip() for window in ids]


def main_window_shown(host):
    ids = host.windows(TITLE)
    if ids:
        host.window = ids[0]
    return bool(ids)


# -- the two runs ----------------------------------------------------------------------------

def read_ini(path):
    data = path.read_bytes()
    lines = data.split(b"\r\n")
    values = dict(line.decode("ascii").split("=", 1) for line in lines[1:] if b"=" in line)
    return data, lines, values


def run_with_settings_file(host, probe):
    print("run 1: settings file with speed 4 and stop key 3", flush=True)
    host.start_program(ini=b"[Option]\r\nMOVE_2=4\r\nBUTTON_2=3\r\n")

    form = read_form(host, probe)
    check(shown_lists(form) == [DIRECTIONS[0], SPEEDS[4], START_KEYS[0], STOP_KEYS[3]],
          "the lists show the file's speed and stop key and the defaults of the missing keys",
          f"{form['lists']}")
    check_marks(host, {"direction": [0], "speed": [4], "start key": [0], "stop key": [3]},
                "follow the file at start-up")

    hotkey_starts(host, probe, "shift+ctrl+F1", 90, "xy")
    host.key("Escape")
    check(moving_for(host, 10 * TICK), "Escape does not stop the motion while the stop key is "
          "Shift+Ctrl+F7")
    check(running(read_form(host, probe)), "the form still shows Running after Escape")
    key_stops(host, probe, "shift+ctrl+F7")

    # The start key picked in the Settings menu, with the mouse.
    rect, items = open_settings_menu(host)
    top, bottom, _ = items[3 + 5 + 2]
    click(host, rect[0] + rect[2] // 2, (top + bottom) // 2)
    form = read_form(host, probe)
    check(form["lists"][2][0] == 2 and form["lists"][2][2] == START_KEYS[2],
          "picking Shift+Ctrl+F3 in the Settings menu selects it in the start-key list",
          f"{form['lists'][2]}")
    check_marks(host, {"direction": [0], "speed": [4], "start key": [2], "stop key": [3]},
                "after picking Shift+Ctrl+F3")

    host.key("alt+s")
    check(first_move(host, host.pointer()) is not None, "Alt+S starts the motion")
    key_stops(host, probe, "shift+ctrl+F7")
    hotkey_does_not_start(host, probe, "shift+ctrl+F1")
    hotkey_starts(host, probe, "shift+ctrl+F3", 90, "xy")

    # To the tray while the pointer moves.
    host.key("alt")
    host.key("f")
    host.key("t")
    icon = tray_icon(host)
    check(icon is not None, "タスクトレイへ puts an icon into Wine's tray window")
    check(wait_for(lambda: not main_window_shown(host)) and not read_form(host, probe)["visible"],
          "the window is hidden in the tray")
    check(moving_for(host, 10 * TICK), "the motion goes on while the window is in the tray")

    before = host.popup_rects()
    click_between_ticks(host, *icon, 3)
    popup = wait_new_popup(host, before)
    entries = menu_items(host, popup)
    check(len(entries) == 3, "a right click on the icon opens a popup menu of three items",
          f"{len(entries)} items in {popup}")
    top, bottom, _ = entries[1]
    click_between_ticks(host, popup[0] + popup[2] // 2, (top + bottom) // 2, 1)
    check(wait_still(host) is not None, "the popup's マウス移動終了 stops the motion")
    form = read_form(host, probe)
    check(stopped(form) and not form["visible"] and not main_window_shown(host),
          "the form shows Stopped and the window stays hidden")

    click(host, *icon)
    check(wait_for(lambda: main_window_shown(host)) and read_form(host, probe)["visible"],
          "a left click on the icon shows the window again")

    code = host.quit()
    check(code == 0, "Alt+X ends the program", f"exit code {code}")
    data, lines, values = read_ini(host.ini_path)
    check(lines[0] == b"[Option]" and data.endswith(b"\r\n")
          and values == {"MOVE_1": "0", "MOVE_2": "4", "BUTTON_1": "2", "BUTTON_2": "3"},
          "the settings file holds the final selections", f"{data!r}")


class Lines:
    """A helper program's output lines, read as they come."""

    def __init__(self, process):
        self._queue = queue.Queue()
        threading.Thread(target=self._read, args=(process.stdout,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            self._queue.put(line.strip())

    def next(self, timeout):
        try:
            return self._queue.get(timeout=timeout)
        except queue.Empty:
            return None


def check_nothing_shown(host, probe, when):
    """The failed registration of a key is not reported: no message box (which would carry
    the program's title too) and no other window besides the main one."""
    titled = host.windows(TITLE)
    others = [name for name in named_windows(host) if name not in (TITLE, "Openbox")]
    visible = read_form(host, probe)["visible"]
    check(len(titled) == 1 and titled[0] == host.window and visible and not others,
          f"no message or other window appears {when}",
          f"{len(titled)} windows named {TITLE}, main window visible: {visible}, "
          f"other windows: {others}")


def run_with_taken_key(host, probe):
    print("run 2: no settings file, Shift+Ctrl+F1 held by another program", flush=True)
    host.ini_path.unlink()
    holder = host.start_helper(probe, "hold", str(MOD_SHIFT_CONTROL), str(VK_F1))
    said = Lines(holder)
    answer = said.next(30)
    check(answer == "held", "another program takes Shift+Ctrl+F1", f"it said {answer!r}")
    host.start_program()

    check_nothing_shown(host, probe, "at start-up")
    form = read_form(host, probe)
    check(shown_lists(form) == [DIRECTIONS[0], SPEEDS[2], START_KEYS[0], STOP_KEYS[0]],
          "with no settings file the lists show the defaults", f"{form['lists']}")
    # The direction list has the focus at start-up.
    host.key("Down")
    check(shown_lists(read_form(host, probe))[0] == DIRECTIONS[1],
          "Down in the direction list selects 上下にのみ移動")
    check_marks(host, {"direction": [1], "speed": [2], "start key": [0], "stop key": [0]},
                "follow the direction picked in its list")

    hotkey_does_not_start(host, probe, "shift+ctrl+F1")
    check(said.next(5) == "hotkey", "the press of Shift+Ctrl+F1 went to the program holding it")
    origin = place_pointer(host)
    host.key("alt+s")
    moved = first_move(host, origin)
    check(moved is not None and moved[0] == origin[0] and moved[1] - origin[1] in (50, 100),
          "Alt+S starts vertical motion at 50 px a tick", f"from {origin} to {moved}")
    key_stops(host, probe, "Escape")
    check_nothing_shown(host, probe, "after Start registered the keys again")

    code = host.quit()
    check(code == 0, "Alt+X ends the program", f"exit code {code}")
    data = host.ini_path.read_bytes()
    expected = b"[Option]\r\nMOVE_1=1\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=0\r\n"
    check(data == expected, "a new settings file holds the four keys in order", f"{data!r}")


def run(exe, probe):
    with WineHost(exe, size=SCREEN, window_manager=True) as host:
        started = time.monotonic()
        run_with_settings_file(host, probe)
        print(f"  run 1 took {time.monotonic() - started:.1f} s", flush=True)
        started = time.monotonic()
        run_with_taken_key(host, probe)
        print(f"  run 2 took {time.monotonic() - started:.1f} s", flush=True)


def main():
    if len(sys.argv) not in (2, 3):
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    exe = Path(sys.argv[1]).resolve()
    probe = Path(sys.argv[2]) if len(sys.argv) == 3 else exe.parent / "tests/e2e/e2e_probe.exe"

    def body():
        if not probe.is_file():
            raise HostError(f"no probe at {probe}")
        run(exe, probe.resolve())

    return run_test("test_settings_hotkeys_tray", body)


if __name__ == "__main__":
    sys.exit(main())
