"""The three programs on a Wayland desktop, natively: weston on its headless backend.

There is no seat, so nothing is typed or clicked: the accessibility bus presses the
button (Action "Press") and sets the fields (EditableText), and reads the windows back.
What the desktop shows is read from the compositor itself: each window's title, app id,
place and size from its scene graph, the frame from its screenshot.
"""

import contextlib
import glob
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest

from harness import wait_for
from named_controls import NAMED_CONTROLS, WINDOWS as DESIGN, places, roles_and_names
from wayland import BACKGROUND, HEIGHT, WIDTH, WaylandDesktop

SYMBOLFILL, LETTERFILL, RANDOMFILL, BUILD = sys.argv[1:5]  # the programs, and the build they come from
del sys.argv[1:5]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
PLAIN_NUMBER = re.compile(r"0|[1-9][0-9]?")

# executable, caption, Width x Height (the outer size), Color
WINDOWS = [(executable, DESIGN[name]["caption"], tuple(DESIGN[name]["outer"]), tuple(DESIGN[name]["colour"]))
           for executable, name in ((SYMBOLFILL, "symbolfill"), (LETTERFILL, "letterfill"), (RANDOMFILL, "randomfill"))]

desktop = None


def setUpModule():
    global desktop
    desktop = WaylandDesktop()


def tearDownModule():
    desktop.close()


def icon_colours(program):
    """The chromatic colours of the program's 32 x 32 icon (black, white and greys left out)."""
    with open(os.path.join(SOURCE, program, f"{program}.xpm")) as xpm:
        found = re.findall(r'"\S c #([0-9A-Fa-f]{6})"', xpm.read())
    colours = {tuple(int(c[i:i + 2], 16) for i in (0, 2, 4)) for c in found}
    return {c for c in colours if len(set(c)) > 1}


class WaylandTestCase(unittest.TestCase):
    @contextlib.contextmanager
    def running(self, executable, caption, home=None, title=None):
        """The program, its window and the window's controls, until the block ends."""
        program = desktop.start(executable, home=home, title=title)
        try:
            window = program.window(caption)
            yield program, window, program.controls(window)
        finally:
            program.close()


