"""Runs one of the two programs on a private X display and drives it from outside.

The same scenarios hold both front ends to the same observable behaviour: `WineHost` runs
pendrel.exe under Wine, `NativeHost` the native Linux program; `host_for(program)` picks the
host by the program's name. Shared by the end-to-end tests, the demo and the benchmark.
Whatever a host starts it also ends, each step under a time limit, so that a failed run leaves
no Xvfb, program, Wine server, window manager, tray host, bus or helper behind and never hangs.

What the two platforms do differently lives here, behind one set of calls: where a
system-wide key is pressed (`press_hotkey`), how another program holds one (`hold_key`), where
the tray icon is (`provide_tray`, `tray_icon`) and how the form is read from outside
(`read_form`, `settings_marks`: the probe under Wine, the accessibility bus natively).
"""
import fcntl
import os
import queue
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time
from collections import Counter
from pathlib import Path

HERE = Path(__file__).resolve().parent
REPO = HERE.parents[1]
TITLE = "ペンドレル"
# Its own prefix: `wineserver -k` at the end must not kill Win32 tests that ctest runs in
# the build's main prefix at the same time. PENDREL_E2E_PREFIX names another one, for runs
# that must not share even that (a second checkout, a second engineer's session).
DEFAULT_PREFIX = Path(os.environ.get("PENDREL_E2E_PREFIX") or REPO / "build" / "wineprefix-e2e")


class CheckFailed(AssertionError):
    pass


def check(condition, what, detail=""):
    """One check of an end-to-end test: says "ok" and goes on, or fails the test."""
    if not condition:
        raise CheckFailed(f"{what}" + (f": {detail}" if detail else ""))
    print(f"  ok  {what}", flush=True)


def wait_for(condition, timeout=5):
    """Polls condition() until it gives something true or `timeout` seconds pass; returns its
    last answer either way."""
    deadline = time.monotonic() + timeout
    while not (result := condition()):
        if time.monotonic() > deadline:
            return result
        time.sleep(0.05)
    return result


TICK = 0.050  # the motion timer, in seconds


def pointer_moving(host, seconds=10 * TICK):
    """Whether the pointer keeps changing, at least every few ticks, for `seconds`."""
    last, changed_at, end = host.pointer(), time.monotonic(), time.monotonic() + seconds
    while (now := time.monotonic()) < end:
        position = host.pointer()
        if position != last:
            last, changed_at = position, now
        elif now - changed_at > 6 * TICK:
            return False
    return True


def pointer_still(host, timeout=3, quiet=8 * TICK):
    """Waits until the pointer has not moved for `quiet` seconds; returns where it is, or None."""
    deadline = time.monotonic() + timeout
    last, since = host.pointer(), time.monotonic()
    while (now := time.monotonic()) < deadline:
        position = host.pointer()
        if position != last:
            last, since = position, now
        elif now - since >= quiet:
            return position
    return None


def run_test(name, body):
    """Runs one end-to-end test and says how it ended, in one line: PASS or FAIL, the time
    it took and, when it passes, what body() returned. Returns the process's exit code."""
    started = time.monotonic()
    try:
        summary = body()
    except Exception as error:  # any failure, including a hung or missing tool, fails the test
        print(f"FAIL {name} ({time.monotonic() - started:.1f} s): "
              f"{type(error).__name__}: {error}")
        return 1
    print(f"PASS {name} ({time.monotonic() - started:.1f} s)" + (f": {summary}" if summary else ""))
    return 0


def main_for_program(doc, name, run):
    """The command line of a scenario whose one argument is the program: the usage lines of
    `doc` and exit code 2 when misused, else `run(program)` under run_test, named after the
    host that runs it. Returns the exit code."""
    if len(sys.argv) != 2:
        lines = doc.strip().splitlines()
        start = next(i for i, line in enumerate(lines) if line.startswith("Usage:"))
        end = next((i for i in range(start, len(lines)) if not lines[i].strip()), len(lines))
        print("\n".join(lines[start:end]), file=sys.stderr)
        return 2
    program = Path(sys.argv[1]).resolve()
    kind = "wine" if program.suffix.lower() == ".exe" else "native"
    return run_test(f"{name} ({kind})", lambda: run(program))


class HostError(RuntimeError):
    pass


def _exit_on_signal(signum, _frame):
    raise SystemExit(128 + signum)


def host_for(program, *, probe=None, accessibility=False, **options):
    """The host that runs `program`: Wine for a Windows exe, the display alone otherwise.

    A test that reads the form from outside (`read_form`, `settings_marks`) names how each
    host reads it: `probe`, the e2e_probe.exe that Wine runs beside the program, and
    `accessibility`, which gives the native program a private accessibility bus.
    """
    if Path(program).suffix.lower() == ".exe":
        return WineHost(program, probe=probe, **options)
    return NativeHost(program, accessibility=accessibility, **options)


