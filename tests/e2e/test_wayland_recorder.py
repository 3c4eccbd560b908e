#!/usr/bin/env python3
"""What headless sway and KWin themselves tell a native client: the harness that holds the
program's Wayland backends to their contract, checked on both compositors.

On each: the session's Xwayland answers as the session's user; the compositor shows the probe
its virtual pointer (KWin: only to a binary a desktop entry names); a key typed through the
compositor reaches the recorder's focused surface; absolute moves to known layout points
arrive at the recorder as exactly those surface positions, in order; the idle event comes a
timeout after the last motion and "resumed" with the next one; and once the session ends,
nothing of it runs any more.

Usage: test_wayland_recorder.py WAYLAND_PROBE
"""
import shutil
import sys
import threading
from pathlib import Path

from hosts import check, run_test, wait_for
from wayland_hosts import KWinSession, SwaySession, runnable

# Corners and the middle of the 1024x768 output, each move away from the one before.
POINTS = [(100, 200), (1023, 767), (0, 0), (512, 384), (1, 766)]
RESUME_AT = (300, 400)
IDLE_MS = 2000
# KWin's idle timers are Qt's coarse timers, which may fire up to 5% early.
IDLE_EARLY_MS = IDLE_MS * 0.05 + 20
# Late by at most this much on a busy machine.
IDLE_LATE_MS = 1500
KEY_F8 = 66  # a function key: what a small hand-made keymap gets wrong
KEY_F9, QT_KEY_F9 = 67, 0x01000038
SHORTCUT = ["pendrel-e2e-harness", "check", "Pendrel end-to-end harness", "Check"]
IDLE_PROTOCOLS = {"ext_idle_notifier_v1": "ext", "org_kde_kwin_idle": "kde"}


def exercise(session_class, probe):
    options = {"fake_input": [probe]} if session_class is KWinSession else {}
    with session_class(**options) as session:
        display, session_dir = session.display, session.session_dir
        print(f"  {session.name} up in {session.started_in:.2f} s: WAYLAND_DISPLAY="
              f"{session.wayland_display} DISPLAY={display}", flush=True)
        x_sockets = session.x_listeners()
        check(x_sockets, f"the session's Xwayland listens on {display}")
        _, out, _ = session.run(["xdotool", "getdisplaygeometry"])
        check(out.split() == ["1024", "768"], "its Xwayland answers the session's user",
              out.strip())

        offered = session.globals(probe)
        check(session.pointer_protocol in offered,
              f"{session.pointer_protocol} is offered to the probe", sorted(offered))
        watched = [kind for name, kind in IDLE_PROTOCOLS.items() if name in offered]
        check(watched, "an idle protocol is offered", sorted(offered))
        if session_class is KWinSession:
            # The same binary under a name no desktop entry holds.
            stranger = session_dir / "home" / "unregistered_probe"
            shutil.copy(probe, stranger)
            check(session.pointer_protocol not in session.globals(stranger),
                  "KWin hides its fake input from a binary no desktop entry names")

        recorder = session.start_recorder(probe, idle_ms=IDLE_MS, type_key=KEY_F8)
        recorder.wait("typed", 20)
        keys = [event.values for event in recorder.named("key")]
        check(keys == [(KEY_F8, "pressed"), (KEY_F8, "released")],
              "the key typed through the compositor reached the focused surface", keys)

        mover = session.start_mover(probe)
        recorder.wait_pointer()
        since = mover.last("device").ms
        for x, y in POINTS:
            mover.move_to(x, y)
            recorder.wait("motion", 10, where=lambda e, at=(x, y): e.values == at, after=since)
        seen = [event.values for event in recorder.named("motion", after=since)]
        check(seen == [(float(x), float(y)) for x, y in POINTS],
              f"the recorder saw exactly the {len(POINTS)} points, in order", seen)

        last_motion = recorder.named("motion")[-1].ms
        delays = {}
        for kind in watched:
            idle = recorder.wait("idle", IDLE_MS / 1000 + 15, where=lambda e, k=kind: e.values
                                 == (k,), after=last_motion)
            delays[kind] = idle.ms - last_motion
            check(IDLE_MS - IDLE_EARLY_MS <= delays[kind] <= IDLE_MS + IDLE_LATE_MS,
                  f"idle ({kind}) {delays[kind]:.0f} ms after the last motion, for a "
                  f"{IDLE_MS} ms timeout")
        idle_at = max(event.ms for event in recorder.named("idle", after=last_motion))
        early = recorder.named("resumed", after=idle_at)
        check(not early, "no resumed event while nothing moves", early)
        mover.move_to(*RESUME_AT)
        motion = recorder.wait("motion", 10, where=lambda e: e.values == (
            float(RESUME_AT[0]), float(RESUME_AT[1])), after=idle_at)
        for kind in watched:
            resumed = recorder.wait("resumed", 10, where=lambda e, k=kind: e.values == (k,),
                                    after=idle_at)
            check(abs(resumed.ms - motion.ms) < 500,
                  f"resumed ({kind}) with the next motion ({resumed.ms - motion.ms:+.1f} ms)")
        session.end_process(mover)
        if session_class is KWinSession:
            shortcut_fires(session, probe)

    left = session.leftovers(session_dir)
    check(not left, "nothing of the session runs after its end", left)
    check(wait_for(lambda: not x_sockets & session.x_listeners(display), 5)
          and not Path(session_dir).exists(), "its X sockets and folders are gone")
    return (f"up in {session.started_in:.2f} s, {len(POINTS)} points exact, idle after "
            + ", ".join(f"{kind} {delay:.0f} ms" for kind, delay in delays.items()))


