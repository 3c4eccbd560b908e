#!/usr/bin/env python3
"""The native program on Wayland sessions, as the compositor itself sees it: headless sway
(wlroots virtual pointer; driven by `pendrel --start` and `--stop`, as a sway user binds a
key) and headless KWin (fake input; driven by the start and stop keys typed into another
program's window, which reach the program through KGlobalAccel).

On each: a native client that covers the output records the compositor's pointer; once
started, every recorded step is the chosen size on both axes at a mean period of 50 ms
± 5 %, and the compositor's idle notification stays away while nothing else sends input;
a pointer moved by hand during the motion is taken up where the backend can read it (KWin)
and overruled where it cannot (sway); once stopped, the pointer rests and the compositor goes
idle. On a KWin that does not let the program use its fake input, the program says so at
start.

On headless mutter (GNOME), driven by `pendrel --start` and `--stop`, through mutter's remote
desktop: with PipeWire, absolute motion on a screen cast of the monitor; without, relative
steps. mutter offers no idle protocol to a client: its own IdleMonitor's GetIdletime stays
under 1 s all through 6 s of motion, with nothing else sending input, and grows once stopped.
Where a refusing service holds mutter's remote-desktop name, the program still starts and says
that its motion stays in Xwayland.

Where the desktop portal's remote desktop keeps a permission (a stand-in portal on a bus of
the test's own, tests/linux/fake_portal.cpp), the program takes it before mutter's own
interface: it asks once, with its window as the dialog's parent, keeps the yes beside its
settings for its user's eyes only, sends exact steps on the monitor's stream, and hands the
yes back at the next start; where the user says no, it says so, shows its notice and moves in
Xwayland.

The program's portal mover is also run alone (tests/e2e/portal/portal_pointer_probe.cpp)
against Debian's own xdg-desktop-portal and xdg-desktop-portal-gnome on headless mutter with
PipeWire, its dialog answered over the accessibility bus (tests/e2e/portal/portal_dialog.py)
as a user would: Share with remote interaction allowed, and mutter sees every position exactly;
Cancel, and it says the user said no.

Usage: test_wayland.py PENDREL WAYLAND_PROBE FAKE_PORTAL PORTAL_POINTER_PROBE
"""
import os
import shutil
import statistics
import subprocess
import sys
import threading
import time
from pathlib import Path

from hosts import check, run_test, wait_for
from wayland_hosts import KWinSession, MutterSession, SwaySession, runnable

# Both axes at 普通 (50 px), Shift+Ctrl+F1 starts, Escape stops.
SETTINGS = "[Option]\r\nMOVE_1=0\r\nMOVE_2=2\r\nBUTTON_1=0\r\nBUTTON_2=0\r\n"
STEP = 50
PERIOD_MS = 50.0
PERIOD_TOLERANCE = 0.05
RUN_SECONDS = 3.0
IDLE_MS = 1500              # far below the motion's run: an idle event would mean unseen motion
IDLE_LATE_MS = 1500         # a busy machine's lateness
HAND = (200, 300)           # where a hand puts the pointer during the motion
# evdev codes typed through KWin's fake input.
KEY_SHIFT, KEY_CONTROL, KEY_F1, KEY_ESCAPE = 42, 29, 59, 1
START_CHORD = f"{KEY_SHIFT}+{KEY_CONTROL}+{KEY_F1}"
UNSEEN_NOTICE = "lets no program move its pointer"
REFUSED_NOTICE = "GNOME's remote desktop took nothing from this program"
PORTAL_REFUSED_NOTICE = "remote control was not allowed"
STREAM = (1024, 768)        # the stand-in portal's screen cast: mutter's output
MUTTER_RUN_SECONDS = 6.0
IDLE_BOUND_MS = 1000        # mutter's idle time while the program moves
IDLE_GROWN_MS = 1500        # and once it has stopped
ABSOLUTE_SETTLING = 3       # positions of the motion before its steps are exact (seen: 1 or 2)
RELATIVE_SETTLING = 3


