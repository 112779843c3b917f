"""What the letterfill suites share: a home folder of the test's own that holds
f1.txt ("C:\\f1.txt" is $HOME/f1.txt), the list read through the bus, and the
error box."""

import os
import shutil
import tempfile

from harness import DEFAULT_TIMEOUT, ProgramTestCase, wait_for
from named_controls import WINDOWS

CAPTION = WINDOWS["letterfill"]["caption"]
TITLE = WINDOWS["letterfill"]["title"]  # the error box's: the program file's name


class LetterfillCase(ProgramTestCase):
    caption = CAPTION

    def home(self):
        self.home_folder = tempfile.mkdtemp(prefix="letterfill-home-")
        self.addCleanup(shutil.rmtree, self.home_folder, True)
        return self.home_folder

    def setUp(self):
        super().setUp()
        self.memo, self.button = self.controls

    @property
    def f1(self):
        return os.path.join(self.home_folder, "f1.txt")

    def write(self, data):
        """f1.txt with data, in place of whatever was there (a link, a FIFO)."""
        self.remove_f1()
        with open(self.f1, "wb") as out:
            out.write(data)

    def remove_f1(self):
        if os.path.lexists(self.f1):
            os.remove(self.f1)

    def listed(self):
        return self.program.text(self.memo)

    def error_box(self):
        return next((w for w in self.program.windows() if w.name == TITLE), None)

    def click_expecting_box(self, message, timeout=DEFAULT_TIMEOUT):
        """A click that shows the error box with message; the box closed with its OK."""
        self.program.click(self.button)
        box = wait_for(self.error_box, timeout=timeout, what="the error box")
        self.assertIn(message, [c.name for c in self.program.controls(box)])
        self.desktop.key("Return")  # OK holds the box's focus
        wait_for(lambda: self.error_box() is None, what="the box to close")
