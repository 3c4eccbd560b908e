"""Headless Wayland compositors for the end-to-end tests, and what their own clients see.

`SwaySession`, `KWinSession` and `MutterSession` each start a compositor with one 1024x768
output and Xwayland, as an unprivileged user (sway refuses root; when the tests run as root, a
dedicated system user, created when missing), with a runtime folder of its own. A program runs
inside with `start_program` (its Popen, ended with the session) or `run` (to its end, output
captured), as that user and with `env`: the session's WAYLAND_DISPLAY, XDG_RUNTIME_DIR,
DISPLAY of its Xwayland, XAUTHORITY when Xwayland has one and, for KWin and mutter, their
session bus (mutter's with PipeWire on it, unless told otherwise).

tests/e2e/wayland/wayland_probe shows what the compositor itself saw and does what a user's
devices would: `start_recorder` maps a surface over the output and reads the pointer, focus,
key and idle events it receives (`ProbeLines`); `start_mover` moves the compositor's pointer
absolutely through the compositor's own virtual pointer protocol (`Mover.move_to`).

KWin shows its fake input only to a binary that a desktop entry names (`allow_fake_input`,
before the start), so the probe and the program under test are registered there.

Whatever a session starts it also ends, each step under a time limit: a failed run leaves no
compositor, Xwayland, bus or client behind and never hangs. Starts wait on sockets and on what
the compositor says, never on fixed sleeps.
"""
import atexit
import json
import os
import pwd
import queue
import re
import shutil
import signal
import stat
import subprocess
import tempfile
import threading
import time
from collections import namedtuple
from pathlib import Path

from hosts import HostError, _exit_on_signal, wait_for

# The user the compositors run as when the tests run as root.
SESSION_USER = os.environ.get("PENDREL_E2E_USER", "pendrel-e2e")
X11_SOCKETS = Path("/tmp/.X11-unix")
# Every process a session starts carries this in its environment, so that what escaped its
# process group (sway's `exec` children, services a bus started) is found and ended with it.
MARKER = "PENDREL_WAYLAND_SESSION"
# The test process that owns the session: a session whose owner is gone (killed outright, as a
# test runner's timeout may do) is ended by the next one that starts.
OWNER = "PENDREL_WAYLAND_OWNER"


def session_user():
    """The user the compositors run as: the caller when unprivileged, else SESSION_USER, made
    a system user when missing. Returns its pwd entry."""
    if os.geteuid() != 0:
        return pwd.getpwuid(os.geteuid())
    try:
        return pwd.getpwnam(SESSION_USER)
    except KeyError:
        pass
    done = subprocess.run(["useradd", "--system", "--user-group", "--no-create-home",
                           "--home-dir", "/nonexistent", "--shell", "/usr/sbin/nologin",
                           "--comment", "Pendrel end-to-end tests", SESSION_USER],
                          capture_output=True, text=True, timeout=30)
    # Another test may have made it at the same moment: exit code 9 says it exists now.
    if done.returncode not in (0, 9):
        raise HostError(f"useradd {SESSION_USER} failed ({done.returncode}): "
                        f"{done.stderr.strip()}")
    return pwd.getpwnam(SESSION_USER)


_copies = None


def runnable(program):
    """`program` (a path) where the sessions' user can run it; else a copy of it that user
    can run, made once per test process (a checkout in root's home is closed to others).
    A copy keeps the name, which KWin's desktop entries and the program's own name rely on."""
    global _copies
    program = Path(program).resolve()
    user = session_user()
    if user.pw_uid == os.geteuid():
        return program
    as_user = dict(user=user.pw_uid, group=user.pw_gid, extra_groups=[])
    if subprocess.run(["test", "-x", str(program)], timeout=10, **as_user).returncode == 0:
        return program
    if _copies is None:
        _copies = Path(tempfile.mkdtemp(prefix="pendrel-e2e-programs."))
        _copies.chmod(0o755)
        atexit.register(shutil.rmtree, _copies, True)
    folder = _copies / str(len(list(_copies.iterdir())))
    folder.mkdir(mode=0o755)
    copy = folder / program.name
    shutil.copy2(program, copy)
    copy.chmod(0o755)
    return copy


