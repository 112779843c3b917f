"""What each program's window shows as it opens and how it ends, read against its design
(tests/data/windows.json): one set of tests for the three programs' suites."""

from harness import settled
from named_controls import NAMED_CONTROLS, WINDOWS, places, roles_and_names

WHITE = (255, 255, 255)


class DesignedWindow:
    """For a ProgramTestCase: `designed` names the program's entry in the design."""

    designed = None

    def test_opens_as_designed(self):
        design = WINDOWS[self.designed]
        self.assertEqual(roles_and_names(self.controls), NAMED_CONTROLS[self.designed])
        self.assertEqual(self.program.text(self.controls[0]), "", "the list's stored line is cleared")
        outer, _ = self.program.outer_geometry(design["caption"])
        self.assertEqual(outer, (192, 124, *design["outer"]))
        # At their design places in the client area; the fields fit their font: 21 px high, not the stored 33.
        left, top, _, _ = self.program.extents(self.window)
        extents = [self.program.extents(c) for c in self.controls]
        self.assertEqual([(x - left, y - top, w, h) for x, y, w, h in extents], places(self.designed))
        # The program's name to the desktop, and its 32 x 32 icon.
        self.assertIn(f'"{self.designed}"', self.program.x_property(design["caption"], "WM_CLASS"))
        self.assertIn("Icon (32 x 32)", self.program.x_property(design["caption"], "_NET_WM_ICON"))

    def test_colours_on_screen(self):
        # Each point once the first paint has reached it: the window's colour beside the list, the list's white.
        colour = tuple(WINDOWS[self.designed]["colour"])
        x, y, w, h = self.program.extents(self.controls[0])
        self.assertEqual(settled(lambda: self.desktop.pixel(x - 10, y + 10), colour), colour)
        self.assertEqual(settled(lambda: self.desktop.pixel(x + w // 2, y + h // 2), WHITE), WHITE)

    def test_alt_f4_ends_the_program(self):
        self.desktop.key("alt+F4")
        self.assertEqual(self.program.wait_exit(), 0)
