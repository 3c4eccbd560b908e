"""Reads a program's windows over the accessibility bus, as a screen reader does.

`windows(env)` reads every showing top-level window of every application on the bus that a
session (`NativeHost(accessibility=True)`) started: its role, name, the labels it is labelled
by, and its showing children, as the screen reader Orca would hear them.

Each read runs in a fresh process of Debian's Python (`python3-pyatspi` and its GObject
bindings live there, not in every interpreter that may run the tests), so no cache of an
earlier read can stand in for what is on the screen now, and a stuck read ends at its time
limit. Run as a script, this file is that reader: it prints the windows as JSON.
"""
import json
import os
import subprocess
import sys
from pathlib import Path

# The interpreter that has pyatspi: Debian's own, unless told otherwise.
READER_PYTHON = os.environ.get("PENDREL_ATSPI_PYTHON") or (
    "/usr/bin/python3" if Path("/usr/bin/python3").exists() else sys.executable)


class AccessibilityError(RuntimeError):
    pass


def windows(env, timeout=20):
    """Every showing top-level window on the accessibility bus of the session bus that `env`
    names (DBUS_SESSION_BUS_ADDRESS), as nested dicts: role, name, text (when it has a text of
    its own), the labels it is labelled by, showing children."""
    env = dict(env)
    # The accessibility bus is found through the session bus, not through a property of
    # whatever X display the caller has.
    for name in ("AT_SPI_BUS_ADDRESS", "DISPLAY", "NO_AT_BRIDGE"):
        env.pop(name, None)
    try:
        done = subprocess.run([READER_PYTHON, __file__], env=env, capture_output=True,
                              text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise AccessibilityError(f"reading the accessibility bus took over {timeout} s")
    if done.returncode != 0:
        raise AccessibilityError(f"the reader failed: {done.stderr.strip()[-500:]}")
    return json.loads(done.stdout)


def walk(node):
    """The node and everything under it, depth first."""
    yield node
    for child in node["children"]:
        yield from walk(child)


def message_boxes(windows):
    """The message boxes on the screen as (title, icon shown, text): an alert whose image
    child is the icon and whose label child is the text."""
    boxes = []
    for window in windows:
        if window["role"] != "alert":
            continue
        nodes = list(walk(window))[1:]
        icon = any(n["role"] in ("image", "icon") for n in nodes)
        text = "\n".join(n["name"] for n in nodes if n["role"] == "label" and n["name"])
        boxes.append((window["name"], icon, text))
    return boxes


def dialog(windows, title):
    """The showing dialog of that title, or None."""
    return next((w for w in windows if w["role"] == "dialog" and w["name"] == title), None)


# -- the reader, in Debian's Python ------------------------------------------------------------

def _read(node, pyatspi):
    entry = {"role": node.getRoleName(), "name": node.name or "", "children": []}
    try:
        entry["text"] = node.queryText().getText(0, -1)
    except NotImplementedError:
        pass
    # A list is named by its value; the label beside it says what it is for.
    labels = [relation.getTarget(i).name
              for relation in node.getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for i in range(relation.getNTargets())]
    if labels:
        entry["labelled_by"] = labels
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        # Only what is on the screen: closed menus and lists are left out, as a screen
        # reader leaves them.
        if child is not None and child.getState().contains(pyatspi.STATE_SHOWING):
            entry["children"].append(_read(child, pyatspi))
    return entry


def _main():
    import pyatspi  # only in Debian's Python

    windows = []
    for application in pyatspi.Registry.getDesktop(0):
        if application is None:
            continue
        for index in range(application.childCount):
            window = application.getChildAtIndex(index)
            if window is not None and window.getState().contains(pyatspi.STATE_SHOWING):
                entry = _read(window, pyatspi)
                entry["application"] = application.name or ""
                windows.append(entry)
    json.dump(windows, sys.stdout, ensure_ascii=False)
    return 0


if __name__ == "__main__":
    sys.exit(_main())
