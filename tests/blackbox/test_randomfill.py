"""randomfill as a user drives it: X input in, the accessibility bus out."""

import re
import sys
import unittest

from harness import ProgramTestCase, settled, wait_for
from named_controls import NAMED_CONTROLS, WINDOWS, roles_and_names

EXECUTABLE = sys.argv.pop(1)
CAPTION = WINDOWS["randomfill"]["caption"]
MONEY_GREEN = tuple(WINDOWS["randomfill"]["colour"])
PLAIN_NUMBER = re.compile(r"0|[1-9][0-9]?")


class RandomNumbersWindow(ProgramTestCase):
    executable = EXECUTABLE
    caption = CAPTION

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

    def test_opens_as_designed(self):
        self.assertEqual(roles_and_names(self.controls), NAMED_CONTROLS["randomfill"])
        self.assertEqual(self.program.text(self.memo), "")
        outer, _ = self.program.outer_geometry(CAPTION)
        self.assertEqual(outer, (192, 124, *WINDOWS["randomfill"]["outer"]))
        self.assertIn('"randomfill"', self.program.x_property(CAPTION, "WM_CLASS"))
        self.assertIn("Icon (32 x 32)", self.program.x_property(CAPTION, "_NET_WM_ICON"))

    def test_colours_on_screen(self):
        # Each point once the first paint has reached it.
        x, y, w, h = self.program.extents(self.memo)
        self.assertEqual(settled(lambda: self.desktop.pixel(x - 10, y + 10), MONEY_GREEN), MONEY_GREEN)
        self.assertEqual(settled(lambda: self.desktop.pixel(x + w // 2, y + h // 2), (255, 255, 255)),
                         (255, 255, 255))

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

    def test_alt_f4_ends_the_program(self):
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
