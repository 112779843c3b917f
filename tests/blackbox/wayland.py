"""A Wayland desktop for the black-box tests: weston on its headless backend, the
accessibility bus, and the compositor's own view of the windows.

Headless weston has no seat: there is no keyboard or pointer to drive. The tests
press buttons through the bus's Action interface and set fields through its
EditableText, as a screen reader does. What the compositor shows (each window's
title, app id, place and size) is read from its scene-graph debug stream, and
what it draws from its screenshooter; both need weston's --debug.

Run scripts that use it inside `dbus-run-session` with Debian's python3 (it has pyatspi).
"""

import os
import re
import shutil
import subprocess
import tempfile

from harness import Program, Session, wait_for

WIDTH, HEIGHT = 1280, 1024
BACKGROUND = (64, 0, 64)  # a colour no window or icon here is painted in

# One view of the scene graph, e.g.
#   View 0 (role xdg_toplevel, PID 1, surface ID 7, top-level window 'Символы' of symbolfill, 0x…):
#           position: (190, 417) -> (619, 806)
TOPLEVEL = re.compile(r"^\s*View \d+ \(role xdg_toplevel, PID (\d+), .*top-level window '(.*)' of (\S+), 0x[0-9a-f]+\):\n"
                      r"\s*position: \((-?\d+), (-?\d+)\) -> \((-?\d+), (-?\d+)\)", re.M)

# No panel and no animations: a screenshot shows the windows as they stand, on one plain colour.
CONFIG = f"""[core]
idle-time=0

[shell]
panel-position=none
startup-animation=none
animation=none
close-animation=none
focus-animation=none
background-image=
background-color=0xff{BACKGROUND[0]:02x}{BACKGROUND[1]:02x}{BACKGROUND[2]:02x}
"""


class Toplevel:
    """A top-level window as the compositor holds it: its frame's place and size on the output."""

    def __init__(self, pid, title, app_id, left, top, right, bottom):
        self.pid, self.title, self.app_id = pid, title, app_id
        self.x, self.y, self.width, self.height = left, top, right - left, bottom - top

    def __repr__(self):
        return f"Toplevel({self.title!r} of {self.app_id}, {self.width}x{self.height} at {self.x},{self.y})"


class Screenshot:
    """The whole output as the compositor drew it (the screenshooter's PNG), pixel by pixel."""

    def __init__(self, png):
        size = subprocess.run(["identify", "-format", "%w %h", png], capture_output=True, check=True).stdout
        self.width, self.height = map(int, size.split())
        self._rgb = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
        if len(self._rgb) != self.width * self.height * 3:
            raise ValueError(f"{png}: {len(self._rgb)} bytes for {self.width} x {self.height}")

    def pixel(self, x, y):
        i = (y * self.width + x) * 3
        return tuple(self._rgb[i:i + 3])


class WaylandDesktop(Session):
    """weston on its headless backend, optionally with the AT-SPI bus, as one Wayland session.

    scale is the output's: 2 for a high-density screen, where a logical pixel is two
    by two of the screenshot's."""

    def __init__(self, accessibility=True, scale=1):
        super().__init__("wayland-desktop-")
        self.scale = scale
        config = os.path.join(self.runtime, "weston.ini")
        with open(config, "w") as out:
            out.write(CONFIG + f"\n[output]\nname=headless\nscale={scale}\n")
        self.socket = "wayland-test"
        # A Wayland session and nothing else: Qt must not find an X server to fall back to.
        os.environ.pop("DISPLAY", None)
        self.environment = {"XDG_RUNTIME_DIR": self.runtime, "WAYLAND_DISPLAY": self.socket,
                            "XDG_SESSION_TYPE": "wayland"}
        self.log = os.path.join(self.runtime, "weston.log")
        try:
            self._start(config, accessibility)
        except BaseException:
            self.close()  # nothing started is left behind
            raise

    def _start(self, config, accessibility):
        self._spawn(["weston", "--backend=headless-backend.so", f"--socket={self.socket}", f"--config={config}",
                     f"--width={WIDTH}", f"--height={HEIGHT}", "--use-pixman", "--idle-time=0",
                     "--debug", f"--log={self.log}"])
        wait_for(lambda: self._scene_graph_ready(), what="weston")
        if accessibility:
            self._start_accessibility()

    def _run(self, argv, **kwargs):
        return subprocess.run(argv, env={**os.environ, **self.environment}, timeout=10, **kwargs)

    def _scene_graph_ready(self):
        if self._processes[0].poll() is not None:
            with open(self.log, errors="replace") as log:
                raise RuntimeError(f"weston ended: {log.read()[-2000:]}")
        return os.path.exists(os.path.join(self.runtime, self.socket)) and "Output 0" in self.scene_graph()

    def scene_graph(self):
        return self._run(["weston-debug", "scene-graph"], capture_output=True, text=True).stdout

    def toplevels(self):
        """Every top-level window the compositor shows, in its stacking order (topmost first)."""
        return [Toplevel(int(pid), title, app_id, *map(int, box))
                for pid, title, app_id, *box in TOPLEVEL.findall(self.scene_graph())]

    def toplevel(self, title, pid=None):
        """The compositor's window of this title (of this process), once it is shown."""
        return wait_for(lambda: next((t for t in self.toplevels()
                                      if t.title == title and pid in (None, t.pid)), None),
                        what=f"the compositor's window {title!r}")

    def screenshot(self):
        folder = tempfile.mkdtemp(dir=self.runtime)
        try:
            self._run(["weston-screenshooter"], cwd=folder, check=True, stdout=subprocess.DEVNULL,
                      stderr=subprocess.DEVNULL)
            (name,) = os.listdir(folder)
            return Screenshot(os.path.join(folder, name))
        finally:
            shutil.rmtree(folder, ignore_errors=True)

    def start(self, executable, home=None, env=None, title=None):
        """Starts a program natively on this desktop; title is its name on the bus where that is not its file's."""
        return WaylandProgram(self, executable, home=home, title=title,
                              env={**self.environment, "QT_QPA_PLATFORM": "wayland", **(env or {})})


class WaylandProgram(Program):
    """A program on the Wayland desktop: pressed and typed into through the accessibility bus."""

    def __init__(self, desktop, executable, home=None, env=None, title=None):
        self._title = title
        super().__init__(desktop, executable, home=home, env=env)

    def _find_application(self):
        self.name = self._title or self.name
        return super()._find_application()

    def press(self, accessible, action="Press"):
        actions = accessible.queryAction()
        names = [actions.getName(i) for i in range(actions.nActions)]
        if action not in names:
            raise AssertionError(f"no action {action!r} among {names}")
        actions.doAction(names.index(action))

    click = press  # no pointer on a seatless compositor

    def toplevel(self, title):
        return self.desktop.toplevel(title, self.process.pid)
