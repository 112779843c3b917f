"""A fresh Wine prefix in a private Xvfb, and the programs driven in it as a user would.

Real X input (xdotool), the clipboard (xclip), screen pixels and window properties (python-xlib),
and a probe cross-built from probe.cpp that reads windows from inside Wine (WM_GETTEXT and kin).
"""

import contextlib
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time

from Xlib import X, display as xdisplay

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "support"))
import xserver  # noqa: E402
from xserver import settled, start_xvfb, stop, wait_for  # noqa: E402,F401

PROGRAMS = ("symbolfill", "letterfill", "randomfill")
# Wine's 64-bit loader (Debian's wine64 package). `wine` is the 32-bit one, which starts a 64-bit
# program through a launcher process of its own: the probe, called often, is spared that.
WINE64 = shutil.which("wine64") or "/usr/lib/wine/wine64"
ARCHES = ("i686", "x86_64")


def build_dir(arch):
    """Where scripts/build-windows.sh builds for arch."""
    return os.path.join(ROOT, f"build-win32-{arch}")


def executable(arch, program):
    return os.path.join(build_dir(arch), program, f"{program}.exe")


def test_executable(arch, name):
    """A program of tests/wine, built on request (the wine_checks target)."""
    return os.path.join(build_dir(arch), "tests", "wine", f"{name}.exe")


def exit_unless_any_built(paths, what):
    """Ends the run as skipped (status 77, which CTest is told of) where none of paths is built: then
    there is nothing to test. Where some are, those missing fail their cases."""
    if not any(os.path.exists(path) for path in paths):
        print(f"{what}: none built, skipped")
        sys.exit(77)


def windows_path(unix_path):
    return "Z:" + unix_path.replace("/", "\\")


class Session:
    """One Xvfb and one 64-bit Wine prefix, which runs the 32-bit programs too."""

    def __init__(self):
        self.dir = tempfile.mkdtemp(prefix="wine-tests-")
        runtime = os.path.join(self.dir, "runtime")
        os.mkdir(runtime, 0o700)
        # Room for a window at twice the design's size.
        self._xvfb, display = start_xvfb("2560x1600x24")
        self.env = dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime,
                        WINEPREFIX=os.path.join(self.dir, "prefix"), WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LANG="ru_RU.UTF-8", LC_ALL="ru_RU.UTF-8")
        self.display = xdisplay.Display(display)
        self.log = open(os.path.join(self.dir, "wine.log"), "wb")
        self.drive_c = os.path.join(self.env["WINEPREFIX"], "drive_c")
        try:
            self._make_prefix()
            self.probe_exe = self._build_probe()
            # One wineserver for the run, and the processes Wine starts with the first program, all
            # writing to the log: a pipe they inherited would never close.
            self.start(["wineserver", "-p"]).wait(timeout=60)
            self.run(["wine", self.probe_exe, "codepage"])
        except BaseException:
            self.close()
            raise

    def _make_prefix(self):
        self.run(["wineboot", "-i"], timeout=240)
        self.run(["wineserver", "-w"], timeout=120)
        fonts = os.path.join(self.drive_c, "windows", "Fonts")
        for name in os.listdir("/usr/share/wine/fonts"):
            shutil.copy(os.path.join("/usr/share/wine/fonts", name), fonts)
        # Wine draws the Windows frame itself: there is no window manager.
        self.run(["wine", "reg", "add", r"HKCU\Software\Wine\X11 Driver", "/v", "Managed", "/d", "N", "/f"])
        self.run(["wineserver", "-w"], timeout=120)

    def _build_probe(self):
        out = os.path.join(self.dir, "probe.exe")
        subprocess.run(["x86_64-w64-mingw32-g++-win32", "-std=c++20", "-O2", "-municode", "-static", "-s",
                        os.path.join(HERE, "probe.cpp"), "-o", out, "-lgdi32", "-loleacc", "-lole32",
                        "-loleaut32", "-lversion"], check=True)
        return out

    @contextlib.contextmanager
    def pixels_per_inch(self, ppi):
        """The prefix's screen density for the programs started meanwhile; 96 again afterwards."""
        def set_to(value):
            self.run(["wine", "reg", "add", r"HKCU\Control Panel\Desktop", "/v", "LogPixels", "/t", "REG_DWORD",
                      "/d", str(value), "/f"])
        set_to(ppi)
        try:
            yield
        finally:
            set_to(96)

    def run(self, args, timeout=60, **kwargs):
        return subprocess.run(args, env=self.env, stdout=self.log, stderr=self.log, timeout=timeout, check=True,
                              **kwargs)

    def start(self, args, **kwargs):
        kwargs.setdefault("stdout", self.log)
        return subprocess.Popen(args, env=self.env, stderr=self.log, cwd=self.dir, **kwargs)

    def probe(self, *args, timeout=40):
        out = subprocess.run([WINE64, self.probe_exe, *args], env=self.env, capture_output=True, timeout=timeout)
        if out.returncode != 0:
            return None
        return json.loads(out.stdout.decode())

    def tool(self, *args, **kwargs):
        return subprocess.run(args, env=self.env, check=True, capture_output=True, timeout=30, **kwargs).stdout

    # Wine takes input in its own time: a short pause after each lets it keep pace.
    # What the input did is read back with a wait (settled, wait_for), never after a pause alone.
    def key(self, *keys):
        xserver.key(*keys, env=self.env, delay=40)
        time.sleep(0.15)

    def click_at(self, x, y):
        xserver.click_at(x, y, env=self.env)
        time.sleep(0.2)

    def type(self, text):
        self.tool("xdotool", "type", "--delay", "20", text)
        time.sleep(0.1)

    def set_clipboard(self, text):
        # xclip stays behind to serve the selection: nothing waits for its output.
        subprocess.run(["xclip", "-selection", "clipboard", "-i"], env=self.env, input=text.encode(), check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)

    def clipboard(self):
        return self.tool("xclip", "-selection", "clipboard", "-o", "-t", "UTF8_STRING").decode()

    def pixel(self, x, y):
        data = self.display.screen().root.get_image(x, y, 1, 1, X.ZPixmap, 0xFFFFFFFF).data
        return (data[2], data[1], data[0])

    def x_window(self, caption):
        """The top-level X window whose _NET_WM_NAME is caption."""
        name = self.display.intern_atom("_NET_WM_NAME")
        utf8 = self.display.intern_atom("UTF8_STRING")
        for window in self.display.screen().root.query_tree().children:
            prop = window.get_full_property(name, utf8)
            if prop and bytes(prop.value).decode("utf-8", "replace") == caption:
                return window
        return None

    def close(self):
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.display.close()
        stop(self._xvfb)
        self.log.close()
        shutil.rmtree(self.dir, ignore_errors=True)


