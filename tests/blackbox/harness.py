"""Runs built programs as a user meets them: a real X server, a window manager,
and the accessibility bus through which the test reads the windows back.

Run scripts that use it inside `dbus-run-session` with Debian's python3 (it has pyatspi).
"""

import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "support"))
import xserver  # noqa: E402
from xserver import settled, start_xvfb, wait_for  # noqa: E402,F401

# How long a wait may take: long enough for a loaded machine, short of the suite's ctest limit.
DEFAULT_TIMEOUT = 60.0


class Session:
    """A session's servers, ended last first with it, and its private runtime folder."""

    environment = {}  # what the servers and programs get besides this process's own environment

    def __init__(self, prefix):
        self._processes = []
        self.atspi = None
        self.runtime = tempfile.mkdtemp(prefix=prefix)
        os.chmod(self.runtime, 0o700)

    def _spawn(self, argv):
        process = subprocess.Popen(argv, env={**os.environ, **self.environment}, stdin=subprocess.DEVNULL,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self._processes.append(process)
        return process

    def _start_accessibility(self):
        self._spawn(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"])
        import pyatspi  # only once the bus is up
        self.atspi = pyatspi

    def close(self):
        for process in reversed(self._processes):
            with contextlib.suppress(ProcessLookupError):
                process.terminate()
        for process in reversed(self._processes):
            try:
                process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        shutil.rmtree(self.runtime, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Desktop(Session):
    """An X server of its own (Xvfb), optionally a window manager, and the AT-SPI bus."""

    def __init__(self, window_manager="openbox", accessibility=True):
        super().__init__("desktop-")
        try:
            self._start(window_manager, accessibility)
        except BaseException:
            self.close()  # nothing started is left behind
            raise

    def _start(self, window_manager, accessibility):
        xvfb, self.display = start_xvfb()
        self._processes.append(xvfb)
        os.environ["DISPLAY"] = self.display
        os.environ["XDG_RUNTIME_DIR"] = self.runtime
        if accessibility:
            self._start_accessibility()
        if window_manager:
            self._spawn([window_manager])
            wait_for(lambda: "_NET_SUPPORTING_WM_CHECK(WINDOW)" in self._root_property("_NET_SUPPORTING_WM_CHECK"),
                     what="the window manager")
        # The first synthetic key on a new server can be lost while the keyboard
        # is being set up: spend it on a key that does nothing.
        self.key("shift")

    def _root_property(self, name):
        return subprocess.run(["xprop", "-root", name], capture_output=True, text=True).stdout

    def start(self, executable, home=None, env=None, wrapper=()):
        return Program(self, executable, home=home, env=env, wrapper=wrapper)

    def key(self, *keys):
        xserver.key(*keys)

    def click_at(self, x, y):
        xserver.click_at(x, y)

    def pixel(self, x, y):
        """The colour on screen at x, y, as (red, green, blue)."""
        out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                             capture_output=True, text=True, check=True).stdout
        # "0,0: (0,128,128)  #008080  srgb(0,128,128)"
        values = out.splitlines()[-1].split("(")[1].split(")")[0]
        return tuple(int(float(v)) for v in values.split(",")[:3])

    def screenshot(self, path, x, y, width, height):
        subprocess.run(["import", "-window", "root", "-crop", f"{width}x{height}+{x}+{y}", "+repage", path],
                       check=True)

class Program:
    """One running program, read back through the accessibility bus."""

    def __init__(self, desktop, executable, home=None, env=None, wrapper=()):
        """env: variables over the test's own, None for one to leave out.
        wrapper: a command that runs the program in its place (prlimit …), exec'ing it."""
        self.desktop = desktop
        self.atspi = desktop.atspi
        self.name = os.path.basename(executable)
        environment = dict(os.environ)
        environment.update({"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_QPA_PLATFORM": "xcb",
                            "QT_ACCESSIBILITY": "1"})
        environment.pop("QT_QPA_PLATFORM_PLUGIN_PATH", None)
        if home:
            environment["HOME"] = home
        for name, value in (env or {}).items():  # None takes a variable away
            if value is None:
                environment.pop(name, None)
            else:
                environment[name] = value
        # A file, not a pipe: a program that writes much must not block on it.
        self.output = tempfile.TemporaryFile()
        self.process = subprocess.Popen([*wrapper, executable], env=environment, stdin=subprocess.DEVNULL,
                                        stdout=self.output, stderr=subprocess.STDOUT)
        self.application = None
        if self.atspi:
            self.application = wait_for(self._find_application, what=f"{self.name} on the accessibility bus")

    def _find_application(self):
        if self.process.poll() is not None:
            self.output.seek(0)
            raise RuntimeError(f"{self.name} ended with {self.process.returncode}: {self.output.read()!r}")
        desktop = self.atspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.name == self.name:
                return app
        return None

    def windows(self):
        return [self.application.getChildAtIndex(i) for i in range(self.application.childCount)]

    def window(self, caption, timeout=DEFAULT_TIMEOUT):
        return wait_for(lambda: next((w for w in self.windows() if w.name == caption), None), timeout,
                        what=f"window {caption!r}")

    def controls(self, window):
        """The window's controls, in creation order, as (role name, accessible) pairs."""
        found = []

        def walk(node):
            for i in range(node.childCount):
                child = node.getChildAtIndex(i)
                if child.getRoleName() in ("text", "push button", "label"):
                    found.append(child)
                walk(child)

        walk(window)
        return found

    def text(self, accessible):
        return accessible.queryText().getText(0, -1)

    def set_text(self, accessible, text):
        accessible.queryEditableText().setTextContents(text)

    def extents(self, accessible):
        e = accessible.queryComponent().getExtents(self.atspi.DESKTOP_COORDS)
        return e.x, e.y, e.width, e.height

    def is_focused(self, accessible):
        return accessible.getState().contains(self.atspi.STATE_FOCUSED)

    def focused(self, window):
        return next((c for c in self.controls(window) if self.is_focused(c)), None)

    def click(self, accessible):
        x, y, w, h = self.extents(accessible)
        self.desktop.click_at(x + w // 2, y + h // 2)

    def x_window(self, caption):
        """The X window id of the top-level window with this caption."""
        out = subprocess.run(["xdotool", "search", "--pid", str(self.process.pid), "--name", f"^{caption}$"],
                             capture_output=True, text=True).stdout.split()
        return int(out[0]) if out else None

    def is_active(self, caption):
        """Whether the window manager has made this window the active one (keyboard input goes to it)."""
        wid = self.x_window(caption)
        active = self.desktop._root_property("_NET_ACTIVE_WINDOW").rsplit(" ", 1)[-1].strip()
        return wid is not None and active.startswith("0x") and int(active, 16) == wid

    def x_property(self, caption, name):
        wid = wait_for(lambda: self.x_window(caption), what=f"X window {caption!r}")
        return subprocess.run(["xprop", "-id", str(wid), name], capture_output=True, text=True).stdout

    def outer_geometry(self, caption):
        """The window's frame rectangle on screen: client place and size plus the frame's extents."""
        wid = wait_for(lambda: self.x_window(caption), what=f"X window {caption!r}")
        info = subprocess.run(["xwininfo", "-id", str(wid)], capture_output=True, text=True).stdout
        values = {}
        for line in info.splitlines():
            key, _, value = line.strip().partition(":")
            values[key] = value.strip()
        x, y = int(values["Absolute upper-left X"]), int(values["Absolute upper-left Y"])
        width, height = int(values["Width"]), int(values["Height"])
        extents = subprocess.run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], capture_output=True,
                                 text=True).stdout
        left = right = top = bottom = 0
        if "=" in extents:
            left, right, top, bottom = (int(v) for v in extents.split("=")[1].split(","))
        return (x - left, y - top, width + left + right, height + top + bottom), (width, height)

    def wait_exit(self, timeout=DEFAULT_TIMEOUT):
        return self.process.wait(timeout=timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            try:
                self.process.wait(timeout=5)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.output.close()


class ProgramTestCase(unittest.TestCase):
    """Tests that share one desktop and start the program afresh for each case.

    setUp leaves the program in self.program, its window in self.window and its
    controls in self.controls, once the first of them (the list) holds the focus.
    """

    executable = None
    caption = None

    @classmethod
    def setUpClass(cls):
        cls.desktop = Desktop()

    @classmethod
    def tearDownClass(cls):
        cls.desktop.close()

    def setUp(self):
        self.program = self.desktop.start(self.executable, home=self.home(), wrapper=self.wrapper())
        self.addCleanup(self.program.close)
        self.window = self.program.window(self.caption)
        self.controls = self.program.controls(self.window)
        wait_for(lambda: self.program.is_focused(self.controls[0]), what="the list to hold the focus")
        # Keys go to the active window: wait until the window manager has activated this one.
        wait_for(lambda: self.program.is_active(self.caption), what="the window to be active")

    def home(self):
        """The HOME the program starts with; None keeps the test's own."""
        return None

    def wrapper(self):
        """A command the program is started through (see Program); none by default."""
        return ()


def main():
    """Runs the calling module's tests and exits 1 on a failure, 77 (skipped) when no test ran: a
    suite skipped whole (in setUpModule or setUpClass) reports no test run and one skip, not a pass."""
    result = unittest.main(verbosity=2, exit=False).result
    skipped_tests = sum(1 for test, _ in result.skipped if isinstance(test, unittest.TestCase))
    sys.exit(1 if not result.wasSuccessful() else 77 if result.testsRun == skipped_tests else 0)
