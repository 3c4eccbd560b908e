"""Answers the desktop portal's remote-desktop dialog (xdg-desktop-portal-gnome) over the
accessibility bus, as a user does with the mouse: waits for the dialog, then either picks the
first monitor, allows remote interaction and presses Share, or presses Cancel.

Run with Debian's Python (pyatspi) inside the session:
  portal_dialog.py share|cancel [TIMEOUT_SECONDS]
Prints what it did, one line each; exits 1 where no dialog came.
"""
import sys
import time

import pyatspi

PORTAL = "xdg-desktop-portal-gnome"


def walk(node, found=None):
    found = [] if found is None else found
    found.append(node)
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            walk(child, found)
    return found


def dialog():
    for app in pyatspi.Registry.getDesktop(0):
        if app is not None and app.name == PORTAL:
            for window in app:
                if window is not None and window.name == "Remote desktop":
                    return walk(window)
    return None


def act(nodes, role, name):
    """The first action (click, toggle) of the node with `role` whose name is `name`, or
    whose name ends with it (GTK names a button by its mnemonic and its label)."""
    for node in nodes:
        if node.getRoleName() == role and (node.name == name or node.name.endswith(" " + name)):
            action = node.queryAction()
            print(f"{action.getName(0)} {role} {name!r}: {action.doAction(0)}", flush=True)
            return
    raise SystemExit(f"no {role} {name!r} in the dialog")


def main():
    answer = sys.argv[1]
    deadline = time.monotonic() + (float(sys.argv[2]) if len(sys.argv) > 2 else 30)
    nodes = dialog()
    while nodes is None and time.monotonic() < deadline:
        time.sleep(0.2)
        nodes = dialog()
    if nodes is None:
        print("no dialog", flush=True)
        return 1
    if answer == "cancel":
        act(nodes, "push button", "Cancel")
        return 0
    monitors = [n for n in nodes if n.getRoleName() == "list item"
                and n.parent is not None and n.parent.getRoleName() == "list"
                and not any(c.getRoleName() == "check box" for c in walk(n))]
    if not monitors:
        raise SystemExit("no monitor to pick in the dialog")
    monitor = monitors[0]
    picked = monitor.parent.querySelection().selectChild(monitor.getIndexInParent())
    print(f"picked monitor {monitor.name!r}: {picked}", flush=True)
    act(nodes, "check box", "Allow remote interaction")
    act(nodes, "push button", "Share")
    return 0


if __name__ == "__main__":
    sys.exit(main())
