"""letterfill as a user drives it, with a home folder of the test's own that
holds f1.txt ("C:\\f1.txt" is $HOME/f1.txt): X input in, the accessibility bus out."""

import os
import sys
import unittest

from designed_window import DesignedWindow
from harness import wait_for
from letterfill_case import LetterfillCase

EXECUTABLE = sys.argv.pop(1)


class LettersWindow(DesignedWindow, LetterfillCase):
    executable = EXECUTABLE
    designed = "letterfill"

    def home(self):
        folder = super().home()
        self.write(b"one\r\n\xc4\xe2\xe0\r\n\r\n\xd0\xa2\xd1\x80\xd0\xb8\r\nlast")
        return folder

    def test_a_click_lists_the_files_lines_and_a_second_click_lists_them_again(self):
        # CR LF lines: ASCII, Windows-1251 ("Два"), an empty one, UTF-8 ("Три"), and a last with no line end.
        batch = "one\nДва\n\nТри\nlast\n"
        self.program.click(self.button)
        wait_for(lambda: self.listed() == batch, what="the file's lines")
        self.program.click(self.button)
        wait_for(lambda: self.listed() == batch * 2, what="a second batch below the first")

    def test_a_changed_file_lists_its_new_content(self):
        self.program.click(self.button)
        wait_for(lambda: self.listed().endswith("last\n"), what="the first batch")
        first = self.listed()
        self.write(b"changed\n\x1aignored\n")
        self.program.click(self.button)
        wait_for(lambda: self.listed() == first + "changed\n", what="the new content")

    def test_a_missing_file_shows_the_error_box_and_the_program_runs_on(self):
        os.remove(self.f1)
        self.program.click(self.button)
        box = wait_for(self.error_box, what="the error box")
        controls = self.program.controls(box)
        texts = [c.name for c in controls if c.getRoleName() == "label"]
        self.assertIn("File not found.", texts)
        ok = [c for c in controls if c.getRoleName() == "push button"]
        self.assertEqual([b.name for b in ok], ["OK"])
        self.program.click(ok[0])
        wait_for(lambda: self.error_box() is None, what="the box to close")
        self.assertEqual(self.listed(), "", "nothing appended")
        # Running on: the next click, with the file back, lists it.
        self.write(b"back\r\n")
        self.program.click(self.button)
        wait_for(lambda: self.listed() == "back\n", what="the file's line after the failure")
        self.assertIsNone(self.program.process.poll())

    def test_a_folder_in_the_files_place_is_access_denied(self):
        os.remove(self.f1)
        os.mkdir(self.f1)
        self.click_expecting_box("File access denied.")
        self.assertEqual(self.listed(), "")


if __name__ == "__main__":
    unittest.main(verbosity=2)