def shortcut_fires(session, probe):
    """A key the probe types into its own focused window fires a KGlobalAccel shortcut, as
    the program's start key will be pressed in its KWin tests; KWin keeps the press from the
    window."""
    watch = session.start_program(
        "dbus-monitor", "--session",
        "type='signal',interface='org.kde.kglobalaccel.Component',member='globalShortcutPressed'")
    signals = []
    threading.Thread(target=_collect, args=(watch.stdout, signals), daemon=True).start()
    # Once a monitor, dbus-monitor loses its own name: from then on it sees the signals.
    check(wait_for(lambda: any("member=NameLost" in line for line in signals), 10),
          "dbus-monitor watches the session bus")
    ids = "array:string:" + ",".join(SHORTCUT)
    call = ["dbus-send", "--session", "--print-reply", "--dest=org.kde.kglobalaccel",
            "/kglobalaccel"]
    session.run([*call, "org.kde.KGlobalAccel.doRegister", ids])
    # SetPresent (2) makes the action live, NoAutoloading (4) takes the keys given.
    _, out, _ = session.run([*call, "org.kde.KGlobalAccel.setShortcut", ids,
                             f"array:int32:{QT_KEY_F9}", "uint32:6"])
    check(str(QT_KEY_F9) in out, "KGlobalAccel took F9 for the check's action", out.strip())
    typist = session.start_recorder(probe, type_key=KEY_F9)
    typist.wait("typed", 20)
    fired = wait_for(lambda: any(f'string "{SHORTCUT[1]}"' in line for line in signals), 5)
    session.end_process(watch)
    check(fired, "the typed F9 fired the KGlobalAccel shortcut")
    check((KEY_F9, "pressed") not in [e.values for e in typist.named("key")],
          "the window did not get the press of the shortcut's key")
    session.end_process(typist)


def _collect(stream, into):
    for line in stream:
        into.append(line)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    probe = runnable(sys.argv[1])
    status = 0
    for session_class in (SwaySession, KWinSession):
        status |= run_test(f"wayland recorder ({session_class.name})",
                           lambda cls=session_class: exercise(cls, probe))
    return status


if __name__ == "__main__":
    sys.exit(main())