def give_settings(session):
    folder = Path(session.env["XDG_CONFIG_HOME"]) / "pendrel"
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "Pendrel.ini").write_text(SETTINGS, encoding="utf-8")
    for path in (folder.parent, folder, folder / "Pendrel.ini"):
        os.chown(path, session.user.pw_uid, session.user.pw_gid)


def start_pendrel(session, pendrel):
    """The program in the session, as its user, once its window is on Xwayland."""
    give_settings(session)
    program = session.start_program(pendrel, stdout=subprocess.DEVNULL)
    shown = wait_for(lambda: session.run(["xdotool", "search", "--name", "ペンドレル"],
                                         check=False)[0] == 0 or program.poll() is not None, 30)
    check(shown and program.poll() is None, "the program's window is up on Xwayland")
    return program


def steps_of(motions):
    return [(b.values[0] - a.values[0], b.values[1] - a.values[1])
            for a, b in zip(motions, motions[1:])]


def check_motion(recorder, since, what, run_seconds=RUN_SECONDS, meanwhile=None, settling=0):
    """The motion the recorder saw after `since` ms: exact steps, a 50 ms period, no idle.
    `meanwhile`, when given, is called again and again during the run instead of a sleep;
    the first `settling` positions are left out of the steps."""
    first = recorder.wait("motion", 10, after=since)
    end = time.monotonic() + run_seconds
    while time.monotonic() < end:
        if meanwhile:
            meanwhile()
        time.sleep(min(0.2, max(0.0, end - time.monotonic())))
    motions = recorder.named("motion", after=first.ms)
    check(len(motions) >= run_seconds * 1000 / PERIOD_MS * 0.8,
          f"{what}: the compositor saw the motion ({len(motions)} positions in "
          f"{run_seconds:.0f} s)")
    steps = steps_of(motions[settling:])
    wrong = [s for s in steps if (abs(s[0]), abs(s[1])) != (STEP, STEP)]
    check(not wrong, f"every one of {len(steps)} steps is {STEP} px on both axes"
          + (f" after the first {settling} positions {[m.values for m in motions[:settling]]}"
             if settling else ""), wrong[:10])
    xs = {m.values[0] for m in motions}
    ys = {m.values[1] for m in motions}
    turned = any(a[0] != b[0] for a, b in zip(steps, steps[1:])) and \
        any(a[1] != b[1] for a, b in zip(steps, steps[1:]))
    check(turned and min(xs) >= 0 and max(xs) < 1024 and min(ys) >= 0 and max(ys) < 768,
          "it turns on both axes inside the output",
          f"x {min(xs)}..{max(xs)}, y {min(ys)}..{max(ys)}")
    period = (motions[-1].ms - motions[0].ms) / (len(motions) - 1)
    median = statistics.median(b.ms - a.ms for a, b in zip(motions, motions[1:]))
    check(abs(period - PERIOD_MS) <= PERIOD_MS * PERIOD_TOLERANCE,
          f"a mean period of {period:.2f} ms", f"median {median:.1f} ms")
    idle = recorder.named("idle", after=first.ms)
    check(not idle, f"the compositor stayed active for {run_seconds:.0f} s with a "
          f"{IDLE_MS} ms idle timeout", idle)
    return len(motions), period


def check_hand(session, probe, recorder, follows):
    """A hand moves the pointer during the motion: the next step starts from there where the
    program reads the compositor's pointer, and from its own last position where it cannot."""
    mover = session.start_mover(probe)
    moved = mover.move_to(*HAND)
    seen = recorder.wait("motion", 5, where=lambda e: e.values == (float(HAND[0]),
                                                                  float(HAND[1])),
                         after=moved.ms - 1000)
    before = recorder.named("motion", after=seen.ms - 1000)
    before = [m for m in before if m.ms < seen.ms]
    after = recorder.wait("motion", 5, after=seen.ms)
    session.end_process(mover)
    dx = abs(after.values[0] - HAND[0])
    dy = abs(after.values[1] - HAND[1])
    if follows:
        check((dx, dy) == (STEP, STEP), "the step after the hand starts where the hand left "
              "the pointer", f"{HAND} -> {after.values}")
    else:
        last = before[-1].values if before else None
        check(last is not None and (abs(after.values[0] - last[0]),
                                    abs(after.values[1] - last[1])) == (STEP, STEP),
              "the step after the hand goes on from the motion's own last position",
              f"{last} -> hand {HAND} -> {after.values}")
    return after.values


