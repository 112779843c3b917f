"""An X server of one's own: Xvfb on a display it picks itself, for the black-box
suites, the Wine suite and the benchmarks.

As a program, `xserver.py COMMAND [ARGS...]` runs the command with DISPLAY set to a
fresh server and XDG_RUNTIME_DIR to a private folder, and ends both after it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SCREEN = "1280x1024x24"


def wait_for(condition, timeout=60.0, interval=0.05, what="condition"):
    """Polls until condition() returns something true, and returns it; past the deadline, TimeoutError."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(f"timed out waiting for {what}")
        time.sleep(interval)


def settled(value, expected, timeout=60.0, interval=0.05):
    """value() once it equals expected, or what it is at the deadline: for an assertEqual to report."""
    deadline = time.monotonic() + timeout
    while True:
        current = value()
        if current == expected or time.monotonic() > deadline:
            return current
        time.sleep(interval)


def start_xvfb(screen=SCREEN):
    """A new Xvfb, once it accepts clients: (process, display name such as ":1").

    -noreset: a server resets when its last client leaves and refuses clients
    meanwhile, so a window manager started just after a short-lived client (the
    accessibility bus's launcher) would fail to open the display on a loaded machine."""
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-noreset", "-screen", "0", screen, "-nolisten",
                             "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as reader:
        number = reader.readline().strip()  # written once the server is ready
    if not number:
        xvfb.wait()
        raise RuntimeError("Xvfb did not start")
    return xvfb, ":" + number


def key(*keys, env=None, delay=30):
    """Real key presses (xdotool names: "ctrl+c", "Return"), one after the other."""
    subprocess.run(["xdotool", "key", "--delay", str(delay), *keys], env=env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL)


def click_at(x, y, env=None):
    """A left click with the real pointer at x, y on the screen."""
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], env=env, check=True, timeout=60,
                   stdout=subprocess.DEVNULL)


def stop(process, timeout=30):
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait()


def main(argv):
    if not argv:
        sys.exit("usage: xserver.py COMMAND [ARGS...]")
    xvfb, display = start_xvfb()
    runtime = tempfile.mkdtemp(prefix="xserver-")
    try:
        os.chmod(runtime, 0o700)
        return subprocess.run(argv, env=dict(os.environ, DISPLAY=display, XDG_RUNTIME_DIR=runtime)).returncode
    finally:
        stop(xvfb)
        shutil.rmtree(runtime, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