def _differs(pixel, background, threshold=150):
    return sum(abs(a - b) for a, b in zip(pixel, background)) > threshold


def _xwininfo(text):
    return dict(line.strip().split(":", 1) for line in text.splitlines() if ":" in line)


def _rect_of(values):
    return tuple(int(values.get(k, 0)) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                                  "Width", "Height"))


def parse_form(out):
    """probe.cpp's answer to `form` (and atspi_probe.py's, which speaks the same lines) as
    {"visible": bool, "lists": [(selected index, enabled, shown text)], "buttons":
    [(enabled, caption)]}. A main window that cannot be read is not visible and shows
    nothing."""
    form = {"visible": None, "lists": [], "buttons": []}
    for line in out.splitlines():
        fields = line.split("\t")
        if fields[0] == "no window":
            return {"visible": False, "lists": [], "buttons": []}
        if fields[0].startswith("window "):
            form["visible"] = fields[0].endswith("1")
        elif fields[0] == "list":
            form["lists"].append((int(fields[1]), fields[2] == "1", fields[3]))
        elif fields[0] == "button":
            form["buttons"].append((fields[1] == "1", fields[2]))
    if form["visible"] is None or len(form["lists"]) != 4 or len(form["buttons"]) != 3:
        raise HostError(f"the form was not found: {out!r}")
    return form


class KeyHolder:
    """Another program that holds one key combination system-wide (or tried to): `answer`
    is "held" or why not; `next()` gives "hotkey" for each press it receives."""

    def __init__(self, process, timeout=30):
        self.process = process
        self._lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.answer = self.next(timeout)

    def _read(self):
        try:
            for line in self.process.stdout:
                self._lines.put(line.strip())
        except (OSError, ValueError):
            pass  # closed by the session's end

    @property
    def held(self):
        return self.answer == "held"

    def next(self, timeout):
        try:
            return self._lines.get(timeout=timeout)
        except queue.Empty:
            return None