def check_stopped(recorder, stopped_at, what):
    """Nothing moves a tick after the stop, and the compositor goes idle."""
    time.sleep(0.5)
    late = recorder.named("motion", after=stopped_at + 2 * PERIOD_MS)
    check(not late, f"{what}: the pointer rests", [m.values for m in late[:5]])
    last = recorder.named("motion")[-1].ms if recorder.named("motion") else stopped_at
    idle = recorder.wait("idle", (IDLE_MS + IDLE_LATE_MS) / 1000 + 3, after=max(last,
                                                                                stopped_at))
    check(idle.ms - last <= IDLE_MS + IDLE_LATE_MS,
          f"the compositor went idle {idle.ms - last:.0f} ms after the last motion")


def on_sway(pendrel, probe):
    with SwaySession() as session:
        program = start_pendrel(session, pendrel)
        recorder = session.start_recorder(probe, idle_ms=IDLE_MS)
        recorder.wait("ready", 20)
        t0 = time.monotonic() * 1000
        code, _, err = session.run([pendrel, "--start"], check=False)
        check(code == 0, "pendrel --start answered 0", err.strip())
        count, period = check_motion(recorder, t0, "--start")
        check_hand(session, probe, recorder, follows=False)
        code, _, err = session.run([pendrel, "--stop"], check=False)
        stopped = time.monotonic() * 1000
        check(code == 0, "pendrel --stop answered 0", err.strip())
        check_stopped(recorder, stopped, "--stop")
        code, _, _ = session.run([pendrel, "--quit"], check=False)
        check(code == 0 and wait_for(lambda: program.poll() is not None, 10),
              "pendrel --quit ended the program")
    return f"{count} positions at {period:.2f} ms"


def on_kwin(pendrel, probe):
    with KWinSession(fake_input=[probe, pendrel]) as session:
        program = start_pendrel(session, pendrel)
        # The start key typed into the recorder's own focused window: KGlobalAccel takes it.
        t0 = time.monotonic() * 1000
        recorder = session.start_recorder(probe, idle_ms=IDLE_MS, type_key=START_CHORD)
        recorder.wait("typed", 20)
        count, period = check_motion(recorder, t0, "the start key")
        check((KEY_F1, "pressed") not in [k.values for k in recorder.named("key")],
              "the recorder's window did not get the start key's press",
              [k.values for k in recorder.named("key")])
        check_hand(session, probe, recorder, follows=True)
        stopper = session.start_recorder(probe, idle_ms=IDLE_MS, type_key=KEY_ESCAPE)
        typed = stopper.wait("typed", 20)
        check_stopped(stopper, typed.ms, "the stop key")
        session.end_process(program)
    return f"{count} positions at {period:.2f} ms"


def unseen_on_kwin(pendrel, probe):
    """No desktop entry opens KWin's fake input to the program: it says so, once."""
    with KWinSession(fake_input=[probe]) as session:
        give_settings(session)
        program = session.start_program(pendrel, stdout=subprocess.DEVNULL)
        line = program.stderr.readline()
        check(UNSEEN_NOTICE in line, "the program says the compositor will not see its motion",
              line.strip())
        windows = wait_for(lambda: len(session.run(
            ["xdotool", "search", "--onlyvisible", "--name", "ペンドレル"],
            check=False)[1].split()) >= 2, 30)
        check(windows, "and shows its box beside the window",
              session.run(["xdotool", "search", "--name", "ペンドレル"], check=False)[1])
        session.end_process(program)
    return "notice and box"