# -- processes -----------------------------------------------------------------------------

def _proc_stat(pid):
    """(parent pid, user id) of a process, or None when it is gone."""
    try:
        text = Path(f"/proc/{pid}/stat").read_text()
        uid = Path(f"/proc/{pid}").stat().st_uid
    except OSError:
        return None
    # The command name is in parentheses and may hold spaces: the fields follow the last ")".
    return int(text.rsplit(")", 1)[1].split()[1]), uid


def _descendants(root):
    """Every process under `root` (not itself), parents before children."""
    children = {}
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit() and (info := _proc_stat(entry.name)):
            children.setdefault(info[0], []).append(int(entry.name))
    found, todo = [], [root]
    while todo:
        for child in children.get(todo.pop(), []):
            found.append(child)
            todo.append(child)
    return found


def _marked(marker_value, uid):
    """Processes of `uid` whose environment says they belong to the session."""
    needle = f"{MARKER}={marker_value}\0".encode()
    found = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if entry.stat().st_uid != uid:
                continue
            if needle in (entry / "environ").read_bytes():
                found.append(int(entry.name))
        except OSError:
            pass  # gone, or not ours to read
    return found


def _end_orphaned_sessions(uid):
    """Kills what sessions of earlier test processes left running: processes of `uid` whose
    owner process no longer runs. Removes those sessions' folders."""
    orphans, folders = [], set()
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            if entry.stat().st_uid != uid:
                continue
            env = _environ(entry.name)
        except OSError:
            continue
        owner = env.get(OWNER, "")
        if MARKER in env and owner.isdigit() and _gone(int(owner)):
            orphans.append(int(entry.name))
            folders.add(env[MARKER])
    for pid in orphans:
        try:
            os.kill(pid, signal.SIGKILL)
        except ProcessLookupError:
            pass
    for folder in folders:
        if Path(folder).name.startswith("pendrel-"):
            shutil.rmtree(folder, ignore_errors=True)


def _is_socket(path):
    return path.exists() and stat.S_ISSOCK(path.stat().st_mode)


def _gone(pid):
    """Whether a process has ended (a zombie has)."""
    try:
        return Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()[0] == "Z"
    except OSError:
        return True


def _cmdline(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().decode(errors="replace").split("\0")[:-1]
    except OSError:
        return []


def _environ(pid):
    try:
        raw = Path(f"/proc/{pid}/environ").read_bytes()
    except OSError:
        return {}
    return dict(item.split("=", 1) for item in raw.decode(errors="replace").split("\0")
                if "=" in item)


def _end(proc, grace=5):
    """Ends a process started in a session of its own and its group: SIGTERM, then SIGKILL."""
    if proc is None:
        return
    for signum, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 10)):
        if proc.poll() is not None:
            break
        try:
            os.killpg(proc.pid, signum)
        except ProcessLookupError:
            pass
        try:
            proc.wait(wait)
        except subprocess.TimeoutExpired:
            continue
    for stream in (proc.stdin, proc.stdout, proc.stderr):
        if stream:
            try:
                stream.close()
            except OSError:
                pass


# -- the probe's output --------------------------------------------------------------------

Event = namedtuple("Event", "ms name values")


def parse_event(line):
    """One line of wayland_probe: "<ms> <event> [values]" as Event(ms, name, values), the values
    as numbers where they are numbers."""
    fields = line.split()
    if len(fields) < 2:
        raise HostError(f"not a wayland_probe line: {line!r}")
    values = []
    for field in fields[2:]:
        try:
            values.append(float(field) if "." in field else int(field))
        except ValueError:
            values.append(field)
    return Event(float(fields[0]), fields[1], tuple(values))