class Program:
    """One running program and its main window, as the probe reads it."""

    def __init__(self, session, exe):
        self.session = session
        self.image = os.path.basename(exe)
        self.process = session.start(["wine", exe])
        self.window = session.probe("window")
        if self.window is None:
            self.kill()
            raise AssertionError(f"{exe}: no window appeared")

    def refresh(self):
        self.window = self.session.probe("window")
        return self.window

    def control(self, index):
        return self.window["controls"][index]

    def point(self, index, dx=None, dy=None):
        """A screen point inside control index: its centre unless told."""
        x, y, w, h = self.control(index)["rect"]
        ox, oy = self.window["origin"]
        return ox + x + (w // 2 if dx is None else dx), oy + y + (h // 2 if dy is None else dy)

    def client_point(self, x, y):
        ox, oy = self.window["origin"]
        return ox + x, oy + y

    def click(self, index):
        self.session.click_at(*self.point(index))

    def focused(self):
        return [i for i, c in enumerate(self.refresh()["controls"]) if c["focused"]]

    def read_list(self, memo=0):
        """The list's text as the clipboard gets it: select all, copy, read back (LF line ends)."""
        s = self.session
        s.set_clipboard("\x00unread")
        self.click(memo)
        s.key("ctrl+Home", "ctrl+shift+End", "ctrl+c")
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            text = s.clipboard()
            if text != "\x00unread":
                return text
            time.sleep(0.1)
        raise AssertionError("the list's text did not reach the clipboard")

    def close(self):
        """Alt+F4; the program's exit status."""
        self.session.key("alt+F4")
        return self.process.wait(timeout=30)

    def kill(self):
        end(self.session, self.process, self.image)


def end(session, process, image, timeout=30):
    """Ends a program as Alt+F4 does, by force where it does not take that (a busy window), and waits
    for the wine process that started it: the program itself, or for a 64-bit one the 32-bit launcher
    that ends with it. The probe's word on how each process of the image ended (None if it had)."""
    ended = session.probe("close", image, timeout=60) if process.poll() is None else None
    try:
        process.wait(timeout=timeout)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()
    return ended