def idle_while_moving(session, recorder, since, what, settling=0):
    """The motion the recorder saw (check_motion) while mutter's idle time, read all along the
    run with nothing else sending input, stays under IDLE_BOUND_MS. Returns the highest idle
    time read, the positions seen and their mean period."""
    samples = []
    count, period = check_motion(recorder, since, what, MUTTER_RUN_SECONDS,
                                 lambda: samples.append(session.idle_time()), settling)
    check(len(samples) >= MUTTER_RUN_SECONDS * 2 and max(samples) < IDLE_BOUND_MS,
          f"mutter's idle time stayed under {IDLE_BOUND_MS} ms for {MUTTER_RUN_SECONDS:.0f} s "
          f"({len(samples)} readings, at most {max(samples)} ms)", samples)
    return max(samples), count, period


def check_mutter_stopped(session, pendrel, recorder):
    """--stop: the pointer rests and mutter's idle time grows from then on."""
    code, _, err = session.run([pendrel, "--stop"], check=False)
    stopped = time.monotonic() * 1000
    check(code == 0, "pendrel --stop answered 0", err.strip())
    time.sleep(0.5)
    late = recorder.named("motion", after=stopped + 2 * PERIOD_MS)
    check(not late, "--stop: the pointer rests", [m.values for m in late[:5]])
    grown = wait_for(lambda: session.idle_time() >= IDLE_GROWN_MS, IDLE_GROWN_MS / 1000 + 5)
    check(grown, f"and mutter's idle time grows past {IDLE_GROWN_MS} ms",
          session.idle_time())


def on_mutter(pendrel, probe, pipewire=True):
    """GNOME's mutter through its remote desktop: with PipeWire, absolute motion on a screen
    cast of the monitor; without, relative steps from the monitor's corner."""
    with MutterSession(pipewire=pipewire) as session:
        give_settings(session)
        program = session.start_program(pendrel, stdout=subprocess.DEVNULL)
        err_lines = []
        threading.Thread(target=lambda: err_lines.extend(program.stderr), daemon=True).start()
        shown = wait_for(lambda: session.run(["xdotool", "search", "--name", "ペンドレル"],
                                             check=False)[0] == 0 or program.poll() is not None,
                         30)
        check(shown and program.poll() is None, "the program's window is up on Xwayland")
        recorder = session.start_recorder(probe)
        t0 = time.monotonic() * 1000
        code, _, err = session.run([pendrel, "--start"], check=False)
        check(code == 0, "pendrel --start answered 0", err.strip())
        recorder.wait_pointer()
        # The seat shows the recorder a pointer only once the motion begins, and the first
        # position or two it reports then are off (seen here: 9.7 px absolute, once the first
        # two where the second step came 82 px; 6.8, then 2.5, then 0.03 px relative).
        highest, count, period = idle_while_moving(
            session, recorder, t0, "--start",
            settling=ABSOLUTE_SETTLING if pipewire else RELATIVE_SETTLING)
        check_mutter_stopped(session, pendrel, recorder)
        code, _, _ = session.run([pendrel, "--quit"], check=False)
        check(code == 0 and wait_for(lambda: program.poll() is not None, 10),
              "pendrel --quit ended the program")
        said = "".join(err_lines)
        relative = "relative steps" in said
        check(relative == (not pipewire) and UNSEEN_NOTICE not in said,
              "it said " + ("that it moves by relative steps" if relative else "nothing")
              + " about the motion", said.strip())
        version = session.run(["mutter", "--version"])[1].strip()
    return (f"{version}: {count} positions at {period:.2f} ms, idle at most {highest} ms"
            + ("" if pipewire else " (relative steps)"))