class ProbeLines:
    """A wayland_probe process and the events it printed, read as they come (a thread)."""

    def __init__(self, proc, what):
        self.proc = proc
        self.what = what
        self.events = []
        self._new = threading.Condition()
        self._errors = []
        threading.Thread(target=self._read, args=(proc.stdout, self._take), daemon=True).start()
        threading.Thread(target=self._read, args=(proc.stderr, self._errors.append),
                         daemon=True).start()

    @staticmethod
    def _read(stream, take):
        try:
            for line in stream:
                take(line.rstrip("\n"))
        except (OSError, ValueError):
            pass  # closed at the end of the session

    def _take(self, line):
        with self._new:
            self.events.append(parse_event(line))
            self._new.notify_all()

    def wait(self, name, timeout=10, where=lambda event: True, after=None):
        """The first event called `name` for which where(event) holds (and, with `after`, whose
        time is later than that many ms); waits up to `timeout` seconds for it. Fails when it
        does not come or the probe ends first."""
        deadline = time.monotonic() + timeout
        with self._new:
            while True:
                for event in self.events:
                    if event.name == name and (after is None or event.ms > after) \
                            and where(event):
                        return event
                left = deadline - time.monotonic()
                if left <= 0 or self.proc.poll() is not None:
                    break
                self._new.wait(min(left, 0.2))
        ended = "" if self.proc.poll() is None else f", it ended with {self.proc.returncode}"
        raise HostError(f"{self.what}: no {name!r} in {timeout} s{ended}; saw "
                        f"{[' '.join(map(str, (e.name, *e.values))) for e in self.events[-12:]]}"
                        f"; stderr {self._errors[-5:]}")

    def named(self, name, after=None):
        """The events called `name` so far (later than `after` ms when given)."""
        with self._new:
            return [e for e in self.events if e.name == name and (after is None or e.ms > after)]

    def last(self, name):
        events = self.named(name)
        return events[-1] if events else None

    def wait_pointer(self, timeout=10):
        """Waits until the recorder holds a pointer of the seat (its last "capabilities" names
        one): from then on, motion reaches it."""
        def has_pointer():
            latest = self.last("capabilities")
            return latest is not None and "pointer" in latest.values

        if not wait_for(has_pointer, timeout):
            raise HostError(f"{self.what}: the seat shows it no pointer after {timeout} s "
                            f"(last: {self.last('capabilities')})")


class Mover(ProbeLines):
    """wayland_probe move, reading its points from standard input: one virtual device for the
    whole run, so that each motion is one event at the recorder."""

    def move_to(self, x, y, timeout=10):
        """Moves the compositor's pointer to layout point (x, y); returns the "moved" event,
        printed once the compositor has taken the motion."""
        before = self.last("moved")
        self.proc.stdin.write(f"{x} {y}\n")
        self.proc.stdin.flush()
        return self.wait("moved", timeout, where=lambda e: e.values == (x, y),
                         after=before.ms if before else None)


# -- sessions ------------------------------------------------------------------------------

