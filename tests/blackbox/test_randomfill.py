"""randomfill as a user drives it: X input in, the accessibility bus out."""

import re
import subprocess
import sys
import unittest

from designed_window import DesignedWindow
from harness import ProgramTestCase, settled, wait_for
from named_controls import WINDOWS

EXECUTABLE = sys.argv.pop(1)
CAPTION = WINDOWS["randomfill"]["caption"]
MONEY_GREEN = tuple(WINDOWS["randomfill"]["colour"])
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


class SizeableWindow(ProgramTestCase):
    """The window keeps the platform's sizeable border: the user's size holds, the controls stay where
    the design puts them, and maximize then restore gives back the place and size it had."""

    executable = EXECUTABLE
    caption = CAPTION

    def setUp(self):
        super().setUp()
        self.memo, self.button = self.controls
        self.wid = self.program.x_window(CAPTION)
        self.designed = (192, 124, *WINDOWS["randomfill"]["outer"])
        wait_for(lambda: self.program.outer_geometry(CAPTION)[0] == self.designed, what="the designed frame")
        self.places = self.client_places()

    def client_places(self):
        """The controls' places from the client area's top left."""
        info = subprocess.run(["xwininfo", "-id", str(self.wid)], capture_output=True, text=True).stdout
        x = int(info.split("Absolute upper-left X:")[1].split()[0])
        y = int(info.split("Absolute upper-left Y:")[1].split()[0])
        return [(cx - x, cy - y, w, h) for cx, cy, w, h in (self.program.extents(c) for c in self.controls)]

    def after_a_click(self, geometry):
        """geometry() once the program has handled a click made after the change: a size that the
        program would undo is undone by then."""
        count = len(self.program.text(self.memo).splitlines())
        self.program.click(self.button)
        wait_for(lambda: len(self.program.text(self.memo).splitlines()) >= count + 10, what="a click's lines")
        return geometry()

    def xdotool(self, *args):
        subprocess.run(["xdotool", *map(str, args)], check=True, timeout=60, stdout=subprocess.DEVNULL)

    def test_a_resize_request_holds_with_the_controls_in_place(self):
        self.xdotool("windowsize", self.wid, 700, 600)
        client = lambda: self.program.outer_geometry(CAPTION)[1]  # noqa: E731
        self.assertEqual(settled(client, (700, 600)), (700, 600))
        self.assertEqual(self.after_a_click(client), (700, 600))
        self.assertEqual(self.client_places(), self.places)
        # The window's colour fills what the design had not.
        (x, y, w, h), _ = self.program.outer_geometry(CAPTION)
        self.assertEqual(settled(lambda: self.desktop.pixel(x + w - 20, y + h - 20), MONEY_GREEN), MONEY_GREEN)

    def test_a_border_drag_resizes(self):
        # The frame's bottom right corner, dragged 120 px right and 90 px down.
        left, top, width, height = self.designed
        corner = (left + width - 2, top + height - 2)
        self.xdotool("mousemove", *corner, "mousedown", 1)
        for step in range(1, 7):
            self.xdotool("mousemove", corner[0] + 20 * step, corner[1] + 15 * step)
        self.xdotool("mouseup", 1)
        grown = (left, top, width + 120, height + 90)
        outer = lambda: self.program.outer_geometry(CAPTION)[0]  # noqa: E731
        self.assertEqual(settled(outer, grown), grown)
        self.assertEqual(self.after_a_click(outer), grown)
        self.assertEqual(self.client_places(), self.places)

    def test_maximize_then_restore_gives_back_place_and_size(self):
        # A double click on the title bar, as the window manager has it, maximizes and restores.
        left, top, width, _ = self.designed
        title = (left + width // 2, top + 8)
        outer = lambda: self.program.outer_geometry(CAPTION)[0]  # noqa: E731
        self.xdotool("mousemove", *title, "click", "--repeat", 2, "--delay", 80, 1)
        wait_for(lambda: "_NET_WM_STATE_MAXIMIZED_HORZ" in self.program.x_property(CAPTION, "_NET_WM_STATE"),
                 what="the window maximized")
        screen_width = 1280
        self.assertEqual(settled(lambda: outer()[2], screen_width), screen_width)
        self.assertEqual(self.after_a_click(lambda: outer()[2]), screen_width)
        self.assertEqual(self.client_places(), self.places)
        self.xdotool("mousemove", outer()[0] + screen_width // 2, outer()[1] + 8, "click", "--repeat", 2,
                     "--delay", 80, 1)
        self.assertEqual(settled(outer, self.designed), self.designed)
        self.assertEqual(self.after_a_click(outer), self.designed)


if __name__ == "__main__":
    unittest.main(verbosity=2)
