"""The pages with a real screen reader: Chromium, visible on an X desktop with the accessibility
bus, and Orca reading it (tests/blackbox/screen_reader.py); keys in by xdotool, Orca's speech out.
Each control must say its name and role as the user tabs to it, and the error box its title and
message.

Usage: screen_reader.py SITE (inside dbus-run-session, with Debian's python3)."""

import contextlib
import functools
import getpass
import http.server
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "blackbox"))
from named_controls import WINDOWS  # noqa: E402
from screen_reader import ScreenReaderDesktop, main  # noqa: E402

SITE = os.path.abspath(sys.argv.pop(1))
# What Orca 43 calls each kind of control on a page.
ROLES = {"list": "entry", "field": "entry", "button": "push button"}

desktop = None
server = None


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


def setUpModule():
    global desktop, server
    # Orca will not start beside another of the same user's, and must not replace one a user relies on.
    if subprocess.run(["pgrep", "-x", "-u", getpass.getuser(), "orca"], stdout=subprocess.DEVNULL).returncode == 0:
        raise unittest.SkipTest("an Orca of this user is running")
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(QuietHandler, directory=SITE))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    desktop = ScreenReaderDesktop()


def tearDownModule():
    if desktop:
        desktop.close()
    if server:
        server.shutdown()
        server.server_close()


def spoken_as(control):
    return f'{control["label"]} {ROLES[control["kind"]]}.'


class PageWithScreenReader(unittest.TestCase):
    def open(self, program):
        """Chromium on the program's page, as an app window; the utterances from its start on."""
        profile = tempfile.mkdtemp(prefix="chromium-orca-")
        self.addCleanup(shutil.rmtree, profile, True)
        # No offer to translate the Russian page, whose bubble would take the focus first.
        os.makedirs(os.path.join(profile, "Default"))
        with open(os.path.join(profile, "Default", "Preferences"), "w") as f:
            json.dump({"translate": {"enabled": False}}, f)
        since = desktop.mark()
        url = f"http://127.0.0.1:{server.server_address[1]}/{program}/index.html"
        # --test-type: no bar warning of --no-sandbox above the page, which would take the focus.
        root = ["--no-sandbox"] if os.getuid() == 0 else []
        chromium = subprocess.Popen(
            ["chromium", *root, "--test-type", f"--user-data-dir={profile}", "--no-first-run", "--no-default-browser-check",
             "--disable-features=Translate,TranslateUI", "--password-store=basic", "--disable-gpu",
             "--force-renderer-accessibility", "--window-size=800,600", f"--app={url}"],
            env={**os.environ, "HOME": profile, "XDG_CONFIG_HOME": os.path.join(profile, "config"),
                 "XDG_CACHE_HOME": os.path.join(profile, "cache")},
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.end, chromium)
        return since

    @staticmethod
    def end(chromium):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(chromium.pid, signal.SIGTERM)
        try:
            chromium.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(chromium.pid, signal.SIGKILL)
            chromium.wait()

    @staticmethod
    def loaded(caption, since):
        """Waits until Orca has met the page: its load finished, or the list that holds the focus at start."""
        desktop.wait_said(lambda said: any(s in (f"Finished loading {caption}.", "Список entry.") for s in said),
                          since=since, timeout=60, what=f"the page {caption}")

    def key(self, key, says, what):
        since = desktop.mark()
        subprocess.run(["xdotool", "key", key], check=True)
        return desktop.wait_said(lambda said: says in said, since=since, what=what)

    def test_each_control_says_its_name_and_role_in_tab_order(self):
        for program in ("symbolfill", "letterfill", "randomfill"):
            with self.subTest(program):
                design = WINDOWS[program]
                order = sorted(design["controls"], key=lambda c: c["tab"])
                # The list holds the focus at start; Orca may say so before the page's load is done, or
                # not at all on a loaded machine, so Shift+Tab comes back to it at the end.
                self.loaded(design["caption"], self.open(program))
                for control in order[1:]:
                    self.key("Tab", spoken_as(control), f"Tab to {control['label']}")
                for control in reversed(order[:-1]):
                    self.key("shift+Tab", spoken_as(control), f"Shift+Tab to {control['label']}")
                self.doCleanups()

    def test_the_lines_of_a_click_are_read_in_the_list(self):
        self.loaded(WINDOWS["symbolfill"]["caption"], self.open("symbolfill"))
        self.key("Tab", "Символ 1 entry.", "Tab to the first field")
        subprocess.run(["xdotool", "type", "--delay", "50", "first"], check=True)
        self.key("Tab", "Заполнить push button.", "Tab to the button")
        subprocess.run(["xdotool", "key", "space"], check=True)
        since = desktop.mark()
        for _ in range(2):
            subprocess.run(["xdotool", "key", "shift+Tab"], check=True)
        desktop.wait_said(lambda said: any(s.startswith("Список entry") for s in said), since=since,
                          what="back on the list")
        # To the end and back to the start: Orca reads the line the caret reaches, the click's first.
        # Ctrl stays down until Orca has spoken, as it reads the keys' state when the caret moves.
        for key, heard in (("End", lambda said: len(said) > 0), ("Home", lambda said: any("first" in s for s in said))):
            since = desktop.mark()
            subprocess.run(["xdotool", "keydown", "ctrl", "key", key], check=True)
            try:
                desktop.wait_said(heard, since=since, what=f"ctrl+{key} in the list")
            finally:
                subprocess.run(["xdotool", "keyup", "ctrl"], check=True)

    def test_the_error_box_is_read_as_an_alert_with_its_message(self):
        design = WINDOWS["letterfill"]
        self.loaded(design["caption"], self.open("letterfill"))
        self.key("Tab", "Заполнить push button.", "Tab to the button")
        since = desktop.mark()
        subprocess.run(["xdotool", "key", "space"], check=True)
        said = desktop.wait_said(lambda said: "File not found." in said and "OK push button." in said, since=since,
                                 what="the error box's message and its OK")
        self.assertTrue(any(design["title"] in s for s in said), said)
        self.key("Escape", "Заполнить push button.", "the focus back on the button")


if __name__ == "__main__":
    main()