class WaylandSession:
    """A headless compositor, started by `start()` or `with`, ended by `stop()`."""

    name = "wayland"
    # What a client needs to move the pointer there, as the compositor advertises it.
    pointer_protocol = None

    def __init__(self, *, size=(1024, 768), start_timeout=90):
        self.size = size
        self.start_timeout = start_timeout
        self.user = None
        self.session_dir = self.runtime_dir = None
        self.wayland_display = self.display = self.xauthority = self.bus_address = None
        self.started_in = None  # seconds from the compositor's start to a usable session
        self._compositor = None
        self._log = None
        self._processes = []
        self._old_sigterm = None

    # -- start and stop --------------------------------------------------------------------

    def __enter__(self):
        return self.start()

    def __exit__(self, *exc):
        self.stop()

    def start(self):
        if threading.current_thread() is threading.main_thread():
            # A test runner ends an overrunning test with SIGTERM: teardown must still run.
            self._old_sigterm = signal.signal(signal.SIGTERM, _exit_on_signal)
        try:
            self.user = session_user()
            _end_orphaned_sessions(self.user.pw_uid)
            self.session_dir = Path(tempfile.mkdtemp(prefix=f"pendrel-{self.name}-"))
            self.session_dir.chmod(0o755)  # the user reaches its folders and the config
            self.runtime_dir = self.session_dir / "runtime"
            self.runtime_dir.mkdir(mode=0o700)
            for folder in ("home", "config", "data", "cache"):
                (self.session_dir / folder).mkdir()
            for path in (self.runtime_dir, *(self.session_dir / f for f in
                                             ("home", "config", "data", "cache"))):
                os.chown(path, self.user.pw_uid, self.user.pw_gid)
            self._prepare()
            started = time.monotonic()
            self._log = open(self.session_dir / "compositor.log", "w")
            self._compositor = self._popen(self._command(), env=self._compositor_env(),
                                           stdout=self._log, stderr=subprocess.STDOUT,
                                           cwd=self._cwd())
            self._wait_ready(started + self.start_timeout)
            self.started_in = time.monotonic() - started
        except BaseException:
            self.stop()
            raise
        return self

    def stop(self):
        """Ends every client, the compositor and whatever escaped its process group, then
        removes the session's folders."""
        for proc in reversed(self._processes):
            _end(proc, grace=2)
        self._processes = []
        self._end_compositor()
        _end(self._compositor, grace=10)
        self._compositor = None
        if self.user and self.session_dir:
            for _ in range(3):
                left = _marked(self.session_dir, self.user.pw_uid)
                if not left:
                    break
                for pid in left:
                    try:
                        os.kill(pid, signal.SIGKILL)
                    except ProcessLookupError:
                        pass
                wait_for(lambda: not _marked(self.session_dir, self.user.pw_uid), 5)
        if self._log:
            self._log.close()
            self._log = None
        if self.session_dir:
            shutil.rmtree(self.session_dir, ignore_errors=True)
        if self._old_sigterm is not None:
            signal.signal(signal.SIGTERM, self._old_sigterm)
            self._old_sigterm = None

    def leftovers(self, session_dir=None):
        """Processes of the session still running (after `stop`, there should be none)."""
        return _marked(session_dir or self.session_dir, self.user.pw_uid) if self.user else []

    @property
    def compositor_pid(self):
        """The compositor's own process (not a launcher in front of it), once it runs."""
        return self._compositor.pid if self._compositor else None

    def processes(self):
        """{pid: program name} of every process of the session now: the compositor, its
        Xwayland, clients, and whatever they started."""
        if not self.user:
            return {}
        found = {}
        for pid in _marked(self.session_dir, self.user.pw_uid):
            args = _cmdline(pid)
            if args:
                found[pid] = Path(args[0]).name
        return found

    # -- what a client needs ---------------------------------------------------------------

    def _base_env(self):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "LANG": "C.UTF-8",
            "HOME": str(self.session_dir / "home"),
            "USER": self.user.pw_name,
            "LOGNAME": self.user.pw_name,
            "XDG_RUNTIME_DIR": str(self.runtime_dir),
            "XDG_CONFIG_HOME": str(self.session_dir / "config"),
            "XDG_DATA_HOME": str(self.session_dir / "data"),
            "XDG_DATA_DIRS": f"{self.session_dir / 'data'}:/usr/local/share:/usr/share",
            "XDG_CACHE_HOME": str(self.session_dir / "cache"),
            MARKER: str(self.session_dir),
            OWNER: str(os.getpid()),
        }
        return env

    @property
    def env(self):
        """The environment of a client of the session: its Wayland display, its Xwayland
        (DISPLAY, XAUTHORITY if any), its session bus if it has one. Nothing of the caller's
        desktop leaks in."""
        env = self._base_env()
        env.update(WAYLAND_DISPLAY=self.wayland_display or "", DISPLAY=self.display or "",
                   XDG_SESSION_TYPE="wayland")
        if self.xauthority:
            env["XAUTHORITY"] = self.xauthority
        if self.bus_address:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.bus_address
        return env

    def _popen(self, args, *, env=None, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
               stderr=subprocess.PIPE, cwd=None):
        """Starts a process as the session's user, in a process group of its own."""
        as_user = {}
        if os.geteuid() == 0:
            as_user = dict(user=self.user.pw_uid, group=self.user.pw_gid, extra_groups=[])
        return subprocess.Popen([str(a) for a in args], env=env or self.env, stdin=stdin,
                                stdout=stdout, stderr=stderr, encoding="utf-8",
                                cwd=cwd or self.session_dir / "home", start_new_session=True,
                                **as_user)

    def start_program(self, program, *args, env=None, stdin=subprocess.DEVNULL,
                      stdout=subprocess.PIPE, stderr=subprocess.PIPE):
        """Starts `program` with `args` inside the session, as its user, with its standard
        output and error as text pipes unless told otherwise (a pipe nobody reads stops a
        program that writes much: pass DEVNULL or a file then); returns the Popen, ended with
        the session (or by `end_process`). `env` adds to (or, with None values, takes from)
        `self.env`."""
        full = self.env
        for key, value in (env or {}).items():
            if value is None:
                full.pop(key, None)
            else:
                full[key] = str(value)
        proc = self._popen([program, *args], env=full, stdin=stdin, stdout=stdout,
                           stderr=stderr)
        self._processes.append(proc)
        return proc

    def end_process(self, proc):
        """Ends a process the session started (a Popen, or the probe's ProbeLines)."""
        proc = getattr(proc, "proc", proc)
        _end(proc, grace=2)
        if proc in self._processes:
            self._processes.remove(proc)

    def run(self, args, timeout=30, env=None, check=True):
        """Runs a program inside the session to its end; returns (exit code, standard output,
        standard error). With check, fails on a non-zero exit."""
        proc = self.start_program(*args, env=env)
        try:
            out, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise HostError(f"{' '.join(map(str, args))} still runs after {timeout} s") from None
        finally:
            self.end_process(proc)
        if check and proc.returncode != 0:
            raise HostError(f"{' '.join(map(str, args))} failed ({proc.returncode}): "
                            f"{err.strip()}")
        return proc.returncode, out, err

    # -- the probe -------------------------------------------------------------------------

    def globals(self, probe):
        """{interface: version} of what the compositor shows the probe."""
        _, out, _ = self.run([probe, "globals"])
        return {e.values[0]: e.values[1] for e in map(parse_event, out.splitlines())}

    def start_recorder(self, probe, idle_ms=None, type_key=None, timeout=30):
        """wayland_probe record over the whole output, once it is on screen ("ready")."""
        args = [probe, "record"]
        if idle_ms:
            args += ["--idle", idle_ms]
        if type_key is not None:
            args += ["--type-key", type_key]
        recorder = ProbeLines(self.start_program(*args), "the recorder")
        recorder.wait("ready", timeout)
        return recorder

    def start_mover(self, probe, timeout=30):
        """wayland_probe move from standard input, once its virtual device exists."""
        mover = Mover(self.start_program(probe, "move", stdin=subprocess.PIPE), "the mover")
        mover.wait("device", timeout)
        return mover

    # -- for the compositors ---------------------------------------------------------------

    def _prepare(self):
        pass

    def _end_compositor(self):
        """Asks the compositor itself to end first, where its launcher would not pass that on."""

    def _cwd(self):
        return self.session_dir / "home"

    def _command(self):
        raise NotImplementedError

    def _compositor_env(self):
        return self._base_env()

    def _wait_ready(self, deadline):
        raise NotImplementedError

    def _wait(self, condition, deadline, what):
        """Polls condition() until it is true, the deadline passes or the compositor ends."""
        while not (result := condition()):
            if self._compositor.poll() is not None:
                raise HostError(f"{self.name} ended with {self._compositor.returncode} "
                                f"before {what}:\n{self.log_tail()}")
            if time.monotonic() > deadline:
                raise HostError(f"{self.name}: no {what} after {self.start_timeout} s:\n"
                                f"{self.log_tail()}")
            time.sleep(0.05)
        return result

    def log_tail(self, lines=15):
        try:
            text = (self.session_dir / "compositor.log").read_text(errors="replace")
        except OSError:
            return ""
        return "\n".join(text.splitlines()[-lines:])

    def _wayland_socket(self):
        for path in sorted(self.runtime_dir.glob("wayland-*")):
            if path.suffix != ".lock" and stat.S_ISSOCK(path.stat().st_mode):
                return path.name
        return None

    def x_listeners(self, display=None):
        """The inodes of the listening sockets of X display ":N" (its file in /tmp/.X11-unix
        and the abstract one of the same name), whoever holds them."""
        match = re.fullmatch(r":(\d+)", display or self.display or "")
        if not match:
            return set()
        path = str(X11_SOCKETS / f"X{match.group(1)}")
        inodes = set()
        with open("/proc/net/unix") as table:
            next(table)
            for line in table:
                fields = line.split()
                # Flags 00010000: a listening socket.
                if len(fields) >= 8 and fields[3] == "00010000" and fields[7].lstrip("@") == path:
                    inodes.add(fields[6])
        return inodes

    def _x_socket_ours(self, display):
        """Whether display ":N" is served by this session: its socket file belongs to the
        session's user and the compositor or one of its children holds its listening socket.
        Other X servers on this machine belong to other work (some under the same user) and
        must never get our input."""
        match = re.fullmatch(r":(\d+)", display or "")
        if not match:
            return False
        try:
            info = (X11_SOCKETS / f"X{match.group(1)}").stat()
        except OSError:
            return False
        if not stat.S_ISSOCK(info.st_mode) or info.st_uid != self.user.pw_uid:
            return False
        held = {f"socket:[{inode}]" for inode in self.x_listeners(display)}
        for pid in [self._compositor.pid, *_descendants(self._compositor.pid)]:
            try:
                if any(os.readlink(fd) in held for fd in Path(f"/proc/{pid}/fd").iterdir()):
                    return True
            except OSError:
                continue  # gone, or a descriptor closed while we looked
        return False


