"""The Windows builds of the three programs, black box under Wine in Xvfb: for each architecture,
the window as described, the fill command through real clicks and keys, the error box, the end."""

import json
import os
import re
import sys
import time
import unittest
import xml.etree.ElementTree as ElementTree

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winebox  # noqa: E402
from winebox import settled  # noqa: E402
import letterfill_files  # noqa: E402 (tests/support, which winebox puts on the path)

sys.path.insert(0, os.path.join(winebox.ROOT, "tests", "blackbox"))
from named_controls import WINDOWS as DESIGN  # noqa: E402

SESSION = None

# Classic Windows styles the controls are checked for.
WS_TABSTOP, WS_VSCROLL, WS_HSCROLL = 0x00010000, 0x00200000, 0x00100000
ES_MULTILINE, ES_AUTOVSCROLL, ES_AUTOHSCROLL, ES_WANTRETURN = 0x4, 0x40, 0x80, 0x1000
BS_TYPEMASK, BS_PUSHBUTTON = 0xF, 0x0

# The roles the system's accessibility gives them (get_accRole). Wine 8 gives a button the role of
# a plain client area where Windows gives it that of a push button.
ROLE_SYSTEM_CLIENT, ROLE_SYSTEM_TEXT, ROLE_SYSTEM_PUSHBUTTON = 10, 42, 43

# What an overlapped window's frame takes at 96 ppi: AdjustWindowRect gives 8 x 27.
FRAME = (8, 27)
MEMO, EDIT, BUTTON = "list", "field", "button"

# Where each window's colour shows, clear of its controls: a point of its client area.
BACKGROUND = {"symbolfill": (5, 300), "letterfill": (5, 380), "randomfill": (5, 5)}
# Each window as designed (tests/data/windows.json); its controls in creation order, which is the
# z-order: (kind, place), and the name the system's accessibility gives each.
WINDOWS = {program: {"caption": design["caption"], "size": tuple(design["outer"]), "colour": tuple(design["colour"]),
                     "controls": [(c["kind"], tuple(c["place"])) for c in design["controls"]],
                     "names": [c["label"] for c in design["controls"]],
                     "tab": sorted(range(len(design["controls"])), key=lambda i: design["controls"][i]["tab"]),
                     "background": BACKGROUND[program]}
           for program, design in DESIGN.items() if program in winebox.PROGRAMS}


# Under Wine, whose MS Sans Serif draws 13 px high at 96 ppi and 20 px from 144 ppi on, the window is
# laid out by its text's factor at 144 ppi (20/13, a little over the density's 1.5) and by the density's
# at 192, where the face cannot grow. (ppi, factor, the large and the small icon's size)
DENSITIES = [(96, 1.0, 32, 16), (144, 20 / 13, 48, 24), (192, 2.0, 64, 32)]
ICON_SIZES = [16, 20, 24, 32, 40, 48, 64, 256]


def scaled(values, factor):
    return [round(v * factor) for v in values]


def assert_within_a_pixel(test, got, expected, what):
    test.assertEqual(len(got), len(expected), what)
    test.assertTrue(all(abs(a - b) <= 1 for a, b in zip(got, expected)), f"{what}: {got}, expected {expected}")


def net_wm_icon_sizes(x_window):
    """The sizes of the pictures an X window's _NET_WM_ICON holds, each its width, height and pixels."""
    icon = x_window.get_full_property(SESSION.display.intern_atom("_NET_WM_ICON"), 0)
    values, sizes, at = (list(icon.value) if icon else []), [], 0
    while at + 1 < len(values):
        sizes.append((values[at], values[at + 1]))
        at += 2 + values[at] * values[at + 1]
    return sizes


# What every program's version information says besides its caption and file name.
MAKER = {"ProductName": "Fill programs", "CompanyName": "Seed aad43d03 maintainers",
         "LegalCopyright": "\u00a9 2026 Seed aad43d03 maintainers. All rights reserved."}
# The manifest's name spaces, and the systems it names: Windows 7, 8, 8.1 and 10/11.
ASM_V1, ASM_V3 = "urn:schemas-microsoft-com:asm.v1", "urn:schemas-microsoft-com:asm.v3"
COMPATIBILITY = "urn:schemas-microsoft-com:compatibility.v1"
DPI_2005, DPI_2016 = "http://schemas.microsoft.com/SMI/2005/WindowsSettings", \
    "http://schemas.microsoft.com/SMI/2016/WindowsSettings"