# Owns mutter's remote-desktop name on a bus of its own and refuses every session, as a GNOME
# that keeps the interface to its own portal would.
REFUSING_MUTTER = """
import gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio, GLib
XML = (
    '<node><interface name="org.gnome.Mutter.RemoteDesktop">'
    '<method name="CreateSession"><arg name="session_path" type="o" direction="out"/></method>'
    '</interface></node>')
def called(connection, sender, path, interface, method, parameters, invocation):
    invocation.return_dbus_error("org.freedesktop.DBus.Error.AccessDenied", "not for you")
def acquired(connection, name):
    print("owned", flush=True)
bus = Gio.bus_get_sync(Gio.BusType.SESSION)
bus.register_object("/org/gnome/Mutter/RemoteDesktop",
                    Gio.DBusNodeInfo.new_for_xml(XML).interfaces[0], called)
Gio.bus_own_name_on_connection(bus, "org.gnome.Mutter.RemoteDesktop",
                               Gio.BusNameOwnerFlags.NONE, acquired, None)
GLib.MainLoop().run()
"""


def refused_on_mutter(pendrel, probe):
    """GNOME's remote desktop there but refusing the program: it still starts, says so and
    shows the notice, and its motion stays in Xwayland."""
    with MutterSession(pipewire=False) as session:
        give_settings(session)
        bus = session.start_program("dbus-daemon", "--session", "--nofork", "--print-address")
        address = bus.stdout.readline().strip()
        check(address.startswith("unix:"), "a bus of the test's own", address)
        script = session.session_dir / "home" / "refusing_mutter.py"
        script.write_text(REFUSING_MUTTER)
        refuser = session.start_program("/usr/bin/python3", script,
                                        env={"DBUS_SESSION_BUS_ADDRESS": address})
        check(refuser.stdout.readline().strip() == "owned",
              "a refusing org.gnome.Mutter.RemoteDesktop owns the name there",
              refuser.stderr.read() if refuser.poll() is not None else "")
        program = session.start_program(pendrel, stdout=subprocess.DEVNULL,
                                        env={"DBUS_SESSION_BUS_ADDRESS": address})
        said = [program.stderr.readline(), program.stderr.readline()]
        check("did not take the pointer" in said[0] and "AccessDenied" in said[0]
              and REFUSED_NOTICE in said[1],
              "the program says GNOME refused it, then that the motion stays in Xwayland",
              "".join(said).strip())
        windows = wait_for(lambda: len(session.run(
            ["xdotool", "search", "--onlyvisible", "--name", "ペンドレル"],
            check=False)[1].split()) >= 2, 30)
        check(windows and program.poll() is None, "and shows its box beside the window",
              session.run(["xdotool", "search", "--name", "ペンドレル"], check=False)[1])
        session.end_process(program)
    return "notice and box"