class SwaySession(WaylandSession):
    """sway on its headless backend, one output HEADLESS-1 at 0,0, Xwayland on demand."""

    name = "sway"
    pointer_protocol = "zwlr_virtual_pointer_manager_v1"

    def __init__(self, **options):
        super().__init__(**options)
        self.ipc_socket = None

    @property
    def env(self):
        env = super().env
        if self.ipc_socket:
            env["SWAYSOCK"] = self.ipc_socket
        return env

    def _prepare(self):
        width, height = self.size
        (self.session_dir / "sway.config").write_text(
            "xwayland enable\n"
            "focus_follows_mouse no\n"
            f"output HEADLESS-1 resolution {width}x{height} position 0 0\n")

    def _command(self):
        return ["sway", "-c", self.session_dir / "sway.config", "-d"]

    def _compositor_env(self):
        return dict(self._base_env(), WLR_BACKENDS="headless", WLR_LIBINPUT_NO_DEVICES="1",
                    WLR_RENDERER="pixman", WLR_HEADLESS_OUTPUTS="1")

    def swaymsg(self, *args, timeout=10):
        """sway's answer to an IPC message (swaymsg's output)."""
        return self.run(["swaymsg", "-s", self.ipc_socket, *args], timeout=timeout)[1]

    def _wait_ready(self, deadline):
        self.wayland_display = self._wait(self._wayland_socket, deadline, "Wayland socket")
        self.ipc_socket = str(self._wait(
            lambda: next(iter(self.runtime_dir.glob("sway-ipc.*.sock")), None), deadline,
            "IPC socket"))

        def output():
            outputs = json.loads(self.swaymsg("-t", "get_outputs", "-r"))
            return any(o.get("current_mode", {}).get("width") == self.size[0]
                       and o["current_mode"].get("height") == self.size[1] for o in outputs)

        self._wait(output, deadline, f"output of {self.size[0]}x{self.size[1]}")
        # sway keeps its Xwayland's DISPLAY in its own environment: a command it runs
        # reports it.
        told = self.runtime_dir / "xwayland-display"
        self.swaymsg("exec", f'printenv DISPLAY > "{told}.part" && mv "{told}.part" "{told}"')
        self.display = self._wait(lambda: told.is_file() and told.read_text().strip(), deadline,
                                  "DISPLAY from sway")
        if not self._x_socket_ours(self.display):
            raise HostError(f"sway's DISPLAY {self.display} is not served by this session")


