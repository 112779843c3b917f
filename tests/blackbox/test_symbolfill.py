"""symbolfill as a user drives it: X input in, the accessibility bus out."""

import subprocess
import sys
import unittest

from designed_window import WHITE, DesignedWindow
from harness import Desktop, ProgramTestCase, settled, wait_for
from named_controls import WINDOWS

EXECUTABLE = sys.argv.pop(1)
CAPTION = WINDOWS["symbolfill"]["caption"]


class SymbolsWindow(DesignedWindow, ProgramTestCase):
    executable = EXECUTABLE
    caption = CAPTION
    designed = "symbolfill"

    def setUp(self):
        super().setUp()
        self.memo, self.edit1, self.button, *rest = self.controls
        self.edits = [self.edit1, *rest]

    def test_colours_on_screen(self):
        super().test_colours_on_screen()
        x, y, w, h = self.program.extents(self.edits[2])  # a field's white, to its right edge
        self.assertEqual(settled(lambda: self.desktop.pixel(x + w - 6, y + h // 2), WHITE), WHITE)

    def test_tab_follows_the_stored_order(self):
        order = [self.edit1, self.button, *self.edits[1:], self.memo]
        for expected in order:
            self.desktop.key("Tab")
            wait_for(lambda: self.program.is_focused(expected), what=f"focus on {self.program.extents(expected)}")
        self.assertEqual(self.program.text(self.memo), "")

    def test_a_click_lists_the_five_fields(self):
        texts = ["один", "", "three", "", "5"]
        for edit, text in zip(self.edits, texts):
            self.program.set_text(edit, text)
        self.program.click(self.button)
        wait_for(lambda: self.program.text(self.memo) == "один\n\nthree\n\n5\n",
                 what="the five lines")
        self.program.click(self.button)
        wait_for(lambda: self.program.text(self.memo) == "один\n\nthree\n\n5\n" * 2,
                 what="a second batch")
        self.assertEqual([self.program.text(e) for e in self.edits], texts)

    def test_undo_takes_back_what_was_typed_and_never_a_clicks_lines(self):
        self.desktop.key("a", "b")
        wait_for(lambda: self.program.text(self.memo) == "ab", what="the typed letters")
        self.program.set_text(self.edit1, "x")
        self.program.click(self.button)
        batch = "\nx\n\n\n\n\n"
        wait_for(lambda: self.program.text(self.memo) == "ab" + batch, what="the lines")
        x, y, w, h = self.program.extents(self.memo)
        self.desktop.click_at(x + w - 10, y + h - 10)  # back into the list
        wait_for(lambda: self.program.is_focused(self.memo), what="the list to hold the focus")
        self.desktop.key("ctrl+z")
        wait_for(lambda: self.program.text(self.memo) == batch, what="the typing undone")
        self.desktop.key("ctrl+z", "c")  # nothing more to undo: the lines stay, and c goes where ab was
        wait_for(lambda: self.program.text(self.memo) == "c" + batch, what="the lines kept")

    def test_the_primary_selection_and_a_middle_click(self):
        self.desktop.key("o", "n", "e", "space", "t", "w", "o")
        wait_for(lambda: self.program.text(self.memo) == "one two", what="the typed words")
        text = self.memo.queryText()

        def place(offset, left=False):
            """A point on the character (or on its left edge, which puts the caret before it)."""
            e = text.getCharacterExtents(offset, self.program.atspi.DESKTOP_COORDS)
            return str(e[0] + (1 if left else e[2] // 2)), str(e[1] + e[3] // 2)

        subprocess.run(["xdotool", "mousemove", *place(5), "click", "--repeat", "2", "--delay", "80", "1"],
                       check=True, timeout=60)

        def primary():
            out = subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True, timeout=30)
            return out.stdout.decode("utf-8", "replace")

        self.assertEqual(settled(primary, "two"), "two")
        subprocess.run(["xdotool", "mousemove", *place(0, left=True), "click", "2"], check=True, timeout=60)
        wait_for(lambda: self.program.text(self.memo) == "twoone two", what="the selection pasted")


class WithoutWindowManager(unittest.TestCase):
    def test_the_classic_frame_is_assumed(self):
        # The accessibility bus belongs to the other desktop: this one is read through X alone.
        with Desktop(window_manager=None, accessibility=False) as desktop:
            program = desktop.start(EXECUTABLE)
            try:
                outer, client = program.outer_geometry(CAPTION)
                self.assertEqual(client, (421, 362))
                self.assertEqual(outer[:2], (192, 124))
            finally:
                program.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
