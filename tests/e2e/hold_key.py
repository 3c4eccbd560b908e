#!/usr/bin/env python3
"""Another X client for the end-to-end tests: takes one key combination system-wide, the
way a desktop's own shortcut would, and says what it sees.

Usage: hold_key.py KEYS        (xdotool's spelling: shift+ctrl+F1, Escape …)

Grabs KEYS on the root window of $DISPLAY for each lock variant (none, Caps Lock, Num Lock,
both), so that the combination is held whatever the lock keys are. Prints "held" when every
grab succeeded, or "refused" (and ends) when another client holds one of them; then
"hotkey" for every press it receives, until it is ended or stdin closes.
Plain libX11 through ctypes: nothing beyond Python and the X library.
"""
import ctypes
import ctypes.util
import os
import select
import sys

SHIFT, LOCK, CONTROL, MOD1, MOD2, MOD4 = 1, 2, 4, 8, 16, 64
MODIFIERS = {"shift": SHIFT, "ctrl": CONTROL, "control": CONTROL, "alt": MOD1, "super": MOD4}
LOCK_VARIANTS = (0, LOCK, MOD2, LOCK | MOD2)
KEY_PRESS, GRAB_MODE_ASYNC, BAD_ACCESS = 2, 1, 10


class XKeyEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("root", ctypes.c_ulong), ("subwindow", ctypes.c_ulong),
                ("time", ctypes.c_ulong), ("x", ctypes.c_int), ("y", ctypes.c_int),
                ("x_root", ctypes.c_int), ("y_root", ctypes.c_int), ("state", ctypes.c_uint),
                ("keycode", ctypes.c_uint), ("same_screen", ctypes.c_int)]


class XEvent(ctypes.Union):
    _fields_ = [("type", ctypes.c_int), ("xkey", XKeyEvent), ("pad", ctypes.c_long * 24)]


class XErrorEvent(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("display", ctypes.c_void_p),
                ("resourceid", ctypes.c_ulong), ("serial", ctypes.c_ulong),
                ("error_code", ctypes.c_ubyte), ("request_code", ctypes.c_ubyte),
                ("minor_code", ctypes.c_ubyte)]


ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.POINTER(XErrorEvent))


def parse(keys):
    *names, key = keys.split("+")
    try:
        return sum(MODIFIERS[name.lower()] for name in names), key
    except KeyError as unknown:
        raise SystemExit(f"hold_key: unknown modifier {unknown}") from None


def say(word):
    print(word, flush=True)


def main():
    if len(sys.argv) != 2:
        raise SystemExit(__doc__.strip().splitlines()[3])
    modifiers, key = parse(sys.argv[1])
    x = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x.XOpenDisplay.restype = ctypes.c_void_p
    x.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x.XDefaultRootWindow.restype = ctypes.c_ulong
    x.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x.XStringToKeysym.restype = ctypes.c_ulong
    x.XStringToKeysym.argtypes = [ctypes.c_char_p]
    x.XKeysymToKeycode.restype = ctypes.c_ubyte
    x.XKeysymToKeycode.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
    x.XGrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong,
                           ctypes.c_int, ctypes.c_int, ctypes.c_int]
    x.XUngrabKey.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_uint, ctypes.c_ulong]
    x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x.XPending.argtypes = [ctypes.c_void_p]
    x.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(XEvent)]
    x.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x.XSetErrorHandler.argtypes = [ERROR_HANDLER]

    display = x.XOpenDisplay(None)
    if not display:
        raise SystemExit("hold_key: cannot open the display")
    keycode = x.XKeysymToKeycode(display, x.XStringToKeysym(key.encode()))
    if not keycode:
        raise SystemExit(f"hold_key: no key {key!r} on this keyboard")
    root = x.XDefaultRootWindow(display)

    # A grab that another client holds comes back as BadAccess, asynchronously: each grab
    # is followed by a round trip so that the error belongs to it.
    errors = []

    def on_error(_display, event):
        errors.append(event.contents.error_code)
        return 0

    handler = ERROR_HANDLER(on_error)
    x.XSetErrorHandler(handler)
    held = []
    for lock in LOCK_VARIANTS:
        x.XGrabKey(display, keycode, modifiers | lock, root, 1, GRAB_MODE_ASYNC, GRAB_MODE_ASYNC)
        x.XSync(display, 0)
        if errors:
            break
        held.append(lock)
    if errors:
        for lock in held:
            x.XUngrabKey(display, keycode, modifiers | lock, root)
        x.XSync(display, 0)
        say("refused" + (" (BadAccess)" if errors[0] == BAD_ACCESS else f" (error {errors[0]})"))
        return 1
    say("held")

    event = XEvent()
    connection = x.XConnectionNumber(display)
    while True:
        while x.XPending(display):
            x.XNextEvent(display, ctypes.byref(event))
            if event.type == KEY_PRESS:
                say("hotkey")
        ready, _, _ = select.select([connection, sys.stdin], [], [])
        if sys.stdin in ready and not os.read(sys.stdin.fileno(), 1024):
            return 0  # the test is done with it


if __name__ == "__main__":
    sys.exit(main())
