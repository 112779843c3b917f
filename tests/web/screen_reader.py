"""The pages with a real screen reader: Chromium and Firefox ESR, each visible on an X desktop with
the accessibility bus, and Orca reading them (tests/blackbox/screen_reader.py); keys in by xdotool,
Orca's speech out. Each control must say its name and role as the user tabs to it, a click's first
line must be read in the list, and the error box its title and message.

Usage: screen_reader.py SITE [ChromiumPages | FirefoxPages] (inside dbus-run-session, with Debian's
python3); both browsers by default."""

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
from harness import wait_for  # noqa: E402
from named_controls import WINDOWS  # noqa: E402
from harness import main  # noqa: E402
from screen_reader import ScreenReaderDesktop  # noqa: E402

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


class Chromium:
    application = "Chromium"  # its name on the accessibility bus
    # Orca reads the box's title and message as the box opens.
    box_read_on_opening = True

    @staticmethod
    def command(profile, url):
        # No offer to translate the Russian page, whose bubble would take the focus first.
        os.makedirs(os.path.join(profile, "Default"))
        with open(os.path.join(profile, "Default", "Preferences"), "w") as f:
            json.dump({"translate": {"enabled": False}}, f)
        # --test-type: no bar warning of --no-sandbox above the page, which would take the focus.
        root = ["--no-sandbox"] if os.getuid() == 0 else []
        return (["chromium", *root, "--test-type", f"--user-data-dir={profile}", "--no-first-run",
                 "--no-default-browser-check", "--disable-features=Translate,TranslateUI", "--password-store=basic",
                 "--disable-gpu", "--force-renderer-accessibility", "--window-size=800,600", f"--app={url}"], {})


class Firefox:
    application = "Firefox"
    # Firefox takes the page behind the modal box out of its tree as the box opens, and Orca, its
    # place gone with it, restarts inside the box: when the focus reaches OK it is already there, and
    # says the button alone. The title and message are read with the arrow keys.
    box_read_on_opening = False
    # No first-run or welcome pages, no offer to translate, no hidden new tab loading beside the page.
    PREFERENCES = {
        "browser.shell.checkDefaultBrowser": False, "browser.aboutwelcome.enabled": False,
        "browser.startup.homepage_override.mstone": "ignore", "startup.homepage_welcome_url": "",
        "datareporting.policy.dataSubmissionEnabled": False, "toolkit.telemetry.reportingpolicy.firstRun": False,
        "browser.translations.enable": False, "browser.translations.automaticallyPopup": False,
        "browser.newtab.preload": False, "app.update.auto": False, "browser.sessionstore.resume_from_crash": False,
    }

    @classmethod
    def command(cls, profile, url):
        with open(os.path.join(profile, "user.js"), "w") as f:
            f.writelines(f"user_pref({json.dumps(k)}, {json.dumps(v)});\n" for k, v in cls.PREFERENCES.items())
        # Kiosk: the page alone on the screen, no toolbar to tab into.
        return (["firefox-esr", "--no-remote", "--profile", profile, "--kiosk", url],
                {"GNOME_ACCESSIBILITY": "1", "MOZ_CRASHREPORTER_DISABLE": "1"})


class PagesWithScreenReader:
    """The checks, in the browser that the test class names."""

    browser = None

    def open(self, program):
        """The browser on the program's page; the utterances from its start on."""
        profile = tempfile.mkdtemp(prefix="browser-orca-")
        self.addCleanup(shutil.rmtree, profile, True)
        since = desktop.mark()
        url = f"http://127.0.0.1:{server.server_address[1]}/{program}/index.html"
        argv, env = self.browser.command(profile, url)
        process = subprocess.Popen(
            argv, env={**os.environ, "HOME": profile, "XDG_CONFIG_HOME": os.path.join(profile, "config"),
                       "XDG_CACHE_HOME": os.path.join(profile, "cache"), **env},
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self.addCleanup(self.end, process)
        return since

    @staticmethod
    def end(process):
        with contextlib.suppress(ProcessLookupError):
            os.killpg(process.pid, signal.SIGTERM)
        try:
            process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()

    def ready(self, program, since):
        """Waits until Orca has met the page (its load finished, or the list said), the page's list holds
        the focus (the program runs), and Orca has handled all that and gone quiet."""
        caption = WINDOWS[program]["caption"]
        desktop.wait_said(lambda said: any(s in (f"Finished loading {caption}.", "Список entry.") for s in said),
                          since=since, timeout=60, what=f"the page {caption}")
        wait_for(self.list_focused, what="the list to hold the focus")
        desktop.wait_quiet()

    def list_focused(self):
        atspi = desktop.atspi

        def focused_list(node):
            return (node.getRole() == atspi.ROLE_ENTRY and node.name == "Список"
                    and node.getState().contains(atspi.STATE_FOCUSED))

        # The tree changes under the walk while the page loads: a node gone is a miss, tried again.
        with contextlib.suppress(Exception):
            root = atspi.Registry.getDesktop(0)
            for app in (root.getChildAtIndex(i) for i in range(root.childCount)):
                if app is not None and app.name == self.browser.application:
                    if atspi.findDescendant(app, focused_list) is not None:
                        return True
        return False

    def key(self, key, says, what):
        since = desktop.mark()
        subprocess.run(["xdotool", "key", key], check=True)
        return desktop.wait_said(lambda said: says in said, since=since, what=what)

    def test_each_control_says_its_name_and_role_in_tab_order(self):
        for program in ("symbolfill", "letterfill", "randomfill"):
            with self.subTest(program):
                order = sorted(WINDOWS[program]["controls"], key=lambda c: c["tab"])
                # The list holds the focus at start; Orca may say so before the page's load is done, or
                # not at all on a loaded machine, so Shift+Tab comes back to it at the end.
                self.ready(program, self.open(program))
                for control in order[1:]:
                    self.key("Tab", spoken_as(control), f"Tab to {control['label']}")
                for control in reversed(order[:-1]):
                    self.key("shift+Tab", spoken_as(control), f"Shift+Tab to {control['label']}")
                self.doCleanups()

    def test_the_lines_of_a_click_are_read_in_the_list(self):
        self.ready("symbolfill", self.open("symbolfill"))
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

    def test_the_error_box_is_read_with_its_title_and_message(self):
        title = WINDOWS["letterfill"]["title"]
        self.ready("letterfill", self.open("letterfill"))
        self.key("Tab", "Заполнить push button.", "Tab to the button")
        said = self.key("space", "OK push button.", "the error box's OK")
        if self.browser.box_read_on_opening:
            self.assertIn("File not found.", said)
            self.assertTrue(any(title in s for s in said), said)
        # Up from OK, as a user reads the box: its message, then its title.
        self.key("Up", "File not found.", "the box's message above OK")
        self.key("Up", f"{title}.", "the box's title above its message")
        self.key("Escape", "Заполнить push button.", "the focus back on the button")


class ChromiumPages(PagesWithScreenReader, unittest.TestCase):
    browser = Chromium


class FirefoxPages(PagesWithScreenReader, unittest.TestCase):
    browser = Firefox


if __name__ == "__main__":
    main()
