"""Runs one of the two programs on a private X display and drives it from outside.

The same scenarios hold both front ends to the same observable behaviour: `WineHost` runs
pendrel.exe under Wine, `NativeHost` the native Linux program; `host_for(program)` picks the
host by the program's name. Shared by the end-to-end tests, the demo and the benchmark.
Whatever a host starts it also ends, each step under a time limit, so that a failed run leaves
no Xvfb, program, Wine server or window manager behind and never hangs.
"""
import fcntl
import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

REPO = Path(__file__).resolve().parents[2]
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


class HostError(RuntimeError):
    pass


def _exit_on_signal(signum, _frame):
    raise SystemExit(128 + signum)


def host_for(program, **options):
    """The host that runs `program`: Wine for a Windows exe, the display alone otherwise."""
    if Path(program).suffix.lower() == ".exe":
        return WineHost(program, **options)
    return NativeHost(program, **options)


class X11Session:
    """A private Xvfb (optionally with openbox) with one program in it, seen from outside.

    Use as a context manager: `with host_for(program) as host: host.start_program() ...`.
    Subclasses start and end the program itself; everything else (the pointer, keys, windows,
    pixels) goes through the X server, the way a user and a screen reader see the program.
    """

    kind = "x11"

    def __init__(self, program, *, size=(1024, 768), window_manager=False, display=None):
        self.program = Path(program).resolve()
        self.size = size
        self.window_manager = window_manager
        # Given a display, the session runs on it and leaves it running; else it has its own.
        self.shared_display = display
        self.display = display
        self.window = None
        self.session_dir = None  # a folder of the session's own, gone with it
        # Added to the native program's environment (an accessibility bus, a PATH).
        self.extra_env = {}
        self._xvfb = self._wm = self._process = None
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
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()

    def _before_display(self):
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
        width, height = self.size
        self._xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", f"{width}x{height}x24",
             "-nolisten", "tcp", "-noreset"],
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

    def _launch(self):
        """Starts the program; returns its Popen."""
        raise NotImplementedError

    def start_program(self, ini=None, timeout=60):
        """Starts the program and waits until its main window is on the screen.

        `ini` (bytes, or text written as it stands) becomes the settings file before the start;
        without it the file is left as the session has it (missing in a new session).
        """
        if not self.program.is_file():
            raise HostError(f"no program at {self.program}")
        if ini is not None:
            self.ini_path.parent.mkdir(parents=True, exist_ok=True)
            self.ini_path.write_bytes(ini if isinstance(ini, bytes) else ini.encode("ascii"))
        self._process = self._launch()

        def found():
            if self._process.poll() is not None:
                raise HostError(f"{self.program.name} exited early with code "
                                f"{self._process.returncode}")
            ids = self.run(["xdotool", "search", "--onlyvisible", "--name", f"^{TITLE}$"],
                           check=False).split()
            self.window = ids[0] if ids else None
            return self.window

        self._wait(found, timeout, "the main window did not appear")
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

    # -- teardown --------------------------------------------------------------------------

    def _end_processes(self):
        """Ends the program and whatever the subclass started beside it."""
        _kill_group(self._process)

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


def _kill_group(proc):
    if proc is not None and proc.poll() is None:
        try:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait(10)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            pass  # gone already, or stuck in the kernel


class NativeHost(X11Session):
    """The native Linux program. Its settings file lives under the session's own
    $XDG_CONFIG_HOME, so that it starts out absent, or as a test wrote it."""

    kind = "native"

    @property
    def env(self):
        env = dict(os.environ, DISPLAY=self.display or "",
                   XDG_CONFIG_HOME=str(self.session_dir / "config"),
                   HOME=str(self.session_dir))
        # The program picks the X11 platform itself; nothing of the caller's desktop session
        # (a Wayland display, a scale factor) may leak into a test.
        for name in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "QT_SCALE_FACTOR",
                     "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR"):
            env.pop(name, None)
        env.update(self.extra_env)
        return env

    @property
    def ini_path(self):
        return self.session_dir / "config" / "pendrel" / "Pendrel.ini"

    def _launch(self):
        if not self.window_manager:
            # Qt trusts a work area on the root window even with no window manager to keep it
            # up to date; without one, the whole screen is the work area.
            self.run(["xprop", "-root", "-remove", "_NET_WORKAREA"], check=False)
        return subprocess.Popen([str(self.program)], cwd=self.session_dir, env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                start_new_session=True)

    def _end_processes(self):
        if self._process is not None and self._process.stderr:
            self._process.stderr.close()
        super()._end_processes()


class WineHost(X11Session):
    """pendrel.exe under Wine. The program runs as a copy in the session's own folder, so
    the settings file it keeps beside itself (`ini_path`) starts out absent, or as a test
    wrote it, and no run sees the settings another one left behind."""

    kind = "wine"

    def __init__(self, exe, *, size=(1024, 768), window_manager=False, display=None,
                 prefix=None):
        super().__init__(exe, size=size, window_manager=window_manager, display=display)
        self.exe = self.program
        self.prefix = Path(prefix or DEFAULT_PREFIX).resolve()
        self.program_dir = None
        self._helpers = []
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

    def _launch(self):
        self._prepare_prefix()
        exe = self.program_dir / self.exe.name
        if not exe.exists():
            shutil.copy2(self.exe, exe)
        return subprocess.Popen(["wine", str(exe)], cwd=self.program_dir, env=self.env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)

    def key(self, *keys):
        """Types keys into the program's window (Wine sees only keys its window has focus for)."""
        super().key(*keys)

    def start_helper(self, exe, *args):
        """Starts another Windows program in the same Wine session (same wineserver, same
        display), with its standard output readable as text lines; ended with the session."""
        self._prepare_prefix()
        helper = subprocess.Popen(["wine", str(exe), *args], env=self.env, text=True,
                                  encoding="utf-8", stdout=subprocess.PIPE,
                                  stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL,
                                  start_new_session=True)
        self._helpers.append(helper)
        return helper

    def _end_processes(self):
        for proc in [self._process, *self._helpers]:
            _kill_group(proc)  # stuck ones go with wineserver -k below
        for proc in self._helpers:
            if proc.stdout:
                proc.stdout.close()
        self._helpers = []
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
