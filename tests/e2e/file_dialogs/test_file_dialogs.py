#!/usr/bin/env python3
"""The Open and Save dialogs of clsFile under Wine, driven from outside with xdotool.

Usage: python3 tests/e2e/file_dialogs/test_file_dialogs.py PATH/TO/dialog_probe.exe

dialog_probe.exe calls Win32File::F_GetFileDialog with the arguments it is given and writes
what the call returned, byte for byte, to a file. Each case below starts it once in one
private X display with openbox, works the real dialog with keys as a user would, and compares
the returned bytes; the flags show themselves in what the dialog does:

- Open, one file: the dialog has our title and belongs to the probe's window; a name that
  does not exist is refused with a message (file must exist), and so is a name without its
  extension, since Open gets no default extension; a typed name comes back as its full path.
- Open, one file, picked in the list: the list takes one file only.
- Open, several files: the list takes all three; the whole 1024-character buffer comes back
  (folder, names, NULs). One typed file: its path and the buffer's NULs.
- A path longer than the 256-character buffer: the dialog fails, the result is empty; with
  bSumFlg 1 the buffer holds 1024 characters and the path comes back, cut at its NUL.
- Save: an existing name asks before it is replaced (No keeps the dialog, Yes returns it);
  a new name is accepted even though the flags ask that the file exist (Wine's Save dialog
  ignores that flag); the default extension is added when given.
- Cancel (Open with several files, Save): the empty result, not a buffer of NULs.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1]))
from hosts import REPO, HostError, WineHost, check, run_test  # noqa: E402

OWNER_TITLE = "dialog probe owner"
OPEN_TITLE = "ファイルを開く"
SAVE_TITLE = "名前を付けて保存"
TEXT_FILTER = "テキスト (*.txt)|*.txt|すべてのファイル (*.*)|*.*|"
ALL_FILTER = "すべてのファイル (*.*)|*.*|"
SMALL, LARGE = 256, 1024


def wine_path(path):
    """A Linux path as Wine's drive Z: names it."""
    return "Z:" + str(path).replace("/", "\\")


class Dialogs:
    """One X session in which the probe shows one dialog after another."""

    def __init__(self, host, probe, work):
        self.host = host
        self.probe = probe
        self.work = work
        self.results = Path(tempfile.mkdtemp(prefix="pendrel-dialog-results-"))
        self._process = None
        self.dialog = None
        self.out = None
        self.case = 0

    # -- the probe -------------------------------------------------------------------------

    def show(self, open_flag, sum_flag, folder, *, title, filter_text=TEXT_FILTER, def_ext=""):
        """Starts the probe and waits until its dialog has the keyboard and is drawn."""
        self.case += 1
        self.out = self.results / f"result-{self.case}.hex"
        args = [wine_path(self.out), str(open_flag), str(sum_flag), filter_text,
                wine_path(folder), title, def_ext]
        self._process = subprocess.Popen(["wine", str(self.probe), *args], env=self.host.env,
                                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                         stdin=subprocess.DEVNULL, start_new_session=True)
        # Keys typed before the dialog has the focus go elsewhere; the first dialog of a
        # session also takes seconds to fill its list.
        self.dialog = self.wait(lambda: self._active_titled(title), 60,
                                f"no dialog titled {title!r} got the focus")
        self.settle(self.dialog)
        return self.dialog

    def result(self, timeout=20):
        """The bytes F_GetFileDialog returned, once the probe has ended."""
        try:
            code = self._process.wait(timeout)
        except subprocess.TimeoutExpired:
            raise HostError(f"the probe still runs {timeout} s after the dialog's last key; "
                            f"screen saved to {self.screenshot()}") from None
        if code != 0:
            raise HostError(f"the probe ended with code {code}")
        return bytes.fromhex(self.out.read_text().strip())

    def running(self):
        return self._process is not None and self._process.poll() is None

    def stop(self):
        if self.running():
            try:
                os.killpg(self._process.pid, signal.SIGKILL)
                self._process.wait(10)
            except (ProcessLookupError, subprocess.TimeoutExpired):
                pass
        shutil.rmtree(self.results, ignore_errors=True)

    # -- windows and keys ------------------------------------------------------------------

    def active(self):
        return self.host.run(["xdotool", "getactivewindow"], check=False).strip()

    def name(self, window):
        return self.host.run(["xdotool", "getwindowname", window], check=False).rstrip("\n")

    def transient_for(self, window):
        """The window that `window` belongs to, as Wine tells the window manager."""
        out = self.host.run(["xprop", "-id", window, "WM_TRANSIENT_FOR"], check=False)
        return int(out.rsplit("#", 1)[1], 16) if "window id #" in out else None

    def _active_titled(self, title):
        window = self.active()
        return window if window and self.name(window) == title else None

    def message_box(self, timeout=10):
        """The message box the dialog opened over itself, once it has the keyboard."""
        box = self.wait(self._box_over_dialog, timeout, "no message box came up over the dialog")
        self.settle(box)
        return box

    def _box_over_dialog(self):
        window = self.active()
        if window and window != self.dialog and self.transient_for(window) == int(self.dialog):
            return window
        return None

    def back_at_dialog(self, timeout=10):
        self.wait(lambda: self.active() == self.dialog, timeout,
                  "the dialog did not get the keyboard back")
        self.settle(self.dialog)

    def key(self, *keys):
        self.host.run(["xdotool", "key", "--delay", "60", *keys])

    def type(self, text):
        self.host.run(["xdotool", "type", "--delay", "60", text])

    def clear_name(self):
        # Wine's edit box has no Ctrl+A: select from the end to the start instead.
        self.key("End", "shift+Home", "BackSpace")

    def pick_all_in_list(self):
        """From the name box back into the file list: first item, then extend to the last."""
        self.key("shift+Tab")
        self.key("Home", "shift+End")

    def settle(self, window, timeout=10):
        """Waits until the window looks the same twice running: drawn, nothing pending."""
        rect = self.rect(window)
        previous = None
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            image = self._grab(rect)
            if image == previous:
                return
            previous = image
            time.sleep(0.3)

    def rect(self, window):
        out = self.host.run(["xwininfo", "-id", window])
        values = dict(line.strip().split(":", 1) for line in out.splitlines() if ":" in line)
        return tuple(int(values[k]) for k in ("Absolute upper-left X", "Absolute upper-left Y",
                                              "Width", "Height"))

    def _grab(self, rect):
        left, top, width, height = rect
        return subprocess.run(
            ["import", "-window", "root", "-crop", f"{width}x{height}+{left}+{top}", "+repage",
             "ppm:-"], env=self.host.env, capture_output=True, timeout=10).stdout

    def screenshot(self):
        path = Path(tempfile.mkdtemp(prefix="pendrel-dialog-shot-")) / "screen.png"
        self.host.run(["import", "-window", "root", str(path)], check=False)
        return path

    def wait(self, condition, timeout, message):
        deadline = time.monotonic() + timeout
        while not (value := condition()):
            if self._process is not None and self._process.poll() is not None:
                raise HostError(f"{message} (the probe ended with code "
                                f"{self._process.returncode})")
            if time.monotonic() > deadline:
                raise HostError(f"{message}; screen saved to {self.screenshot()}")
            time.sleep(0.1)
        return value