SUPPORTED_OS = {"{35138b9a-5d96-4fbd-8e2d-a2440225f93a}", "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}",
                "{1f676c76-80e1-4239-95bb-83d0f6d0da78}", "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}"}


def changelog_version():
    """The version of the changelog's newest entry, as the Debian package reads it."""
    with open(os.path.join(winebox.ROOT, "packaging", "linux", "changelog"), encoding="utf-8") as f:
        return re.match(r"\S+ \(([^)]*)\)", f.readline()).group(1)


def setUpModule():
    global SESSION
    SESSION = winebox.Session()


def tearDownModule():
    if SESSION:
        SESSION.close()


def read_xpm(path):
    with open(path, encoding="utf-8") as f:
        strings = re.findall(r'"((?:[^"\\]|\\.)*)"', f.read())
    width, height, ncolors, cpp = map(int, strings[0].split()[:4])
    colours = {}
    for entry in strings[1:1 + ncolors]:
        spec = entry[cpp:].split()
        value = spec[spec.index("c") + 1]
        colours[entry[:cpp]] = None if value.lower() == "none" else int(value.lstrip("#"), 16)
    return [[colours[row[x * cpp:(x + 1) * cpp]] for x in range(width)]
            for row in strings[1 + ncolors:1 + ncolors + height]]


class ProgramTest(unittest.TestCase):
    program = None
    arch = None

    def setUp(self):
        self.exe = winebox.executable(self.arch, self.program)
        if not os.path.exists(self.exe):
            self.fail(f"{self.exe} is not built")
        self.app = winebox.Program(SESSION, self.exe)

    def tearDown(self):
        self.app.kill()

    def fill(self):
        self.app.click(self.button)

    @property
    def button(self):
        return [kind for kind, _ in WINDOWS[self.program]["controls"]].index(BUTTON)

    def message_box(self):
        box = SESSION.probe("messagebox")
        self.assertIsNotNone(box, "no message box appeared")
        return box

    def dismiss_box(self):
        SESSION.key("Return")
        self.assertTrue(settled(lambda: self.app.refresh()["active"], True), "the window did not get the focus back")