def portal_on_mutter(pendrel, fake_portal):
    """The desktop portal's remote desktop, version 2, on a bus of the test's own: asked once,
    the yes kept and handed back, exact steps on the stream; a no said, shown and moved in
    Xwayland."""
    with MutterSession(pipewire=False) as session:
        give_settings(session)
        bus = session.start_program("dbus-daemon", "--session", "--nofork", "--print-address")
        address = bus.stdout.readline().strip()
        check(address.startswith("unix:"), "a bus of the test's own", address)
        on_bus = {"DBUS_SESSION_BUS_ADDRESS": address}
        home = session.session_dir / "home"
        token = Path(session.env["XDG_CONFIG_HOME"]) / "pendrel" / "remote-desktop-token"

        def portal_calls(log, call):
            lines = log.read_text(encoding="utf-8").splitlines() if log.exists() else []
            return [line.split("\t")[1:] for line in lines if line.split("\t")[0] == call]

        def run(name, options):
            log = home / f"portal-{name}.log"
            portal = session.start_program(fake_portal, log, *options, env=on_bus)
            owned = wait_for(lambda: session.run(
                ["dbus-send", f"--bus={address}", "--print-reply",
                 "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                 "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.portal.Desktop"],
                check=False)[1].strip().endswith("true"), 10)
            check(owned, f"{name}: the stand-in portal owns its name")
            program = session.start_program(pendrel, stdout=subprocess.DEVNULL, env=on_bus)
            err_lines = []
            threading.Thread(target=lambda: err_lines.extend(program.stderr),
                             daemon=True).start()
            shown = wait_for(lambda: session.run(
                ["xdotool", "search", "--onlyvisible", "--name", "ペンドレル"],
                check=False)[0] == 0 or program.poll() is not None, 30)
            check(shown and program.poll() is None, f"{name}: the window is up on Xwayland")
            started = wait_for(lambda: portal_calls(log, "Start"), 10)
            check(started, f"{name}: the program started a remote-desktop session",
                  log.read_text(encoding="utf-8") if log.exists() else "no log")
            return log, portal, program, err_lines

        # First run: asked, the yes kept, the motion on the stream.
        size = f"{STREAM[0]}x{STREAM[1]}"
        log, portal, program, err_lines = run("first", ["--rd-version", "2", "--stream-size", size])
        asked = portal_calls(log, "SelectDevices")
        check(asked and asked[0][1] == "persist_mode=2;types=2",
              "it asks for the pointer, to be kept until revoked, with no token yet", asked)
        parent = portal_calls(log, "Start")[0][1]
        check(parent.startswith("x11:") and int(parent[4:], 16) > 0,
              "the dialog's parent is the program's window", parent)
        code, _, err = session.run([pendrel, "--start"], check=False)
        check(code == 0, "pendrel --start answered 0", err.strip())
        time.sleep(RUN_SECONDS)
        session.run([pendrel, "--stop"], check=False)
        motions = [(float(x), float(y)) for _, stream, x, y in
                   portal_calls(log, "NotifyPointerMotionAbsolute") if stream == "42"]
        check(len(motions) >= RUN_SECONDS * 1000 / PERIOD_MS * 0.8,
              f"the portal got the motion ({len(motions)} positions in {RUN_SECONDS:.0f} s)")
        steps = [(b[0] - a[0], b[1] - a[1]) for a, b in zip(motions, motions[1:])]
        wrong = [s for s in steps if (abs(s[0]), abs(s[1])) != (STEP, STEP)]
        inside = all(0 <= x < STREAM[0] and 0 <= y < STREAM[1] for x, y in motions)
        check(not wrong and inside,
              f"every one of {len(steps)} steps is {STEP} px on both axes, on the stream",
              (wrong[:10], min(motions), max(motions)))
        kept = token.read_text(encoding="ascii") if token.exists() else ""
        mode = token.stat().st_mode & 0o777 if token.exists() else None
        check(kept == "token-1\n" and mode == 0o600,
              "the yes is kept beside the settings, for its user only", (kept, oct(mode or 0)))
        ini = (token.parent / "Pendrel.ini").read_text(encoding="utf-8")
        check("token" not in ini, "and never in Pendrel.ini", ini)
        session.run([pendrel, "--quit"], check=False)
        check(wait_for(lambda: program.poll() is not None, 10), "pendrel --quit ended it")
        said = "".join(err_lines)
        check(PORTAL_REFUSED_NOTICE not in said, "it said nothing of a refusal", said.strip())
        session.end_process(portal)

        # Second run: the yes handed back; the user's no this time.
        log, portal, program, err_lines = run("second", ["--rd-version", "2",
                                                         "--refuse-start", "1"])
        asked = portal_calls(log, "SelectDevices")
        check(asked and asked[0][1] == "persist_mode=2;restore_token=token-1;types=2",
              "the next start hands the kept yes back", asked)
        noticed = wait_for(lambda: PORTAL_REFUSED_NOTICE in "".join(err_lines), 10)
        windows = wait_for(lambda: len(session.run(
            ["xdotool", "search", "--onlyvisible", "--name", "ペンドレル"],
            check=False)[1].split()) >= 2, 30)
        check(noticed and windows and program.poll() is None,
              "the user's no: the program says so and shows its box beside the window",
              "".join(err_lines).strip())
        session.end_process(program)
        session.end_process(portal)
    return "asked once, the yes kept and handed back, exact steps on the stream; a no shown"


def real_portal_on_mutter(probe, portal_probe):
    """Debian's own desktop portal (version 1) on headless mutter with PipeWire: the dialog
    answered Share, mutter sees each position the mover sends, exactly; answered Cancel, the
    mover says the user said no and sends nothing."""
    with MutterSession(pipewire=True) as session:
        desktop = {"XDG_CURRENT_DESKTOP": "GNOME", "XDG_SESSION_TYPE": "wayland"}
        # The portal's backend is started by the bus, with the bus's environment.
        session.run(["dbus-update-activation-environment", "WAYLAND_DISPLAY", "DISPLAY",
                     "XDG_CURRENT_DESKTOP", "XDG_SESSION_TYPE", "XDG_RUNTIME_DIR"], env=desktop)
        session.start_program("/usr/libexec/xdg-desktop-portal", env=desktop,
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        version = ["gdbus", "call", "--session", "--dest", "org.freedesktop.portal.Desktop",
                   "--object-path", "/org/freedesktop/portal/desktop", "--method",
                   "org.freedesktop.DBus.Properties.Get", "org.freedesktop.portal.RemoteDesktop",
                   "version"]
        ready = wait_for(lambda: session.run(version, check=False)[0] == 0, 30)
        check(ready, "xdg-desktop-portal offers its remote desktop",
              session.run(version, check=False)[2].strip())
        answerer = session.session_dir / "home" / "portal_dialog.py"
        shutil.copy(Path(__file__).parent / "portal" / "portal_dialog.py", answerer)
        recorder = session.start_recorder(probe)
        token = session.session_dir / "home" / "remote-desktop-token"

        def run(answer):
            mover = session.start_program(portal_probe, token)
            lines = []
            threading.Thread(target=lambda: lines.extend(mover.stdout), daemon=True).start()
            code, said, err = session.run(["/usr/bin/python3", answerer, answer, "30"],
                                          check=False, timeout=60)
            check(code == 0, f"{answer}: the portal's dialog came and was answered",
                  (said + err).strip())
            ended = wait_for(lambda: mover.poll() is not None, 30)
            check(ended, f"{answer}: the mover finished", "".join(lines))
            return [line.strip() for line in lines]

        lines = run("share")
        check(lines[:2] == ["version 1", "absolute"],
              "Share: the mover has absolute motion on the picked monitor's stream", lines[:3])
        sent = [tuple(float(v) for v in line.split()[1:]) for line in lines
                if line.startswith("moved ")]
        check(len(sent) == 20 and lines[-1] == "done", "and sent its 20 positions", lines[-3:])
        seen = wait_for(lambda: [m.values for m in recorder.named("motion")][-1:] == sent[-1:],
                        5)
        motions = [m.values for m in recorder.named("motion")]
        # The seat shows the recorder a pointer only once motion begins (and none once the
        # session ends with the mover).
        check(seen and motions[-len(sent) + 1:] == sent[1:],
              "mutter saw every position after the first exactly as sent", motions[-22:])
        check(not token.exists(), "a version 1 portal keeps nothing")

        lines = run("cancel")
        check(lines[:1] == ["version 1"] and any(
            line.startswith("ended") and "the user said no" in line for line in lines)
              and not any(line.startswith("moved") for line in lines),
              "Cancel: the mover says the user said no and sends nothing", lines)
    return f"Share: {len(sent)} positions seen exactly; Cancel: the user's no"


def main():
    if len(sys.argv) != 5:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    pendrel, probe, fake_portal, portal_probe = (runnable(a) for a in sys.argv[1:])
    status = 0
    for name, scenario in (("sway", on_sway), ("KWin", on_kwin),
                           ("KWin without fake input", unseen_on_kwin),
                           ("mutter", on_mutter),
                           ("mutter without PipeWire",
                            lambda p, q: on_mutter(p, q, pipewire=False)),
                           ("mutter refusing its remote desktop", refused_on_mutter),
                           ("mutter with the desktop portal's remote desktop",
                            lambda p, q: portal_on_mutter(p, fake_portal)),
                           ("mutter with Debian's own desktop portal",
                            lambda p, q: real_portal_on_mutter(q, portal_probe))):
        status |= run_test(f"pendrel on {name}", lambda s=scenario: s(pendrel, probe))
    return status


if __name__ == "__main__":
    sys.exit(main())
