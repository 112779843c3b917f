"""The three programs with a real screen reader: Orca on an X desktop, driven by keys, and what it
speaks read back from its speech output (screen_reader.py). Each control must say its name and
role as the user tabs to it; symbolfill's fields are typed into, the button pressed and the new
lines read with the arrow keys; letterfill's error box is read out.

Usage: test_screen_reader.py SYMBOLFILL LETTERFILL RANDOMFILL (inside dbus-run-session)."""

import contextlib
import getpass
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from named_controls import NAMED_CONTROLS
from harness import main
from screen_reader import ScreenReaderDesktop

SYMBOLFILL, LETTERFILL, RANDOMFILL = sys.argv[1:4]
del sys.argv[1:4]

desktop = None


def spoken_as(program, index):
    """What Orca 43 says of a control it moves to: its name, then its role in English."""
    role, name = NAMED_CONTROLS[program][index]
    return f"{name} {role}."


def setUpModule():
    global desktop
    # Orca will not start beside another of the same user's, and must not replace one a user relies on.
    if subprocess.run(["pgrep", "-x", "-u", getpass.getuser(), "orca"], stdout=subprocess.DEVNULL).returncode == 0:
        raise unittest.SkipTest("an Orca of this user is running")
    desktop = ScreenReaderDesktop()


def tearDownModule():
    if desktop:
        desktop.close()


@contextlib.contextmanager
def held_modifiers(combination):
    """Holds a combination's modifiers down until Orca has spoken, as a hand does: Orca reads the
    keys' state when it handles the caret's move, and a modifier let go before then (as xdotool does
    at once, and a loaded machine delays the move) turns ctrl+Home's line into a character."""
    *modifiers, key = combination.split("+")
    if modifiers:
        subprocess.run(["xdotool", "keydown", *modifiers], check=True)
    try:
        yield key
    finally:
        if modifiers:
            subprocess.run(["xdotool", "keyup", *reversed(modifiers)], check=True)


class ScreenReaderChecks:
    """What every window is checked for; each program's class gives its own values."""

    program = None
    caption = None
    tab_order = ()  # the controls after the list, as indices into its named controls

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="screen-reader-home-")
        self.addCleanup(shutil.rmtree, self.home, True)
        since = desktop.mark()
        self.app = desktop.start(self.executable, home=self.home)
        self.addCleanup(self.app.close)
        self.window = self.app.window(self.caption)
        # The window comes up with the list focused: Orca says the window, then the list.
        said = desktop.wait_said(lambda said: spoken_as(self.program, 0) in said, since,
                                 what="the window and its list")
        self.assertIn(f"{self.caption}.", said)

    def press(self, key, expected):
        """Presses key; returns what Orca said for it, once it has said `expected`."""
        return self.press_until(key, lambda said: expected in said, what=f"{expected!r} after {key}")

    def press_until(self, key, condition, what):
        """Presses key; returns what Orca said for it, once that meets condition."""
        since = desktop.mark()
        with held_modifiers(key) as last:
            desktop.key(last)
            return desktop.wait_said(condition, since, what=what)

    def type(self, text):
        since = desktop.mark()
        subprocess.run(["xdotool", "type", "--delay", "60", text], check=True)
        # Key echo, letter by letter.
        desktop.wait_said(lambda said: said[-len(text):] == list(text), since, what=f"the keys of {text!r}")

    def test_tab_says_each_control_in_the_tab_order(self):
        for index in [*self.tab_order, 0]:  # and back to the list
            self.press("Tab", spoken_as(self.program, index))


class SymbolsWindow(ScreenReaderChecks, unittest.TestCase):
    executable = SYMBOLFILL
    program = "symbolfill"
    caption = "Символы"
    tab_order = (1, 2, 3, 4, 5, 6)  # Edit1, Button1, Edit2 .. Edit5

    def test_typed_fields_pressed_button_and_the_new_lines_read_with_the_arrow_keys(self):
        self.press("Tab", spoken_as(self.program, 1))
        self.type("one")
        self.press("Tab", spoken_as(self.program, 2))
        self.press("Tab", spoken_as(self.program, 3))
        self.type("two")
        self.press("shift+Tab", spoken_as(self.program, 2))
        self.press("space", "space")
        self.press("shift+Tab", spoken_as(self.program, 1))
        self.press("shift+Tab", spoken_as(self.program, 0))
        # The list holds one, two and three empty lines, the caret after them.
        self.press("ctrl+Home", "one")
        self.press("Down", "two")
        self.press("Down", "blank")
        self.press("Up", "two")


class LettersWindow(ScreenReaderChecks, unittest.TestCase):
    executable = LETTERFILL
    program = "letterfill"
    caption = "Буквы"
    tab_order = (1,)

    def test_a_missing_file_is_read_out_from_the_error_box(self):
        self.assertFalse(os.path.exists(os.path.join(self.home, "f1.txt")))
        self.press("Tab", spoken_as(self.program, 1))
        # The box's title (the program file's name) as an alert, then its message.
        said = self.press("space", "File not found.")
        message = said.index("File not found.")
        self.assertEqual(said[message - 1:message + 1], ["alert letterfill.", "File not found."])
        self.press("Return", spoken_as(self.program, 1))  # back on the button


class RandomNumbersWindow(ScreenReaderChecks, unittest.TestCase):
    executable = RANDOMFILL
    program = "randomfill"
    caption = "Случайные числа"
    tab_order = (1,)

    def test_the_numbers_are_read_with_the_arrow_keys(self):
        self.press("Tab", spoken_as(self.program, 1))
        self.press("space", "space")
        self.press("shift+Tab", spoken_as(self.program, 0))
        said = self.press_until("ctrl+Home", lambda said: any(re.fullmatch(r"\d{1,2}", s) for s in said),
                                what="the first number")
        number = next(s for s in said if re.fullmatch(r"\d{1,2}", s))
        self.assertEqual(number, self.app.text(self.app.controls(self.window)[0]).split("\n")[0])


if __name__ == "__main__":
    main()