class WindowChecks:
    """The window as its description has it; the same for all three programs."""

    def test_window_caption_place_size_and_controls(self):
        spec = WINDOWS[self.program]
        w = self.app.window
        self.assertEqual(w["caption"], spec["caption"])
        self.assertEqual(w["outer"], [192, 124, *spec["size"]])
        self.assertEqual(w["client"][2:], [spec["size"][0] - FRAME[0], spec["size"][1] - FRAME[1]])
        x_window = SESSION.x_window(spec["caption"])
        self.assertIsNotNone(x_window, "no X window carries the caption")
        geometry = x_window.get_geometry()
        self.assertEqual((geometry.x, geometry.y, geometry.width, geometry.height), (192, 124, *spec["size"]))

        classes = {MEMO: "Edit", EDIT: "Edit", BUTTON: "Button"}
        self.assertEqual([(c["class"], tuple(c["rect"])) for c in w["controls"]],
                         [(classes[kind], rect) for kind, rect in spec["controls"]])
        for (kind, _), c in zip(spec["controls"], w["controls"]):
            style = c["style"]
            self.assertTrue(style & WS_TABSTOP, kind)
            if kind == MEMO:
                self.assertEqual(style & (ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN),
                                 ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN)
                self.assertFalse(style & (WS_HSCROLL | WS_VSCROLL | ES_AUTOHSCROLL), "the list must wrap, unscrolled")
                self.assertEqual(c["text"], "", "the stored line shows")
            elif kind == BUTTON:
                self.assertEqual(style & BS_TYPEMASK, BS_PUSHBUTTON)
                self.assertEqual(c["text"], "Заполнить")
        self.assertTrue(w["controls"][0]["focused"], "the list does not hold the focus at start")

    def test_each_control_says_its_role_and_name(self):
        spec = WINDOWS[self.program]
        w = self.app.window
        roles = {MEMO: {ROLE_SYSTEM_TEXT}, EDIT: {ROLE_SYSTEM_TEXT}, BUTTON: {ROLE_SYSTEM_PUSHBUTTON, ROLE_SYSTEM_CLIENT}}
        self.assertEqual([c["name"] for c in w["controls"]], spec["names"])
        for (kind, _), c in zip(spec["controls"], w["controls"]):
            self.assertIn(c["role"], roles[kind], c["name"])
        # A text box's name is the hidden label just before it; nothing else is hidden.
        labelled = [(name, i) for i, (name, (kind, _)) in enumerate(zip(spec["names"], spec["controls"]))
                    if kind != BUTTON]
        self.assertEqual([(h["class"].lower(), h["text"], h["before"]) for h in w["hidden"]],
                         [("static", name, i) for name, i in labelled])

    def test_colours_on_screen(self):
        # Each point once the first paint has reached it.
        spec = WINDOWS[self.program]
        background = self.app.client_point(*spec["background"])
        self.assertEqual(settled(lambda: SESSION.pixel(*background), spec["colour"]), spec["colour"])
        self.assertEqual(settled(lambda: SESSION.pixel(*self.app.point(0)), (255, 255, 255)), (255, 255, 255),
                         "the list is not white")

    def test_icon_is_the_programs_picture_in_every_size(self):
        expected = read_xpm(os.path.join(winebox.ROOT, self.program, f"{self.program}.xpm"))
        palette = {p for row in expected for p in row}
        self.assertEqual(SESSION.probe("resources", winebox.windows_path(self.exe))["icons"], ICON_SIZES)
        for size in ICON_SIZES:
            with self.subTest(size=size):
                rows = SESSION.probe("icon", winebox.windows_path(self.exe), str(size))["rows"]
                shown = [[None if row[i:i + 6] == "------" else int(row[i:i + 6], 16) for i in range(0, 6 * size, 6)]
                         for row in rows]
                self.assertEqual((len(shown), len(shown[0])), (size, size))
                if size % 32 == 0:
                    factor = size // 32
                    self.assertEqual(shown, [[p for p in row for _ in range(factor)]
                                             for row in expected for _ in range(factor)], "not each pixel repeated")
                else:
                    self.assertLessEqual({p for row in shown for p in row}, palette, "colours not of the picture")
        self.assertEqual(net_wm_icon_sizes(SESSION.x_window(WINDOWS[self.program]["caption"]))[:1], [(32, 32)],
                         "the window shows no 32 x 32 icon")

    def test_layout_at_each_density(self):
        design = WINDOWS[self.program]
        for ppi, factor, big_icon, _ in DENSITIES:
            with self.subTest(ppi=ppi):
                self.app.kill()
                with SESSION.pixels_per_inch(ppi):
                    self.app = winebox.Program(SESSION, self.exe)
                w = self.app.window
                assert_within_a_pixel(self, w["outer"], [192, 124, *scaled(design["size"], factor)], "outer")
                for (kind, rect), control in zip(design["controls"], w["controls"]):
                    assert_within_a_pixel(self, control["rect"], scaled(rect, factor), kind)
                x_window = SESSION.x_window(design["caption"])
                geometry = x_window.get_geometry()
                self.assertEqual([geometry.x, geometry.y, geometry.width, geometry.height], w["outer"])
                self.assertIn((big_icon, big_icon), net_wm_icon_sizes(x_window), "no icon for the density")

    def test_manifest_and_version_information(self):
        resources = SESSION.probe("resources", winebox.windows_path(self.exe))
        manifest = ElementTree.fromstring(resources["manifest"])
        identity = manifest.find(f"{{{ASM_V1}}}assemblyIdentity")
        self.assertEqual(identity.attrib, {
            "type": "win32", "name": f"example.c_seed_aad43d03.{self.program}", "version": "1.0.0.0",
            "processorArchitecture": {"i686": "x86", "x86_64": "amd64"}[self.arch]})
        settings = manifest.find(f"{{{ASM_V3}}}application/{{{ASM_V3}}}windowsSettings")
        self.assertEqual(settings.findtext(f"{{{DPI_2016}}}dpiAwareness"), "PerMonitorV2")
        self.assertEqual(settings.findtext(f"{{{DPI_2005}}}dpiAware"), "true/pm")
        self.assertEqual({os.attrib["Id"] for os in manifest.iter(f"{{{COMPATIBILITY}}}supportedOS")}, SUPPORTED_OS)
        self.assertNotIn("Common-Controls", resources["manifest"], "the classic controls are the design's")

        version = resources["version"]
        self.assertIsNotNone(version, "no version information")
        text = changelog_version()
        numbers = [int(n) for n in text.split(".")] + [0] * (4 - len(text.split(".")))
        self.assertEqual((version["file"], version["product"], version["type"]), (numbers, numbers, 1))
        self.assertEqual(version["strings"], {
            **MAKER, "FileDescription": WINDOWS[self.program]["caption"], "FileVersion": text,
            "ProductVersion": text, "InternalName": self.program, "OriginalFilename": f"{self.program}.exe"})

    def test_alt_f4_ends_the_program_with_status_0(self):
        self.assertEqual(self.app.close(), 0)