class X11Session:
    """A private Xvfb (optionally with openbox) with one program in it, seen from outside.

    Use as a context manager: `with host_for(program) as host: host.start_program() ...`.
    Subclasses start and end the program itself; everything else (the pointer, keys, windows,
    pixels) goes through the X server, the way a user and a screen reader see the program.
    """

    kind = "x11"

    def __init__(self, program, *, size=(1024, 768), window_manager=False, display=None,
                 more_screens=()):
        self.program = Path(program).resolve()
        self.size = size
        # Sizes of X screens 1, 2 … beside screen 0, each with a root window and a pointer of
        # its own (Xvfb has no Xinerama unless asked).
        self.more_screens = tuple(more_screens)
        self.window_manager = window_manager
        # Given a display, the session runs on it and leaves it running; else it has its own.
        self.shared_display = display
        self.display = display
        self.window = None
        self.session_dir = None  # a folder of the session's own, gone with it
        # Added to the native program's environment (an accessibility bus, a PATH).
        self.extra_env = {}
        self._xvfb = self._wm = self._process = None
        self._helpers = []  # other programs the session started: ended with it
        self._other = None  # the window of another program that takes the focus
        self._old_sigterm = None

    def __enter__(self):
        # A test runner ends an overrunning test with SIGTERM: turn it into an exception so
        # that the teardown below still runs.
        self._old_sigterm = signal.signal(signal.SIGTERM, _exit_on_signal)
        try:
            self.session_dir = Path(tempfile.mkdtemp(prefix=f"pendrel-{self.kind}-"))
            self._before_display()
            if not self.shared_display:
                self._start_display()
            self._after_display()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _before_display(self):
        pass

    def _after_display(self):
        pass

    @property
    def env(self):
        return dict(os.environ, DISPLAY=self.display)

    # -- display ---------------------------------------------------------------------------

    def _start_display(self):
        # -displayfd lets the server pick a free display number itself: no race with others.
        # -noreset: a server resets when its last client leaves, which would put a pointer
        # placed before the program starts back in the middle of the screen (and reset the
        # idle counter and screen saver settings).
        read_end, write_end = os.pipe()
        screens = []
        for number, (width, height) in enumerate((self.size, *self.more_screens)):
            screens += ["-screen", str(number), f"{width}x{height}x24"]
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), *screens, "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            start_new_session=True)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 15
        while not number.endswith(b"\n"):
            ready, _, _ = select.select([read_end], [], [], max(0, deadline - time.monotonic()))
            chunk = os.read(read_end, 16) if ready else b""
            if not chunk:
                os.close(read_end)
                raise HostError("Xvfb did not report a display number")
            number += chunk
        os.close(read_end)
        self.display = ":" + number.decode().strip()
        if self.window_manager:
            self._wm = subprocess.Popen(["openbox"], env=self.env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.DEVNULL, start_new_session=True)
            # openbox announces itself on the root window once it manages windows.
            self._wait(lambda: "window id" in self.run(
                ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False),
                15, "openbox did not start")

    def end_display(self):
        """Ends the X server under the program, as the end of a session without a session
        manager does: every client's connection breaks."""
        if self._xvfb is None:
            raise HostError("the session did not start its X server")
        self._xvfb.kill()
        self._xvfb.wait(10)

    # -- the program -----------------------------------------------------------------------

    @property
    def server_pid(self):
        """The X server's process, when the session started it."""
        return self._xvfb.pid if self._xvfb else None

    @property
    def pid(self):
        """The program's process, for what /proc tells of it."""
        return self._process.pid if self._process else None

    def running(self):
        return self._process is not None and self._process.poll() is None

    def _launch(self, args=(), output=False):
        """Starts the program with `args`; returns its Popen. With `output`, its standard
        output and error are pipes (text)."""
        raise NotImplementedError

    def run_command(self, args, timeout=30):
        """Runs the program with `args` to its end, as a command typed in a terminal would;
        returns its exit code, standard output and standard error."""
        proc = self._launch(args, output=True)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            _kill_group(proc)
            raise HostError(f"{self.program.name} {' '.join(args)} still runs after "
                            f"{timeout} s") from None
        return proc.returncode, out, err

    def start_program(self, ini=None, timeout=60, focus=True, args=()):
        """Starts the program and waits until its main window is on the screen.

        `ini` (bytes, or text written as it stands) becomes the settings file before the start;
        without it the file is left as the session has it (missing in a new session).
        With focus=False the window is left as it came up: a box the program shows over it
        at the start keeps the focus (and `window` may be that box, which has the same title).
        """
        if not self.program.is_file():
            raise HostError(f"no program at {self.program}")
        if ini is not None:
            self.ini_path.parent.mkdir(parents=True, exist_ok=True)
            self.ini_path.write_bytes(ini if isinstance(ini, bytes) else ini.encode("ascii"))
        self._process = self._launch(args)

        def found():
            if self._process.poll() is not None:
                raise HostError(f"{self.program.name} exited early with code "
                                f"{self._process.returncode}")
            ids = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                           check=False).split()
            self.window = ids[0] if ids else None
            return self.window

        self._wait(found, timeout, "the main window did not appear")
        if focus:
            self.focus()

    def focus(self):
        if self.window_manager:
            self.run(["xdotool", "windowactivate", "--sync", self.window])
        else:
            self.run(["xdotool", "windowfocus", "--sync", self.window])

    def key(self, *keys):
        """Types keys into the program's window."""
        self.focus()
        self.run(["xdotool", "key", "--delay", "40", *keys])

    def quit(self, timeout=10):
        """Ends the program with its own Alt+X; returns its exit code."""
        self.key("alt+x")
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HostError(f"{self.program.name} still runs {timeout} s after Alt+X") from None

    # -- pointer and screen ----------------------------------------------------------------

    def pointer(self):
        out = self.run(["xdotool", "getmouselocation", "--shell"])
        values = dict(line.split("=", 1) for line in out.split())
        return int(values["X"]), int(values["Y"])

    def click_at(self, x, y, button=1):
        """Moves the pointer to (x, y) and clicks there, in one write to the X server: the
        motion, the press and the release arrive together, so that a program moving the
        pointer every tick cannot carry it away between them (xdotool sends each on its own)."""
        x11, xtst = _xlibs()
        connection = x11.XOpenDisplay(self.display.encode())
        if not connection:
            raise HostError(f"cannot open {self.display}")
        try:
            xtst.XTestFakeMotionEvent(connection, -1, x, y, 0)
            xtst.XTestFakeButtonEvent(connection, button, 1, 0)
            xtst.XTestFakeButtonEvent(connection, button, 0, 0)
            x11.XSync(connection, 0)
        finally:
            x11.XCloseDisplay(connection)

    def move_pointer(self, x, y):
        # --sync waits for the pointer to move, which it never does if it is there already.
        if self.pointer() != (x, y):
            self.run(["xdotool", "mousemove", "--sync", str(x), str(y)])

    def window_rect(self, frame=False):
        """The main window on the screen as (left, top, width, height): the program's own X
        window (menu bar and client area), or with frame=True the window manager's frame too."""
        # xwininfo, not `xdotool getwindowgeometry`, which counts the frame twice in a
        # reparenting window manager.
        out = self.run(["xwininfo", "-id", self.window])
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        rect = [int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                         "Width", "Height")]
        if frame:
            extents = self.run(["xprop", "-id", self.window, "_NET_FRAME_EXTENTS"], check=False)
            if "=" in extents:
                left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
                rect = [rect[0] - left, rect[1] - top, rect[2] + left + right,
                        rect[3] + top + bottom]
        return tuple(rect)

    def windows(self, name):
        """Visible windows whose whole title is `name` (a regular expression)."""
        return self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                        check=False).split()

    def popup_rects(self):
        """Visible top-level windows other than the main window, as (left, top, width,
        height): open menus and drop-down lists."""
        ids = self.run(["xdotool", "search", "--onlyvisible", "--maxdepth", "1", "--name", ""],
                       check=False).split()
        rects = []
        for window in ids:
            if window == self.window:
                continue
            out = self.run(["xwininfo", "-id", window], check=False)
            values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
            rect = tuple(int(values.get(k, 0)) for k in (
                "Absolute upper-left X", "Absolute upper-left Y", "Width", "Height"))
            if 1 < rect[2] < self.size[0] and 1 < rect[3] < self.size[1]:
                rects.append(rect)
        return rects

    def popups(self):
        """The sizes (width, height) of `popup_rects()`."""
        return [(width, height) for _, _, width, height in self.popup_rects()]

    def screenshot(self, path, crop=None):
        """Saves the screen as a PNG, optionally cropped to (left, top, width, height)."""
        args = ["import", "-window", "root"]
        if crop:
            left, top, width, height = crop
            args += ["-crop", f"{width}x{height}+{left}+{top}", "+repage"]
        self.run(args + [str(path)])

    def capture(self, rect):
        """The screen inside (left, top, width, height) as rows of (r, g, b) pixels."""
        left, top, width, height = rect
        data = subprocess.run(
            ["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
             "-depth", "8", "ppm:-"], env=self.env, capture_output=True, timeout=10,
            check=True).stdout
        # Binary PPM: "P6", width, height, maximum value, one blank, then the pixels.
        fields, at = [], 0
        while len(fields) < 4:
            while data[at:at + 1].isspace():
                at += 1
            end = at
            while not data[end:end + 1].isspace():
                end += 1
            fields.append(data[at:end])
            at = end
        at += 1
        width, height = int(fields[1]), int(fields[2])
        pixels = data[at:at + width * height * 3]
        return [[tuple(pixels[(y * width + x) * 3:(y * width + x) * 3 + 3]) for x in range(width)]
                for y in range(height)]

    # -- menus -----------------------------------------------------------------------------

    def wait_new_popup(self, before, timeout=5):
        """The rectangle of a menu that opened since `before` (a list of `popup_rects()`)."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            new = [rect for rect in self.popup_rects() if rect not in before]
            if new:
                time.sleep(0.2)  # drawn once it is mapped; give it the moment to paint
                return max(new, key=lambda rect: rect[3])
            time.sleep(0.05)
        raise HostError(f"no menu opened (popups: {self.popup_rects()})")

    def open_menu(self, access_key, attempts=3):
        """Opens a menu of the menu bar from the keyboard (Alt, then its access key); returns
        its rectangle. On a busy machine the keys can reach the window before the toolkit has
        taken the focus the window manager just gave it, and are lost: the opening is then
        tried again (never the item, and never with Escape, which may be the stop key)."""
        for attempt in range(attempts):
            before = self.popup_rects()
            self.key("alt")
            self.key(access_key)
            try:
                return self.wait_new_popup(before, timeout=3)
            except HostError:
                if attempt == attempts - 1:
                    raise

    def menu_command(self, access_key, item_key):
        """Picks an item of a menu-bar menu by its access keys. The open menu holds the
        keyboard, so the item's key goes straight to it, without activating the window."""
        self.open_menu(access_key)
        self.run(["xdotool", "key", item_key])

    def menu_items(self, rect):
        """The items of the open menu at `rect` as (top, bottom, checked), in screen pixels.

        An item is a band of rows holding ink, measured against each row's own background so
        that the highlighted item (light on blue) reads like the others; separators are single
        lines and drop out. A check mark is ink well left of where the item texts begin: what
        a Win32 menu draws; a menu that draws a box before every checkable item reads as all
        unchecked here.
        """
        pixels = self.capture(rect)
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

    # -- the form, read from outside -------------------------------------------------------

    def accessible_windows(self):
        """Every showing window on the session's accessibility bus (atspi.windows)."""
        if not self._bus_address:
            raise HostError("the session was started without accessibility")
        from atspi import windows
        return windows(self.env)

    def read_form(self):
        """The main window as another program sees it: `parse_form`'s dictionary."""
        raise NotImplementedError

    def settings_marks(self):
        """The check marks of the Settings menu's items, top to bottom, as booleans."""
        raise NotImplementedError

    # -- other programs --------------------------------------------------------------------

    def start_process(self, args, *, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                      text=False, env=None):
        """Starts another program on the session's display, ended with the session (or by
        `end_process`)."""
        proc = subprocess.Popen(args, env=env or self.env, stdin=stdin, stdout=stdout,
                                stderr=subprocess.DEVNULL, text=text,
                                encoding="utf-8" if text else None, start_new_session=True)
        self._helpers.append(proc)
        return proc

    def end_process(self, proc):
        _kill_group(proc)
        for stream in (proc.stdin, proc.stdout):
            if stream:
                stream.close()
        if proc in self._helpers:
            self._helpers.remove(proc)

    def start_again(self):
        """Starts another copy of the program beside the running one, as a user would, and
        returns its Popen at once; ended with the session if it is still there."""
        proc = self._launch()
        self._helpers.append(proc)
        return proc

    def kill_program(self):
        """Ends the program with SIGKILL, as a crash would: nothing of its own runs."""
        _kill_group(self._process)
        return self._process.returncode

    def active_window(self):
        """The window the window manager calls active (_NET_ACTIVE_WINDOW), or None."""
        out = self.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
        match = re.search(r"window id # (0x[0-9a-f]+)", out)
        return int(match.group(1), 16) if match else None

    def focus_other(self):
        """Makes another X program the active window: an `xmessage`, started the first time."""
        if self._other is None:
            self.start_process(["xmessage", "-geometry", "+0+0", "another program"])
            ids = wait_for(lambda: self.windows("xmessage"), timeout=10)
            if not ids:
                raise HostError("xmessage did not show its window")
            self._other = ids[0]
        self.run(["xdotool", "windowactivate" if self.window_manager else "windowfocus",
                  "--sync", self._other])

    def other_is_active(self):
        """Whether the other program's window still has the focus."""
        focused = self.run(["xdotool", "getwindowfocus"], check=False).strip()
        return self._other is not None and focused == self._other

    def press_hotkey(self, keys):
        """Presses one of the program's system-wide keys where the platform takes it."""
        raise NotImplementedError

    def hold_key(self, keys):
        """Another program takes `keys` (xdotool's spelling) system-wide: a `KeyHolder`."""
        raise NotImplementedError

    def num_lock(self, on):
        """Turns Num Lock on or off on the X server; returns the state the server reports."""
        if self._num_lock() != on:
            self.run(["xdotool", "key", "Num_Lock"])
        return wait_for(lambda: self._num_lock() == on, timeout=3) and on

    def _num_lock(self):
        match = re.search(r"Num Lock:\s+(on|off)", self.run(["xset", "q"]))
        if not match:
            raise HostError("xset q says nothing of Num Lock")
        return match.group(1) == "on"

    # -- the tray --------------------------------------------------------------------------

    def provide_tray(self):
        """Makes a notification area available, where the platform needs one started."""

    def tray_icon(self, timeout=10):
        """The middle of the program's tray icon on the screen, once it shows one; else None."""
        raise NotImplementedError

    def window_state(self):
        """The main window as the window manager keeps it: (WM_STATE's state, the names in
        _NET_WM_STATE, whether _NET_CLIENT_LIST holds it)."""
        out = self.run(["xprop", "-id", self.window, "WM_STATE", "_NET_WM_STATE"], check=False)
        state = re.search(r"window state:\s*(\w+)", out)
        net = re.search(r"_NET_WM_STATE\(ATOM\) = (.*)", out)
        clients = self.run(["xprop", "-root", "_NET_CLIENT_LIST"], check=False)
        listed = int(self.window) in [int(v, 16) for v in re.findall(r"0x[0-9a-f]+", clients)]
        return (state.group(1) if state else None,
                {name.strip() for name in net.group(1).split(",")} if net else set(), listed)

    # -- teardown --------------------------------------------------------------------------

    def _end_processes(self):
        """Ends the program and every helper started beside it."""
        for proc in [self._process, *self._helpers]:
            _kill_group(proc)
        for proc in self._helpers:
            for stream in (proc.stdin, proc.stdout):
                if stream:
                    stream.close()
        self._helpers = []
        self._other = None

    def _after_processes(self):
        pass

    def close(self):
        self._end_processes()
        self._after_processes()
        for proc in (self._wm, self._xvfb):
            if proc and proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait(5)
        self._process = self._wm = self._xvfb = None
        self.display = None
        if self.session_dir:
            shutil.rmtree(self.session_dir, ignore_errors=True)
            self.session_dir = None
        if self._old_sigterm is not None:
            signal.signal(signal.SIGTERM, self._old_sigterm)
            self._old_sigterm = None

    # -- helpers ---------------------------------------------------------------------------

    def run(self, args, check=True, timeout=10):
        """Runs an X client (xdotool, xprop, import …) on our display; returns its output."""
        done = subprocess.run(args, env=self.env, capture_output=True, text=True, timeout=timeout)
        if check and done.returncode != 0:
            raise HostError(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
        return done.stdout

    @staticmethod
    def _wait(condition, timeout, message):
        deadline = time.monotonic() + timeout
        while not condition():
            if time.monotonic() > deadline:
                raise HostError(message)
            time.sleep(0.1)


_XLIBS = []


def _xlibs():
    """libX11 and libXtst (xdotool's own), loaded once."""
    if not _XLIBS:
        import ctypes
        x11 = ctypes.CDLL("libX11.so.6")
        xtst = ctypes.CDLL("libXtst.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        xtst.XTestFakeMotionEvent.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int,
                                              ctypes.c_int, ctypes.c_ulong]
        xtst.XTestFakeButtonEvent.argtypes = [ctypes.c_void_p, ctypes.c_uint, ctypes.c_int,
                                              ctypes.c_ulong]
        _XLIBS.extend((x11, xtst))
    return _XLIBS


def _kill_group(proc):
    if proc is not None and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass  # gone already, or stuck in the kernel


class NativeHost(X11Session):
    """The native Linux program. Its settings file lives under the session's own
    $XDG_CONFIG_HOME, so that it starts out absent, or as a test wrote it.

    With `accessibility`, the session has a private D-Bus session bus and accessibility bus
    and the program shows itself on it: `read_form` and `settings_marks` read the window as
    a screen reader does (atspi_probe.py, run by Debian's Python, which has pyatspi)."""

    kind = "native"
    # The system's own Python: where Debian's python3-pyatspi is, whichever Python runs us.
    ATSPI_PYTHON = "/usr/bin/python3"
    # A settings file the program makes anew has Unix line ends; one it finds keeps its own.
    ini_newline = b"\n"

    def __init__(self, program, *, accessibility=False, **options):
        super().__init__(program, **options)
        self.accessibility = accessibility
        self._bus_address = None
        self._buses = []
        self._tray = None

    @property
    def env(self):
        env = dict(os.environ, DISPLAY=self.display or "",
                   XDG_CONFIG_HOME=str(self.session_dir / "config"),
                   XDG_RUNTIME_DIR=str(self.session_dir / "runtime"),
                   HOME=str(self.session_dir))
        # The program picks the X11 platform itself; nothing of the caller's desktop session
        # (a Wayland display, a scale factor) may leak into a test.
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"):
            env.pop(name, None)
        env.update(self.extra_env)
        if self._bus_address:
            env.update(DBUS_SESSION_BUS_ADDRESS=self._bus_address,
                       QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        return env

    @property
    def ini_path(self):
        return self.session_dir / "config" / "pendrel" / "Pendrel.ini"

    # -- the accessibility bus -------------------------------------------------------------

    def _before_display(self):
        # The user's runtime folder, where the program keeps its one-copy lock and socket.
        (self.session_dir / "runtime").mkdir(mode=0o700)

    def _after_display(self):
        if self.accessibility:
            self._start_accessibility()

    def _start_accessibility(self):
        if not Path(self.ATSPI_PYTHON).is_file() or subprocess.run(
                [self.ATSPI_PYTHON, "-c", "import pyatspi"], capture_output=True,
                timeout=30).returncode != 0:
            raise HostError(f"{self.ATSPI_PYTHON} cannot import pyatspi (python3-pyatspi)")
        bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                               start_new_session=True)
        self._buses.append(bus)
        ready, _, _ = select.select([bus.stdout], [], [], 10)
        address = bus.stdout.readline().decode().strip() if ready else ""
        bus.stdout.close()
        if not address:
            raise HostError("dbus-daemon did not report its address")
        self._bus_address = address
        # The accessibility bus at once, rather than when the program first asks for it.
        self._buses.append(subprocess.Popen(
            ["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=self.env,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True))
        self._wait(lambda: "true" in self.run(
            ["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
             "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
             "string:org.a11y.Bus"], check=False), 10, "the accessibility bus did not start")

    def _ask_atspi(self, command):
        if not self._bus_address:
            raise HostError("the session was started without accessibility")
        done = subprocess.run([self.ATSPI_PYTHON, str(HERE / "atspi_probe.py"), command],
                              env=self.env, capture_output=True, text=True, timeout=30)
        if done.returncode not in (0, 1):
            raise HostError(f"atspi_probe.py {command} failed: {done.stderr.strip()}")
        return done.stdout

    def read_form(self):
        # A hidden window leaves the accessibility tree: it reads as not visible, no lists.
        return parse_form(self._ask_atspi("form"))

    def settings_marks(self):
        return [line.split("\t")[1] == "1" for line in self._ask_atspi("marks").splitlines()
                if line.startswith("mark\t")]

    # -- keys ------------------------------------------------------------------------------

    def press_hotkey(self, keys):
        """The keys are grabbed on the root window: pressed while another program is active."""
        self.focus_other()
        self.run(["xdotool", "key", "--delay", "40", keys])

    def hold_key(self, keys):
        return KeyHolder(self.start_process([sys.executable, str(HERE / "hold_key.py"), keys],
                                            stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                            text=True))

    # -- the tray and the end of the session -----------------------------------------------

    def provide_tray(self):
        """An XEmbed tray host (Debian's trayer) at the bottom right of the screen."""
        if self._tray is None:
            self._tray = self.start_process(
                ["trayer", "--edge", "bottom", "--align", "right", "--widthtype", "request",
                 "--height", "24", "--SetDockType", "true", "--SetPartialStrut", "true"])
            self._wait(lambda: self.windows("panel"), 10, "trayer did not show its panel")

    def remove_tray(self):
        """Ends the tray host, if any: the desktop then has no notification area."""
        if self._tray is not None:
            self.end_process(self._tray)
            self._tray = None
            self._wait(lambda: not self.windows("panel"), 10, "trayer's panel stayed")

    def tray_icon(self, timeout=10):
        """The middle of the program's own window (its X class is the program's name)
        embedded in trayer's panel."""
        owner = f'"{self.program.name}" '

        def find():
            for panel in self.windows("panel"):
                for line in self.run(["xwininfo", "-tree", "-id", panel], check=False).splitlines():
                    match = re.search(r"(0x[0-9a-f]+) .*: \((.*)\)\s+(\d+)x(\d+)\+-?\d+\+-?\d+"
                                      r"\s+\+(-?\d+)\+(-?\d+)", line)
                    if match and match.group(2).startswith(owner):
                        info = _xwininfo(self.run(["xwininfo", "-id", match.group(1)],
                                                  check=False))
                        if info.get("Map State", "").strip() == "IsViewable":
                            width, height, left, top = (int(match.group(i)) for i in range(3, 7))
                            return left + width // 2, top + height // 2
            return None

        return wait_for(find, timeout)

    def end_with_signal(self, signum, timeout=10):
        """Sends `signum` to the program, as a session ending does; returns its exit code."""
        self._process.send_signal(signum)
        try:
            return self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HostError(f"{self.program.name} still runs {timeout} s after signal "
                            f"{signum}") from None

    # -- running ---------------------------------------------------------------------------

    def _launch(self, args=(), output=False):
        if not self.window_manager:
            # Qt trusts a work area on the root window even with no window manager to keep it
            # up to date; without one, the whole screen is the work area.
            self.run(["xprop", "-root", "-remove", "_NET_WORKAREA"], check=False)
        pipe = subprocess.PIPE if output else subprocess.DEVNULL
        return subprocess.Popen([str(self.program), *args], cwd=self.session_dir, env=self.env,
                                stdout=pipe, stderr=subprocess.PIPE, encoding="utf-8" if output else None,
                                start_new_session=True)

    def _end_processes(self):
        if self._process is not None and self._process.stderr:
            self._process.stderr.close()
        super()._end_processes()
        self._tray = None

    def _after_processes(self):
        # The buses last: the program and the probes talk to them until the end.
        for bus in reversed(self._buses):
            if bus.poll() is None:
                try:
                    os.killpg(bus.pid, signal.SIGTERM)
                    bus.wait(5)
                except (ProcessLookupError, subprocess.TimeoutExpired):
                    _kill_group(bus)
        self._buses = []
        self._bus_address = None


class WineHost(X11Session):
    """pendrel.exe under Wine. The program runs as a copy in the session's own folder, so
    the settings file it keeps beside itself (`ini_path`) starts out absent, or as a test
    wrote it, and no run sees the settings another one left behind."""

    kind = "wine"
    # The profile functions write Windows line ends.
    ini_newline = b"\r\n"

    def __init__(self, exe, *, size=(1024, 768), window_manager=False, display=None,
                 prefix=None, probe=None):
        super().__init__(exe, size=size, window_manager=window_manager, display=display)
        self.exe = self.program
        self.prefix = Path(prefix or DEFAULT_PREFIX).resolve()
        self.probe = Path(probe).resolve() if probe else None
        self.program_dir = None
        self._session_lock = None

    @property
    def env(self):
        return dict(os.environ, DISPLAY=self.display or "", WINEPREFIX=str(self.prefix),
                    WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")

    def _before_display(self):
        # One wineserver per prefix: two sessions sharing it would see each other's desktop
        # and kill each other's programs, so sessions on one prefix take turns.
        self.prefix.parent.mkdir(parents=True, exist_ok=True)
        self._session_lock = open(f"{self.prefix}.session.lock", "w")
        deadline = time.monotonic() + 120
        while True:
            try:
                fcntl.flock(self._session_lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
                break
            except BlockingIOError:
                if time.monotonic() > deadline:
                    raise HostError(f"another session holds {self.prefix} for too long")
                time.sleep(0.2)
        self.program_dir = self.session_dir / "program"
        self.program_dir.mkdir()

    @property
    def ini_path(self):
        """The settings file beside the session's copy of the program."""
        return self.program_dir / "Pendrel.ini" if self.program_dir else None

    def _prepare_prefix(self):
        subprocess.run([str(REPO / "scripts" / "wine-prefix.sh")], env=self.env, check=True,
                       timeout=300, stdout=subprocess.DEVNULL)

    def _launch(self, args=(), output=False):
        self._prepare_prefix()
        exe = self.program_dir / self.exe.name
        if not exe.exists():
            shutil.copy2(self.exe, exe)
        pipe = subprocess.PIPE if output else subprocess.DEVNULL
        return subprocess.Popen(["wine", str(exe), *args], cwd=self.program_dir, env=self.env,
                                stdout=pipe, stderr=pipe, encoding="utf-8" if output else None,
                                start_new_session=True)

    def key(self, *keys):
        """Types keys into the program's window (Wine sees only keys its window has focus for)."""
        super().key(*keys)

    def start_helper(self, exe, *args):
        """Starts another Windows program in the same Wine session (same wineserver, same
        display), with its standard output readable as text lines; ended with the session."""
        self._prepare_prefix()
        return self.start_process(["wine", str(exe), *args], stdout=subprocess.PIPE, text=True)

    # -- the form, read by the probe -------------------------------------------------------

    def _ask_probe(self, *args):
        if not self.probe:
            raise HostError("the session was started without the probe")
        helper = self.start_helper(self.probe, *args)
        try:
            out, _ = helper.communicate(timeout=30)
        finally:
            self.end_process(helper)
        return out

    def read_form(self):
        # The probe finds the window hidden or not, and reads its lists either way.
        return parse_form(self._ask_probe("form"))

    def settings_marks(self):
        """Read from the screen: Wine keeps menus inside their own process, so no other
        program can ask for them. Opens 設定 from the keyboard and closes it again."""
        # No tooltip of a list may lie over the menu.
        self.move_pointer(self.size[0] - 2, self.size[1] - 2)
        before = self.popup_rects()
        self.key("alt")
        self.key("s")
        rect = self.wait_new_popup(before)
        items = self.menu_items(rect)
        # Not with Escape: while Escape is the stop key it never reaches the menu.
        self.key("alt")
        self._wait(lambda: not any(h > 200 for _, _, _, h in self.popup_rects()), 3,
                   "the Settings menu did not close")
        return [checked for _, _, checked in items]

    # -- keys ------------------------------------------------------------------------------

    # The probe's RegisterHotKey takes Win32 modifiers and virtual keys.
    _WIN32_MODIFIERS = {"alt": 1, "ctrl": 2, "control": 2, "shift": 4, "super": 8}
    _WIN32_KEYS = {"Escape": 0x1B, **{f"F{n}": 0x6F + n for n in range(1, 13)}}

    def press_hotkey(self, keys):
        """Wine has no system-wide grab: its hotkeys arrive only while a Wine window has the
        keyboard focus, so the keys go to the program's own window."""
        self.key(keys)

    def hold_key(self, keys):
        *names, key = keys.split("+")
        modifiers = sum(self._WIN32_MODIFIERS[name.lower()] for name in names)
        return KeyHolder(self.start_helper(self.probe, "hold", str(modifiers),
                                           str(self._WIN32_KEYS[key])))

    # -- the tray --------------------------------------------------------------------------

    def tray_icon(self, timeout=10):
        """With no tray host Wine shows the icons in a window of its own, "Wine System Tray":
        the middle of what is drawn in it."""
        def find():
            trays = self.windows("Wine System Tray")
            if not trays:
                return None
            rect = _rect_of(_xwininfo(self.run(["xwininfo", "-id", trays[0]])))
            pixels = self.capture(rect)
            background = Counter(p for row in pixels for p in row).most_common(1)[0][0]
            drawn = [(x, y) for y, row in enumerate(pixels) for x, p in enumerate(row)
                     if _differs(p, background, 60)]
            if not drawn:
                return None
            xs, ys = [x for x, _ in drawn], [y for _, y in drawn]
            return rect[0] + (min(xs) + max(xs)) // 2, rect[1] + (min(ys) + max(ys)) // 2

        return wait_for(find, timeout)

    # -- teardown --------------------------------------------------------------------------

    def _end_processes(self):
        super()._end_processes()  # stuck ones go with wineserver -k below
        if self.display:
            # Wine's helpers (explorer, services) outlive the program; they belong to our
            # display, which is about to go.
            for flag in ("-k", "-w"):
                try:
                    subprocess.run(["wineserver", flag], env=self.env, timeout=15,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
                except subprocess.TimeoutExpired:
                    pass

    def _after_processes(self):
        if self._session_lock:
            self._session_lock.close()
            self._session_lock = None
