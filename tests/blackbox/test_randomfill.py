"""randomfill as a user drives it: X input in, the accessibility bus out."""

import re
import sys
import unittest

from designed_window import DesignedWindow
from harness import ProgramTestCase, wait_for
from named_controls import WINDOWS

EXECUTABLE = sys.argv.pop(1)
CAPTION = WINDOWS["randomfill"]["caption"]
PLAIN_NUMBER = re.compile(r"0|[1-9][0-9]?")


class RandomNumbersWindow(DesignedWindow, ProgramTestCase):
    executable = EXECUTABLE
    caption = CAPTION
    designed = "randomfill"

    def setUp(self):
        super().setUp()
        self.memo, self.button = self.controls

    def lines(self):
        text = self.program.text(self.memo)
        return text.split("\n")[:-1] if text.endswith("\n") else text.split("\n")

    def click_for(self, count):
        """Clicks the button and returns the list's lines once it holds `count`."""
        self.program.click(self.button)
        wait_for(lambda: len(self.lines()) >= count, what=f"{count} lines")
        return self.lines()

    def test_each_click_adds_ten_whole_numbers_below_the_last(self):
        self.program.set_text(self.memo, "typed")
        batches = []
        for click in range(1, 4):
            lines = self.click_for(1 + 10 * click)
            self.assertEqual(len(lines), 1 + 10 * click)
            self.assertEqual(lines[0], "typed")
            self.assertEqual(lines[1:1 + 10 * len(batches)], sum(batches, []), "earlier batches stay")
            batch = lines[-10:]
            for line in batch:
                self.assertTrue(PLAIN_NUMBER.fullmatch(line), line)
            batches.append(batch)
        # Each click seeds anew from the clock, so no batch repeats another.
        self.assertEqual(len({tuple(b) for b in batches}), 3)

    def test_space_on_the_focused_button_fills_too(self):
        self.desktop.key("Tab")
        wait_for(lambda: self.program.is_focused(self.button), what="focus on the button")
        self.desktop.key("space")
        wait_for(lambda: len(self.lines()) == 10, what="ten lines")


if __name__ == "__main__":
    unittest.main(verbosity=2)