class SymbolfillChecks(WindowChecks):
    program = "symbolfill"
    EDITS = [i for i, (kind, _) in enumerate(WINDOWS["symbolfill"]["controls"]) if kind == EDIT]  # Edit1 .. Edit5

    def enter_fields(self, texts):
        for index, text in zip(self.EDITS, texts):
            self.app.click(index)
            if text.isascii():
                SESSION.type(text)
            else:
                SESSION.set_clipboard(text)
                SESSION.key("ctrl+v")

    def test_fill_appends_the_five_fields(self):
        long_text = "слово " * 30
        cases = [
            (["", "", "", "", ""], "\n\n\n\n\n"),
            (["one", "", "three", "", "five"], "one\n\nthree\n\nfive\n"),
            (["Буквы", "ёЁ", "x", long_text, "z"], f"Буквы\nёЁ\nx\n{long_text}\nz\n"),
        ]
        for fields, lines in cases:
            with self.subTest(fields=fields):
                self.app.kill()
                self.app = winebox.Program(SESSION, self.exe)
                self.enter_fields(fields)
                self.fill()
                self.assertEqual(self.app.read_list(), lines)
        memo = self.app.refresh()["controls"][0]
        self.assertGreater(memo["rows"], 6, "the long line does not wrap")
        self.fill()
        self.assertEqual(self.app.read_list(), lines * 2, "a second click does not add a second batch")
        self.assertEqual([self.app.control(i)["text"] for i in self.EDITS], cases[-1][0])

    def test_typed_text_stays_and_enter_breaks_the_line(self):
        self.app.click(0)
        SESSION.type("typed")
        SESSION.key("Return")
        SESSION.type("by hand")
        self.enter_fields(["a", "b", "c", "d", "e"])
        self.fill()
        expected = "typed\r\nby hand\r\na\r\nb\r\nc\r\nd\r\ne\r\n"
        self.assertEqual(settled(lambda: self.app.refresh()["controls"][0]["text"], expected), expected)

    def test_tab_order_and_keys_on_the_button(self):
        tab = WINDOWS[self.program]["tab"]
        self.assertEqual(self.app.focused(), tab[:1])
        order = []
        for expected in tab[1:] + tab[:1]:
            SESSION.key("Tab")
            order += settled(self.app.focused, [expected])
        self.assertEqual(order, tab[1:] + tab[:1], "Tab does not follow the stored tab order")
        SESSION.key("shift+Tab")
        self.assertEqual(settled(self.app.focused, tab[-1:]), tab[-1:])
        edit2 = self.EDITS[1]
        self.app.click(edit2)
        SESSION.key("shift+Tab")
        before = [tab[tab.index(edit2) - 1]]
        self.assertEqual(settled(self.app.focused, before), before)
        SESSION.key("Return")
        SESSION.key("space")
        self.assertEqual(settled(lambda: self.app.refresh()["controls"][0]["text"], "\r\n" * 10), "\r\n" * 10,
                         "Enter and Space do not press")


# What the list shows for each control character, codes 0 to 31
# (a line holds no line feed).
PICTURES = (
    "\u2400\u2401\u2402\u2403\u2404\u2405\u2406\u2407"
    "\u2408\t\n\u240B\u240C\u240D\u240E\u240F"
    "\u2410\u2411\u2412\u2413\u2414\u2415\u2416\u2417"
    "\u2418\u2419\u241A\u241B\u241C\u241D\u241E\u241F"
)


def shown(line):
    """A line as the list shows it: each control character but the tab as its control picture."""
    return line.translate(dict(enumerate(PICTURES)))


def copied(line):
    """A line as a copy out of the list gives it: as appended, but a NUL, which would end the clipboard's text."""
    return line.replace("\0", "\u2400")


SHORT_LINES = [f"line number {n} of the file" for n in range(1, 5001)]

# The files of every backend's table, and one the Windows list has a cost of its own for.
FILES = letterfill_files.files("wine") + [
    letterfill_files.Case("a batch of 5 000 lines", "\r\n".join(SHORT_LINES).encode() + b"\r\n", SHORT_LINES,
                          None, None, None)]