def whole_buffer(text, size=LARGE):
    """A UTF-16 buffer of `size` characters holding `text`, NUL-filled, as UTF-8 bytes."""
    return (text + "\0" * (size - len(text.encode("utf-16-le")) // 2)).encode("utf-8")


# -- the cases -------------------------------------------------------------------------------

def open_one(d, work):
    print("Open, one file (bOpenFlg -1, bSumFlg 0)", flush=True)
    dialog = d.show(-1, 0, work, title=OPEN_TITLE, def_ext="txt")
    owners = d.host.run(["xdotool", "search", "--name", f"^{OWNER_TITLE}$"]).split()
    check(d.transient_for(dialog) in [int(w) for w in owners],
          "the dialog has our Japanese title and belongs to the owner window")
    for name, why in (("missing.txt", "a name that does not exist"),
                      ("a", "a name without its extension (no default extension on Open)")):
        d.type(name)
        d.key("Return")
        d.message_box()
        check(d.running(), f"Open refuses {why}")
        d.key("Return")
        d.back_at_dialog()
        d.clear_name()
    d.type("b.txt")
    d.key("Return")
    result = d.result()
    check(result == wine_path(work / "b.txt").encode(), "the chosen file comes back as its "
          "full path, no NUL, no blank", repr(result))


def open_one_from_list(d, three, names):
    print("Open, one file, picked in the list", flush=True)
    d.show(-1, 0, three, title=OPEN_TITLE)
    d.pick_all_in_list()
    d.key("Return")
    result = d.result()
    check(result in [wine_path(three / n).encode("utf-8") for n in names],
          "the list takes one file only, without multiple selection", repr(result))


def open_several(d, three, names):
    print("Open, several files (bSumFlg -1)", flush=True)
    d.show(-1, -1, three, title=OPEN_TITLE)
    d.pick_all_in_list()
    d.key("Return")
    result = d.result()
    text = result.decode("utf-8")
    listed = text.rstrip("\0").split("\0")
    check(len(text) == LARGE and listed[0] == wine_path(three) and
          sorted(listed[1:]) == sorted(names),
          "three files: the whole 1024-character buffer with the folder and the three names",
          repr(result[:120]))
    check(result == whole_buffer("\0".join(listed) + "\0\0"),
          "each name ended by a NUL, one NUL more, the rest NUL")


def open_several_one_typed(d, work):
    print("Open, several allowed, one typed", flush=True)
    d.show(-1, -1, work, title=OPEN_TITLE)
    d.type("a.txt")
    d.key("Return")
    result = d.result()
    check(result == whole_buffer(wine_path(work / "a.txt")),
          "one file: its full path and the rest of the buffer NUL", repr(result[:80]))


def long_path(d, deep, sum_flag, expected, what):
    print(f"Open, a path of {len(wine_path(deep / 'long.txt'))} characters, bSumFlg {sum_flag}",
          flush=True)
    d.show(-1, sum_flag, deep, title=OPEN_TITLE)
    d.type("long.txt")
    d.key("Return")
    result = d.result()
    check(result == expected, what, repr(result[:80]))


def save_overwrite(d, work):
    print("Save of an existing name (bOpenFlg 0)", flush=True)
    d.show(0, 0, work, title=SAVE_TITLE)
    d.type("report.txt")
    d.key("Return")
    box = d.message_box()
    check(d.name(box) == SAVE_TITLE, "the dialog asks before replacing a file")
    d.key("n")
    d.back_at_dialog()
    check(d.running(), "No keeps the dialog open")
    d.key("Return")
    d.message_box()
    d.key("y")
    result = d.result()
    check(result == wine_path(work / "report.txt").encode(), "Yes returns the existing file",
          repr(result))


def save_new(d, work, def_ext, expected_name, what):
    print(f"Save of a new name, default extension {def_ext!r}", flush=True)
    d.show(0, 0, work, title=SAVE_TITLE, filter_text=ALL_FILTER, def_ext=def_ext)
    d.type("fresh")
    d.key("Return")
    result = d.result()
    check(result == wine_path(work / expected_name).encode(), what, repr(result))


def cancel(d, work, open_flag, sum_flag, what):
    print(f"Cancel (bOpenFlg {open_flag}, bSumFlg {sum_flag})", flush=True)
    d.show(open_flag, sum_flag, work, title=OPEN_TITLE if open_flag == -1 else SAVE_TITLE)
    d.key("Escape")
    check(d.result() == b"", what)


# -- the run ---------------------------------------------------------------------------------

def make_files(work):
    for name in ("a.txt", "b.txt", "report.txt"):
        (work / name).write_bytes(b"")
    three = work / "three"
    names = ["一覧.txt", "one.txt", "two.txt"]
    three.mkdir()
    for name in names:
        (three / name).write_bytes(b"")
    # A folder whose file's full path is 258 characters: past the 256 of the small buffer,
    # within MAX_PATH.
    base = wine_path(work)
    deep = work / ("d" * (258 - len(base) - len("\\") - len("\\long.txt")))
    deep.mkdir()
    (deep / "long.txt").write_bytes(b"")
    assert len(wine_path(deep / "long.txt")) == 258
    return three, names, deep


def run(probe):
    prefix = os.environ.get("PENDREL_E2E_PREFIX")
    work = Path(tempfile.mkdtemp(prefix="pendrel-dialogs-"))
    try:
        three, names, deep = make_files(work)
        with WineHost(probe, window_manager=True, prefix=prefix) as host:
            subprocess.run([str(REPO / "scripts" / "wine-prefix.sh")], env=host.env,
                           check=True, timeout=300, stdout=subprocess.DEVNULL)
            d = Dialogs(host, probe, work)
            try:
                open_one(d, work)
                open_one_from_list(d, three, names)
                open_several(d, three, names)
                open_several_one_typed(d, work)
                long_path(d, deep, 0, b"",
                          "a path longer than the 256-character buffer: the dialog fails, "
                          "the result is empty")
                long_path(d, deep, 1, wine_path(deep / "long.txt").encode(),
                          "bSumFlg 1: the 1024-character buffer holds it, cut at its NUL")
                save_overwrite(d, work)
                save_new(d, work, "", "fresh",
                         "Save takes a new name although the file must exist, as it stands")
                save_new(d, work, "dat", "fresh.dat", "Save adds the default extension")
                cancel(d, work, -1, -1, "cancelled Open of several files: the empty text")
                cancel(d, work, 0, 0, "cancelled Save without a default extension: the empty "
                       "text")
            finally:
                d.stop()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    if len(sys.argv) != 2:
        print(__doc__.strip().splitlines()[2], file=sys.stderr)
        return 2
    probe = Path(sys.argv[1]).resolve()

    def body():
        if not probe.is_file():
            raise HostError(f"no probe at {probe}")
        run(probe)

    return run_test("test_file_dialogs", body)


if __name__ == "__main__":
    sys.exit(main())