class BusCompositorSession(WaylandSession):
    """A compositor that `dbus-run-session` starts on a session bus of its own, with Xwayland:
    found behind its launcher by its program's name (`program`), ended by its own SIGTERM,
    and ready once its bus, its Wayland socket `SOCKET` and its Xwayland are there."""

    program = None
    SOCKET = None

    def __init__(self, **options):
        super().__init__(**options)
        self._pid = None

    @property
    def compositor_pid(self):
        return self._pid

    def _end_compositor(self):
        # The compositor ends its Xwayland and removes its sockets on SIGTERM; dbus-run-session
        # then ends the bus. Signalled all at once, the launcher goes first and the bus with
        # it, and the compositor, losing it, leaves its children orphans.
        if self._pid and not _gone(self._pid):
            try:
                os.kill(self._pid, signal.SIGTERM)
            except ProcessLookupError:
                return
            wait_for(lambda: _gone(self._pid), 10)

    def _xwayland_auth(self):
        """The Xwayland's auth file where its command line names none."""
        return None

    def _xwayland(self):
        """The compositor's Xwayland as (display, auth file or None), once it runs."""
        for pid in _descendants(self._pid):
            args = _cmdline(pid)
            if args and Path(args[0]).name == "Xwayland":
                display = next((a for a in args[1:] if re.fullmatch(r":\d+", a)), None)
                auth = args[args.index("-auth") + 1] if "-auth" in args[:-1] else None
                return (display, auth or self._xwayland_auth()) if display else None
        return None

    def _wait_ready(self, deadline):
        def compositor():
            return next((pid for pid in _descendants(self._compositor.pid)
                         if Path((_cmdline(pid) or [""])[0]).name == self.program), None)

        self._pid = self._wait(compositor, deadline, f"{self.program} process")
        # dbus-run-session hands the compositor the address of the bus it made.
        self.bus_address = self._wait(
            lambda: _environ(self._pid).get("DBUS_SESSION_BUS_ADDRESS"), deadline,
            "session bus")
        socket = self.runtime_dir / self.SOCKET
        self._wait(lambda: _is_socket(socket), deadline, "Wayland socket")
        self.wayland_display = self.SOCKET
        # The compositor starts Xwayland once its own start is through.
        self.display, self.xauthority = self._wait(self._xwayland, deadline, "Xwayland")
        self._wait(lambda: self._x_socket_ours(self.display), deadline,
                   f"X socket of this session for {self.display}")