class LetterfillChecks(WindowChecks):
    program = "letterfill"

    def setUp(self):
        self.file = os.path.join(SESSION.drive_c, "f1.txt")
        self.remove_file()
        super().setUp()

    def tearDown(self):
        super().tearDown()
        self.remove_file()

    def assertStopIcon(self, rect):
        """The stop icon is a red disc: most of its picture is red, which no other box icon has."""
        x, y, w, h = rect
        self.assertEqual((w, h), (32, 32), "the box shows no icon")

        def mostly_red():
            image = SESSION.display.screen().root.get_image(x, y, w, h, winebox.X.ZPixmap, 0xFFFFFFFF).data
            red = sum(1 for i in range(0, len(image), 4) if image[i + 2] > 180 and image[i + 1] < 80 and image[i] < 80)
            return red > w * h // 3

        # Once the box has painted.
        self.assertTrue(settled(mostly_red, True), "the icon is not the stop icon")

    def remove_file(self):
        if os.path.isdir(self.file):
            os.rmdir(self.file)
        elif os.path.exists(self.file):
            os.remove(self.file)

    def assert_error_box(self, text):
        self.fill()
        box = self.message_box()
        # The title is the file's name as it stands up to its first full stop; the one button's
        # caption is the system's own, "ОК" in a Russian Wine.
        self.assertEqual((box["title"], box["text"], len(box["buttons"])), ("letterfill", text, 1))
        self.assertStopIcon(box["icon"])
        self.dismiss_box()
        self.assertEqual(self.app.control(0)["text"], "", "lines were appended")

    def test_missing_file_shows_file_not_found_and_runs_on(self):
        self.assert_error_box(letterfill_files.failure("missing", "wine").message)
        with open(self.file, "wb") as f:
            f.write("Буквы\r\n\r\nlast".encode("cp1251"))
        self.fill()
        self.assertEqual(self.app.read_list(), "Буквы\n\nlast\n")

    def test_a_folder_in_its_place_is_access_denied(self):
        os.mkdir(self.file)
        self.assert_error_box(letterfill_files.failure("folder", "wine").message)

    def test_file_held_open_by_another_program_is_io_error_32(self):
        held = letterfill_files.failure("held", "wine")
        with open(self.file, "wb") as f:
            f.write(held.data)
        holder = SESSION.start(["wine", SESSION.probe_exe, "hold", r"C:\f1.txt"], stdin=winebox.subprocess.PIPE,
                               stdout=winebox.subprocess.PIPE)
        try:
            self.assertEqual(holder.stdout.readline().strip(), b'{"held":true}')
            self.assert_error_box(held.message)
        finally:
            holder.stdin.close()
            holder.wait(timeout=30)
            holder.stdout.close()
        self.fill()
        self.assertEqual(self.app.read_list(), "one\ntwo\n")

    def test_each_line_of_the_file_is_a_line_of_the_list(self):
        # One program for all the files, each click's lines below the last's.
        text, copy = "", ""
        for case in FILES:
            with self.subTest(case=case.case):
                with open(self.file, "wb") as f:
                    f.write(case.data)
                self.fill()
                if not case.lines:
                    # A click that lists nothing shows nothing: the box of a next click, with the
                    # file gone, shows that it is done (clicks are handled in turn).
                    self.remove_file()
                    self.fill()
                    self.message_box()
                    self.dismiss_box()
                expected = text + "".join(shown(line) + "\r\n" for line in case.lines)
                expected_copy = copy + "".join(copied(line) + "\n" for line in case.lines)
                # What the list holds from here on, right or not, so that a wrong case fails alone.
                text = settled(lambda: self.app.refresh()["controls"][0]["text"], expected)
                copy = self.app.read_list()
                self.assertEqual(text, expected)
                self.assertEqual(copy, expected_copy)


