"""letterfill as a user drives it, with a home folder of the test's own that
holds f1.txt ("C:\\f1.txt" is $HOME/f1.txt): X input in, the accessibility bus out."""

import os
import sys
import unittest

from designed_window import DesignedWindow
from harness import wait_for
from letterfill_case import LetterfillCase
import letterfill_files  # from tests/support, which the harness puts on the path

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

    def test_each_file_lists_as_the_rules_have_it(self):
        missing = letterfill_files.failure("missing", "desktop").message
        for case in letterfill_files.files("desktop"):
            with self.subTest(case.case):
                self.program.set_text(self.memo, "")
                wait_for(lambda: self.listed() == "", what="the list emptied")
                self.write(case.data)
                self.program.click(self.button)
                expected = "".join(letterfill_files.shown(line) + "\n" for line in case.lines)
                if expected:
                    wait_for(lambda: self.listed() == expected, what=f"the lines of {case.case}")
                else:
                    # A click that lists nothing shows nothing: the box of a next click, with
                    # the file gone, shows that it is done (clicks are handled in turn).
                    self.remove_f1()
                    self.click_expecting_box(missing)
                    self.assertEqual(self.listed(), "")

    def test_a_missing_file_shows_the_error_box_and_the_program_runs_on(self):
        os.remove(self.f1)
        self.program.click(self.button)
        box = wait_for(self.error_box, what="the error box")
        controls = self.program.controls(box)
        texts = [c.name for c in controls if c.getRoleName() == "label"]
        self.assertIn(letterfill_files.failure("missing", "desktop").message, texts)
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

    def test_each_failure_shows_its_message_and_appends_nothing(self):
        for case in letterfill_files.failures("desktop"):
            with self.subTest(case.case):
                self.program.set_text(self.memo, "")
                wait_for(lambda: self.listed() == "", what="the list emptied")
                self.remove_f1()
                held = None
                if case.make == "folder":
                    os.mkdir(self.f1)
                elif case.make == "held":
                    self.write(case.data)
                    held = open(self.f1, "rb")  # open across the click
                try:
                    if case.message is None:
                        self.program.click(self.button)
                        expected = "".join(letterfill_files.shown(line) + "\n" for line in case.lines)
                        wait_for(lambda: self.listed() == expected, what=f"the lines of {case.case}")
                    else:
                        self.click_expecting_box(case.message)
                        self.assertEqual(self.listed(), "", "nothing appended")
                finally:
                    if held:
                        held.close()
                    if os.path.isdir(self.f1):
                        os.rmdir(self.f1)
                self.assertIsNone(self.program.process.poll())


if __name__ == "__main__":
    unittest.main(verbosity=2)