class KWinSession(BusCompositorSession):
    """KWin on its virtual backend with Xwayland, on a session bus of its own.

    The packaged kwin_wayland carries a file capability that this sandbox refuses (EPERM), so
    a copy of it runs, under the same name (its platform plugin wants that name)."""

    name = "kwin"
    program = "kwin_wayland"
    pointer_protocol = "org_kde_kwin_fake_input"
    SOCKET = "pendrel-kwin"

    def __init__(self, *, fake_input=(), **options):
        super().__init__(**options)
        self._fake_input = [Path(p).resolve() for p in fake_input]

    def allow_fake_input(self, program):
        """Lets `program` (a binary's path) see org_kde_kwin_fake_input: a desktop entry that
        names it, in the session's own applications folder, and KService's cache made again.
        KWin reads it when the program connects; entries given before the start (`fake_input`)
        are certain to be there."""
        program = Path(program).resolve()
        folder = self.session_dir / "data" / "applications"
        folder.mkdir(exist_ok=True)
        os.chown(folder, self.user.pw_uid, self.user.pw_gid)
        entry = folder / f"pendrel-e2e-{re.sub(r'[^A-Za-z0-9_.-]', '_', program.name)}.desktop"
        entry.write_text("[Desktop Entry]\nType=Application\n"
                         f"Name={program.name}\nExec={program}\nNoDisplay=true\n"
                         "X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input\n")
        self._run_plain(["kbuildsycoca5", "--noincremental"], "kbuildsycoca5")

    def _run_plain(self, args, what, timeout=60):
        proc = self._popen(args, env=self._base_env())
        try:
            _, err = proc.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            _end(proc)
            raise HostError(f"{what} still runs after {timeout} s") from None
        if proc.returncode != 0:
            raise HostError(f"{what} failed ({proc.returncode}): {err.strip()}")

    def _prepare(self):
        folder = self.session_dir / "kwin"
        folder.mkdir()
        shutil.copy(shutil.which("kwin_wayland") or "/usr/bin/kwin_wayland",
                    folder / "kwin_wayland")
        (folder / "kwin_wayland").chmod(0o755)
        for program in self._fake_input:
            self.allow_fake_input(program)
        if not self._fake_input:
            self._run_plain(["kbuildsycoca5", "--noincremental"], "kbuildsycoca5")

    def _cwd(self):
        return self.session_dir / "kwin"

    def _command(self):
        width, height = self.size
        return ["dbus-run-session", "--", "./kwin_wayland", "--virtual", "--xwayland",
                "--socket", self.SOCKET, "--width", width, "--height", height]