class LinesReadBack:
    """Lines of a list on the layer, read in-process: while a click's batch is pending, after it is
    shown, and after the user typed into the list (tests/wine/lines_check.cpp)."""

    arch = None

    def setUp(self):
        self.exe = winebox.test_executable(self.arch, "lines_check")
        if not os.path.exists(self.exe):
            self.fail(f"{self.exe} is not built")
        self.drive_c = SESSION.drive_c
        self.paths = {name: os.path.join(self.drive_c, name) for name in
                      ("f1.txt", "lines-pending.txt", "lines-later.txt")}
        self.remove_files()
        self.app = None

    def start(self, batch):
        self.batch = batch
        with open(self.paths["f1.txt"], "wb") as f:
            f.write(b"\r\n".join(self.batch) + b"\r\n")
        self.app = winebox.Program(SESSION, self.exe)

    def tearDown(self):
        if self.app:
            self.app.kill()
        self.remove_files()

    def remove_files(self):
        for path in self.paths.values():
            if os.path.exists(path):
                os.remove(path)

    def lines(self, name):
        path = self.paths[name]

        def complete():
            # The check writes a count, then that many lines: the file is whole once they are all in.
            if not os.path.exists(path):
                return None
            with open(path, "rb") as f:
                data = f.read()
            count, newline, rest = data.partition(b"\n")
            count = count.strip()
            return data if newline and (not count.isdigit() or rest.count(b"\n") >= int(count)) else None

        data = winebox.wait_for(complete, what=f"{name} written")
        os.remove(path)
        count, _, rest = data.partition(b"\n")
        lines = rest.split(b"\n")
        self.assertEqual(lines.pop(), b"", "the last line has no LF")
        self.assertEqual(int(count), len(lines))
        return lines

    def test_lines_give_back_what_was_appended_and_typed(self):
        for case, head in (("control characters", [b"ab\0cd", b"ef", b"\0", b"last\x01\x1f", b"\tend"]),
                           ("plain text", [b"abcd", b"ef", b"", b"last", b"\tend"])):
            with self.subTest(case=case):
                if self.app:
                    self.app.kill()
                self.start(head + [line.encode() for line in SHORT_LINES])
                self.check_lines(head[0])

    def test_a_long_line_lists_in_full(self):
        for case, line in (("300 000 letters", b"w" * 300000), ("300 000 characters of words", b"abcde " * 50000)):
            with self.subTest(case=case):
                if self.app:
                    self.app.kill()
                self.start([b"before", line, b"after"])
                self.app.click(1)
                self.assertEqual(self.lines("lines-pending.txt"), self.batch, "while the batch is pending")
                self.app.click(2)
                self.assertEqual(self.lines("lines-later.txt"), self.batch, "once the batch is shown")
                text = "".join(line.decode() + "\r\n" for line in self.batch)
                self.assertTrue(self.app.refresh()["controls"][0]["text"] == text, "the control's own text")
                self.assertTrue(self.app.read_list() == text.replace("\r\n", "\n"), "the clipboard's text")
                # Clicked into and typed at its end, as any list.
                self.app.click(0)
                SESSION.key("ctrl+End")
                SESSION.type("X")
                self.app.click(2)
                self.assertEqual(self.lines("lines-later.txt"), self.batch + [b"X"], "after typing")

    def check_lines(self, first):
        self.app.click(1)
        self.assertEqual(self.lines("lines-pending.txt"), self.batch, "while the batch is pending")
        self.app.click(2)
        self.assertEqual(self.lines("lines-later.txt"), self.batch, "once the batch is shown")

        # Typed at the end of the first line and on the list's last, empty line.
        self.app.click(0)
        SESSION.key("ctrl+Home", "End")
        SESSION.type("X")
        SESSION.key("ctrl+End")
        SESSION.type("typed")
        self.app.click(2)
        edited = [first + b"X"] + self.batch[1:] + [b"typed"]
        self.assertEqual(self.lines("lines-later.txt"), edited, "after typing")

        # A second batch goes on the typed line's next line.
        self.app.click(1)
        self.assertEqual(self.lines("lines-pending.txt"), edited + self.batch)
        box = self.app.refresh()["controls"][0]["text"]
        expected = [line.decode() for line in edited + self.batch]
        self.assertEqual(box, "".join(shown(line) + "\r\n" for line in expected))

        # The first line cut out: the clipboard has its characters, and Lines has it empty.
        SESSION.set_clipboard("unread")
        self.app.click(0)
        SESSION.key("ctrl+Home", "shift+End", "ctrl+x")
        deadline = time.monotonic() + 10
        while SESSION.clipboard() == "unread" and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(SESSION.clipboard(), copied(expected[0]))
        self.app.click(2)
        self.assertEqual(self.lines("lines-later.txt"), [b""] + edited[1:] + self.batch, "after the cut")


