#!/usr/bin/python3
"""The native program's counterpart of probe.cpp: reads the main window from outside over the
accessibility bus, as a screen reader does, and answers in probe.cpp's lines.

Usage: /usr/bin/python3 atspi_probe.py form|marks     (Debian's python3-pyatspi)

  form    window <visible>
          list <selected index> <enabled> <shown text>    (top to bottom)
          button <enabled> <caption>                     (top to bottom, then left to right)
  marks   mark <checked 0/1> <caption>                   (the Settings menu, top to bottom)

Needs the session's accessibility bus (DBUS_SESSION_BUS_ADDRESS) and a program started with
QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1. It knows nothing of the program but its title and the
Settings menu's caption, and finds the controls by their roles.
"""
import sys

import pyatspi

TITLE = "ペンドレル"
SETTINGS_MENU = "設定(S)"


def children(node):
    return [node.getChildAtIndex(i) for i in range(node.childCount)]


def descendants(node):
    for child in children(node):
        yield child
        yield from descendants(child)


def has(node, state):
    return node.getState().contains(state)


def main_frame():
    desktop = pyatspi.Registry.getDesktop(0)
    for application in children(desktop):
        for frame in children(application):
            if frame.getRoleName() == "frame" and frame.name == TITLE:
                return frame
    return None


def place(node):
    extents = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return extents.y, extents.x


def form(frame):
    print(f"window {1 if has(frame, pyatspi.STATE_SHOWING) else 0}")
    nodes = list(descendants(frame))
    lists = sorted((n for n in nodes if n.getRoleName() == "combo box"), key=place)
    for combo in lists:
        items = [item.name for item in descendants(combo) if item.getRoleName() == "list item"]
        index = items.index(combo.name) if combo.name in items else -1
        enabled = 1 if has(combo, pyatspi.STATE_ENABLED) else 0
        print(f"list\t{index}\t{enabled}\t{combo.name}")
    buttons = sorted((n for n in nodes if n.getRoleName() == "push button"), key=place)
    for button in buttons:
        print(f"button\t{1 if has(button, pyatspi.STATE_ENABLED) else 0}\t{button.name}")


def marks(frame):
    for bar in (n for n in descendants(frame) if n.getRoleName() == "menu bar"):
        for title in children(bar):
            if title.name != SETTINGS_MENU:
                continue
            for item in descendants(title):
                if item.getRoleName() in ("menu item", "check menu item", "radio menu item"):
                    checked = 1 if has(item, pyatspi.STATE_CHECKED) else 0
                    print(f"mark\t{checked}\t{item.name}")
            return


def main():
    commands = {"form": form, "marks": marks}
    if len(sys.argv) != 2 or sys.argv[1] not in commands:
        print(__doc__.strip().splitlines()[3], file=sys.stderr)
        return 2
    frame = main_frame()
    if frame is None:
        print("no window")
        return 1
    commands[sys.argv[1]](frame)
    return 0


if __name__ == "__main__":
    sys.exit(main())