def drawn_frame(test, on, toplevel, colour):
    """The frame drawn around the client area (left, top, right, bottom) in the screenshot's pixels.

    The client area is painted in the window's colour up to its edges: a column near
    the right edge and a row near the top meet no control."""
    k = on.scale
    x0, y0, x1, y1 = k * toplevel.x, k * toplevel.y, k * (toplevel.x + toplevel.width), k * (toplevel.y + toplevel.height)

    def painted():
        shot = on.screenshot()
        return shot if shot.pixel(x1 - 10 * k, (y0 + y1) // 2) == colour else None

    shot = wait_for(painted, what="the window's first paint")
    column = [shot.pixel(x1 - 10 * k, y) for y in range(y0, y1)]
    top, bottom = column.index(colour), column[::-1].index(colour)
    row = [shot.pixel(x, y0 + top + 4 * k) for x in range(x0, x1)]
    left, right = row.index(colour), row[::-1].index(colour)
    # Outside the frame, the desktop's own background: nothing is drawn beyond it.
    if x0 > 0:
        test.assertEqual(shot.pixel(x0 - 1, y0 + top + 4 * k), BACKGROUND)
    if y1 < HEIGHT * k:
        test.assertEqual(shot.pixel(x1 - 10 * k, y1), BACKGROUND)
    return (left, top, right, bottom), shot


class OnTheDesktop(WaylandTestCase):
    def test_the_outer_size_holds_with_the_frame_qt_draws(self):
        for executable, caption, (width, height), colour in WINDOWS:
            with self.subTest(caption):
                with self.running(executable, caption) as (program, window, _):
                    shown = program.toplevel(caption)
                    self.assertEqual((shown.width, shown.height), (width, height), shown)
                    (left, top, right, bottom), shot = drawn_frame(self, desktop, shown, colour)
                    # A frame is drawn, with a title bar, and the client area is what remains inside it.
                    self.assertGreater(min(left, right, bottom), 0)
                    self.assertGreater(top, bottom)
                    _, _, client_width, client_height = program.extents(window)
                    self.assertEqual((left + client_width + right, top + client_height + bottom), (width, height))
                    # The compositor chose the place (Wayland gives the program no say): wholly on the output.
                    self.assertTrue(0 <= shown.x <= WIDTH - width and 0 <= shown.y <= HEIGHT - height, shown)
                    # The title bar shows the program's icon left of the caption.
                    name = os.path.basename(executable)
                    bar = {shot.pixel(x, y) for x in range(shown.x + left, shown.x + left + top)
                           for y in range(shown.y + 1, shown.y + top - 1)}
                    self.assertGreaterEqual(len(bar & icon_colours(name)), 2, "the icon's colours in the title bar")

    def test_the_desktop_finds_each_installed_programs_entry_by_its_app_id(self):
        prefix = tempfile.mkdtemp(prefix="installed-")
        self.addCleanup(shutil.rmtree, prefix, True)
        subprocess.run(["cmake", "--install", BUILD, "--prefix", prefix], check=True, stdout=subprocess.DEVNULL)
        captions = {os.path.basename(e): c for e, c, _, _ in WINDOWS}
        entries = sorted(glob.glob(os.path.join(prefix, "share", "applications", "*.desktop")))
        self.assertEqual([os.path.basename(e) for e in entries], sorted(f"{n}.desktop" for n in captions))
        for entry in entries:
            with self.subTest(entry=os.path.basename(entry)):
                with open(entry, encoding="utf-8") as f:
                    keys = dict(re.findall(r"^(Exec|Icon)=(.*)$", f.read(), re.M))
                # The program the entry starts, as the desktop starts it, from the installed programs.
                executable = os.path.join(prefix, "bin", os.path.basename(keys["Exec"].split()[0]))
                caption = captions[os.path.basename(executable)]
                with self.running(executable, caption) as (program, _, _):
                    # The program's one window as the compositor shows it, titled with the caption.
                    (shown,) = wait_for(lambda: [t for t in desktop.toplevels() if t.pid == program.process.pid],
                                        what="the compositor's window of the program")
                    self.assertEqual(shown.title, caption)
                    # The app id names the entry, through which the desktop finds the name and the icon.
                    self.assertEqual(f"{shown.app_id}.desktop", os.path.basename(entry))
                icons = glob.glob(os.path.join(prefix, "share", "icons", "hicolor", "*", "apps", keys["Icon"] + ".*"))
                self.assertTrue(icons, f"no icon {keys['Icon']!r} installed")

    def test_the_app_id_is_the_file_name_the_title_is_not(self):
        # A copy under a name the title does not keep: the title, and the name on the bus, is "Symbolfill".
        folder = tempfile.mkdtemp(prefix="renamed-")
        self.addCleanup(shutil.rmtree, folder, True)
        renamed = shutil.copy(SYMBOLFILL, os.path.join(folder, "SymbolFill"))
        with self.running(renamed, "Символы", title="Symbolfill") as (program, _, _):
            self.assertEqual(program.toplevel("Символы").app_id, "SymbolFill")

    def test_each_control_says_its_role_and_name(self):
        for executable, caption, _, _ in WINDOWS:
            with self.subTest(caption), self.running(executable, caption) as (_, _, controls):
                self.assertEqual(roles_and_names(controls), NAMED_CONTROLS[os.path.basename(executable)])

    def test_controls_sit_at_their_design_places(self):
        # Places come relative to the client area, as a Wayland client knows them.
        for executable, caption, _, _ in WINDOWS:
            with self.subTest(caption), self.running(executable, caption) as (program, window, controls):
                self.assertEqual(program.extents(window)[:2], (0, 0))
                self.assertEqual([program.extents(c) for c in controls], places(os.path.basename(executable)))


class OnAHighDensityScreen(unittest.TestCase):
    def test_the_outer_size_holds_at_two_device_pixels_a_pixel(self):
        # Read from the compositor alone: the bus belongs to the other desktop.
        with WaylandDesktop(accessibility=False, scale=2) as dense:
            program = dense.start(SYMBOLFILL)
            try:
                design = DESIGN["symbolfill"]
                shown = dense.toplevel(design["caption"], program.process.pid)
                self.assertEqual((shown.width, shown.height), tuple(design["outer"]), shown)
                (left, top, right, bottom), _ = drawn_frame(self, dense, shown, tuple(design["colour"]))
                self.assertGreater(min(left, right, bottom), 0)
                self.assertGreater(top, bottom)
            finally:
                program.close()


class SymbolsWindow(WaylandTestCase):
    def test_a_press_lists_the_five_fields_and_a_second_lists_them_again(self):
        with self.running(SYMBOLFILL, "Символы") as (program, _, controls):
            memo, edit1, button, *rest = controls
            edits = [edit1, *rest]
            texts = ["один", "", "three", "", "5"]
            for edit, text in zip(edits, texts):
                program.set_text(edit, text)
            program.press(button)
            wait_for(lambda: program.text(memo) == "один\n\nthree\n\n5\n", what="the five lines")
            program.press(button)
            wait_for(lambda: program.text(memo) == "один\n\nthree\n\n5\n" * 2, what="a second batch")
            self.assertEqual([program.text(e) for e in edits], texts)


class LettersWindow(WaylandTestCase):
    def test_a_press_lists_the_file_and_a_missing_file_shows_the_error_box(self):
        home = tempfile.mkdtemp(prefix="letterfill-home-")
        self.addCleanup(shutil.rmtree, home, True)
        f1 = os.path.join(home, "f1.txt")  # "C:\f1.txt"
        with open(f1, "wb") as out:
            out.write(b"one\r\n\xc4\xe2\xe0\r\n\r\nlast")  # ASCII, Windows-1251 "Два", an empty line
        with self.running(LETTERFILL, "Буквы", home=home) as (program, _, (memo, button)):
            program.press(button)
            wait_for(lambda: program.text(memo) == "one\nДва\n\nlast\n", what="the file's lines")

            os.remove(f1)
            program.press(button)
            title = "letterfill"  # the program file's name
            box = program.window(title)
            self.assertEqual(program.toplevel(title).app_id, "letterfill")
            controls = program.controls(box)
            self.assertIn("File not found.", [c.name for c in controls if c.getRoleName() == "label"])
            (ok,) = [c for c in controls if c.getRoleName() == "push button"]
            self.assertEqual(ok.name, "OK")
            program.press(ok)
            # A window being taken down may show up as None for a moment.
            wait_for(lambda: title not in [w.name for w in program.windows() if w is not None],
                     what="the box to close")
            self.assertEqual(program.text(memo), "one\nДва\n\nlast\n", "nothing appended")
            self.assertIsNone(program.process.poll(), "the program runs on")


class RandomNumbersWindow(WaylandTestCase):
    def test_each_press_lists_ten_whole_numbers_from_0_to_99(self):
        with self.running(RANDOMFILL, "Случайные числа") as (program, _, (memo, button)):
            batches = []
            for press in (1, 2):
                program.press(button)
                text = wait_for(lambda: program.text(memo).count("\n") == 10 * press and program.text(memo),
                                what=f"{10 * press} lines")
                lines = text.split("\n")[:-1]
                self.assertEqual(lines[:-10], sum(batches, []), "the earlier batch stays")
                for line in lines[-10:]:
                    self.assertTrue(PLAIN_NUMBER.fullmatch(line), line)
                batches.append(lines[-10:])
            self.assertNotEqual(batches[0], batches[1], "each press seeds anew")


if __name__ == "__main__":
    unittest.main(verbosity=2)