class DensityChange:
    """A window on the layer told that its density changed, as Windows tells it when the window moves
    to another screen (tests/wine/dpi_check.cpp): from 96 to 192 ppi and back, each time asked first
    for the size it takes there, as Windows asks."""

    arch = None
    SIZE = (429, 389)
    CONTROLS = [(64, 64, 265, 169), (16, 16, 65, 21), (40, 264, 145, 65), (88, 16, 65, 21), (200, 264, 145, 65)]
    MEMO, EDIT1, FILL, EDIT2, CHANGE = range(5)

    def setUp(self):
        self.exe = winebox.test_executable(self.arch, "dpi_check")
        if not os.path.exists(self.exe):
            self.fail(f"{self.exe} is not built")
        self.report_path = os.path.join(SESSION.drive_c, "dpi-report.json")
        if os.path.exists(self.report_path):
            os.remove(self.report_path)
        self.app = winebox.Program(SESSION, self.exe)

    def tearDown(self):
        self.app.kill()

    def press(self, index):
        """Clicks a button of the window and reads the report its handler writes."""
        self.app.refresh()
        self.app.click(index)
        deadline = time.monotonic() + 30
        while not os.path.exists(self.report_path) and time.monotonic() < deadline:
            time.sleep(0.1)
        with open(self.report_path, encoding="utf-8") as f:
            report = json.load(f)
        os.remove(self.report_path)
        return report

    def assert_laid_out(self, report, ppi, place):
        factor = ppi / 96
        w = self.app.refresh()
        self.assertEqual(w["outer"], [*place, *scaled(self.SIZE, factor)], "the suggested rectangle is not taken")
        for index, (rect, control) in enumerate(zip(self.CONTROLS, w["controls"])):
            assert_within_a_pixel(self, control["rect"], scaled(rect, factor), f"control {index}")
        self.assertEqual(report["dpi"], ppi)
        self.assertAlmostEqual(report["scale"], factor, places=6)
        # The font asked for at the density, -11 at 96 ppi; MS Sans Serif draws at most 20 px high. The
        # buttons' face at the same size, no taller than the design's text at the density.
        classic = (-round(11 * factor), min(20, 13 * ppi // 96))
        self.assertEqual({(height, cell) for height, cell, button in report["fonts"] if not button}, {classic})
        buttons = [(height, cell) for height, cell, button in report["fonts"] if button]
        self.assertEqual(len(buttons), 2)
        for height, cell in buttons:
            self.assertEqual(height, classic[0])
            self.assertLessEqual(cell, round(13 * factor))
        self.assertEqual(report["icons"], [32 * ppi // 96, 16 * ppi // 96])

    def test_a_change_of_density_lays_the_window_out_again_and_keeps_its_texts(self):
        self.app.click(self.MEMO)
        SESSION.type("by hand")
        SESSION.key("Return")
        self.app.click(self.EDIT1)
        SESSION.type("typed")
        report = self.press(self.FILL)
        place = self.app.window["outer"][:2]
        self.assert_laid_out(report, 96, place)
        # Asked the size it takes at 144 ppi, where its font draws taller than the density scales
        # the text, the window answers the layout's size, not the system's linear one.
        at144 = report["at144"]
        self.assertGreater(at144["textHeight"] / 13, 144 / 96)
        self.assertTrue(at144["answered"])
        self.assertEqual(at144["size"], scaled(self.SIZE, at144["textHeight"] / 13))
        texts = [c["text"] for c in self.app.window["controls"]]
        self.assertEqual(texts[self.MEMO], "by hand\r\nfirst\r\nsecond\r\n")

        report = self.press(self.CHANGE)
        self.assert_laid_out(report, 192, [place[0] + 8, place[1] + 6])
        self.assertEqual([c["text"] for c in self.app.window["controls"]], texts, "a text was lost")

        report = self.press(self.CHANGE)
        self.assert_laid_out(report, 96, place)
        self.assertEqual([c["text"] for c in self.app.window["controls"]], texts, "a text was lost")
        self.press(self.FILL)
        self.assertEqual(self.app.refresh()["controls"][self.MEMO]["text"], texts[self.MEMO] + "first\r\nsecond\r\n")


class RandomfillChecks(WindowChecks):
    program = "randomfill"

    def test_each_click_appends_ten_numbers_from_0_to_99(self):
        self.fill()
        first = self.app.read_list().split("\n")
        self.fill()
        both = self.app.read_list().split("\n")
        self.assertEqual(both[:10], first[:10])
        self.assertEqual(both[-1], "")
        numbers = both[:-1]
        self.assertEqual(len(numbers), 20)
        for n in numbers:
            self.assertRegex(n, r"^(0|[1-9][0-9]?)$")
        self.assertNotEqual(numbers[:10], numbers[10:], "the second batch repeats the first")


class SizeableWindow:
    """The window's frame is the system's sizeable one: a drag of its corner resizes it, maximize then
    restore gives back the place and size it had, and the controls keep their design places."""

    def setUp(self):
        self.exe = winebox.executable(self.arch, "randomfill")
        if not os.path.exists(self.exe):
            self.fail(f"{self.exe} is not built")
        self.app = winebox.Program(SESSION, self.exe)
        self.designed = [192, 124, *WINDOWS["randomfill"]["size"]]
        self.places = [c["rect"] for c in self.app.window["controls"]]

    def tearDown(self):
        self.app.kill()

    def outer(self):
        return self.app.refresh()["outer"]

    def test_a_corner_drag_resizes_with_the_controls_in_place(self):
        left, top, width, height = self.designed
        corner = (left + width - 2, top + height - 2)
        SESSION.tool("xdotool", "mousemove", *map(str, corner), "mousedown", "1")
        for step in range(1, 7):
            SESSION.tool("xdotool", "mousemove", str(corner[0] + 20 * step), str(corner[1] + 15 * step))
            time.sleep(0.05)  # Wine's sizing loop takes the pointer in its own time
        SESSION.tool("xdotool", "mouseup", "1")
        grown = [left, top, width + 120, height + 90]
        self.assertEqual(settled(self.outer, grown), grown)
        self.assertEqual([c["rect"] for c in self.app.window["controls"]], self.places)
        # The window's colour fills what the design had not.
        x, y = self.app.client_point(width + 100, height + 50)
        self.assertEqual(settled(lambda: SESSION.pixel(x, y), WINDOWS["randomfill"]["colour"]),
                         WINDOWS["randomfill"]["colour"])

    def test_maximize_then_restore_gives_back_place_and_size(self):
        left, top, width, _ = self.designed
        SESSION.tool("xdotool", "mousemove", str(left + width // 2), str(top + 10), "click", "--repeat", "2",
                     "--delay", "80", "1")
        screen = SESSION.display.screen()
        self.assertTrue(settled(lambda: self.outer()[2] >= screen.width_in_pixels, True), self.app.window["outer"])
        self.assertEqual([c["rect"] for c in self.app.window["controls"]], self.places)
        x, y = self.app.window["outer"][:2]
        SESSION.tool("xdotool", "mousemove", str(screen.width_in_pixels // 2), str(max(y, 0) + 10), "click",
                     "--repeat", "2", "--delay", "80", "1")
        self.assertEqual(settled(self.outer, self.designed), self.designed)


class CaptionFits:
    """letterfill's caption inside its narrow button, clear of the bevel, at each density: Wine's classic
    face has no Cyrillic, so the programs bring the buttons' face."""

    def caption_columns(self, app):
        """The columns inside the button's bevel (2 px a side under Wine) where the caption has dark pixels."""
        x, y, w, h = app.control(1)["rect"]
        ox, oy = app.window["origin"]
        band = h // 3
        data = SESSION.display.screen().root.get_image(ox + x, oy + y + band, w, band, winebox.X.ZPixmap,
                                                       0xFFFFFFFF).data
        return [c for c in range(3, w - 3)
                if any(max(data[4 * (r * w + c):4 * (r * w + c) + 3]) < 96 for r in range(band))]

    def test_the_caption_stays_inside_its_button_at_each_density(self):
        exe = winebox.executable(self.arch, "letterfill")
        if not os.path.exists(exe):
            self.fail(f"{exe} is not built")
        for ppi, _, _, _ in DENSITIES:
            with self.subTest(ppi=ppi), SESSION.pixels_per_inch(ppi):
                app = winebox.Program(SESSION, exe)
                try:
                    dark = winebox.wait_for(lambda: self.caption_columns(app), what="the caption drawn")
                    width = app.control(1)["rect"][2]
                    left, right = dark[0], width - 1 - dark[-1]
                    self.assertGreaterEqual(min(left, right), 4, f"{left} px left, {right} px right of {width}")
                finally:
                    app.kill()


# One test class per program and architecture: Symbolfill_i686, Symbolfill_x86_64, ...
for _checks in (SymbolfillChecks, LetterfillChecks, RandomfillChecks):
    for _arch in winebox.ARCHES:
        _name = f"{_checks.program.capitalize()}_{_arch}"
        globals()[_name] = type(_name, (_checks, ProgramTest), {"arch": _arch})
for _arch in winebox.ARCHES:
    for _checks in (LinesReadBack, DensityChange, SizeableWindow, CaptionFits):
        _name = f"{_checks.__name__}_{_arch}"
        globals()[_name] = type(_name, (_checks, unittest.TestCase), {"arch": _arch})


if __name__ == "__main__":
    winebox.exit_unless_any_built([winebox.executable(arch, program) for arch in winebox.ARCHES
                                   for program in winebox.PROGRAMS], "the Windows builds (scripts/build-windows.sh)")
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    print(f"wine: {result.testsRun - failed} passed, {failed} failed")
    sys.exit(1 if failed or not result.wasSuccessful() else 0)