class MutterSession(BusCompositorSession):
    """mutter on its headless backend with one virtual monitor and Xwayland, on a session bus
    of its own, with PipeWire on that bus and runtime folder (mutter's screen casts, which an
    absolute motion through its remote desktop needs, are PipeWire streams).

    `pipewire=False` leaves PipeWire out: a GNOME session whose screen casts cannot start."""

    name = "mutter"
    program = "mutter"
    SOCKET = "pendrel-mutter"

    def __init__(self, *, pipewire=True, **options):
        super().__init__(**options)
        self._want_pipewire = pipewire
        self.pipewire = None

    def _command(self):
        width, height = self.size
        return ["dbus-run-session", "--", "mutter", "--headless", "--wayland",
                "--virtual-monitor", f"{width}x{height}", f"--wayland-display={self.SOCKET}"]

    def _end_compositor(self):
        if self.pipewire is not None:
            _end(self.pipewire, grace=5)
            self.pipewire = None
        super()._end_compositor()

    def _xwayland_auth(self):
        return next((str(p) for p in self.runtime_dir.glob(".mutter-Xwaylandauth.*")), None)

    def idle_time(self):
        """mutter's own idle time in ms (org.gnome.Mutter.IdleMonitor's core monitor: the time
        since the last input of any device)."""
        _, out, _ = self.run(["gdbus", "call", "--session", "--dest",
                              "org.gnome.Mutter.IdleMonitor", "--object-path",
                              "/org/gnome/Mutter/IdleMonitor/Core", "--method",
                              "org.gnome.Mutter.IdleMonitor.GetIdletime"])
        match = re.fullmatch(r"\(uint64 (\d+),\)", out.strip())
        if not match:
            raise HostError(f"GetIdletime answered {out.strip()!r}")
        return int(match.group(1))

    def _has_name(self, name):
        """Whether `name` has an owner on the session's bus (asked without starting it)."""
        proc = self._popen(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                            "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                            f"string:{name}"], env=self.env)
        try:
            out, _ = proc.communicate(timeout=10)
        except subprocess.TimeoutExpired:
            _end(proc)
            return False
        return proc.returncode == 0 and "boolean true" in out

    def _wait_ready(self, deadline):
        super()._wait_ready(deadline)
        self._wait(lambda: self._has_name("org.gnome.Mutter.RemoteDesktop"), deadline,
                   "org.gnome.Mutter.RemoteDesktop on the bus")
        if self._want_pipewire:
            self.pipewire = self._popen(["pipewire"], env=self.env, stdout=self._log,
                                        stderr=subprocess.STDOUT)
            pw_socket = self.runtime_dir / "pipewire-0"
            self._wait(lambda: _is_socket(pw_socket), deadline, "PipeWire socket")


SESSIONS = {"sway": SwaySession, "kwin": KWinSession, "mutter": MutterSession}
