"""letterfill given files that a user should never meet, one table of them: each
click must come back, show what it should, keep the list and what was typed
into it, and leave the program ready for the next click with a normal file. The
list is read back as a screen reader reads it (the accessibility bus) and as a
copy carries it (select all, Ctrl+C, the clipboard)."""

import os
import resource
import socket
import subprocess
import sys
import unittest

from harness import wait_for
from letterfill_case import LetterfillCase

EXECUTABLE = sys.argv.pop(1)

# The program alone runs under this address-space limit in the memory case: Qt
# with the accessibility bridge starts in a quarter of it.
ADDRESS_SPACE_LIMIT = 1 << 30
NUL_FILE = b"ab\0cd\nef\n\0\nlast\n"
LONG_LINE = b"w" * 300000


# What the list shows for each control character, codes 0 to 31.
PICTURES = (
    "\u2400\u2401\u2402\u2403\u2404\u2405\u2406\u2407"
    "\u2408\t\n\u240B\u240C\u240D\u240E\u240F"
    "\u2410\u2411\u2412\u2413\u2414\u2415\u2416\u2417"
    "\u2418\u2419\u241A\u241B\u241C\u241D\u241E\u241F"
)


def shown(data):
    """The text as the box shows it: control characters as their control pictures."""
    return data.decode().translate(dict(enumerate(PICTURES)))


class HostileFiles(LetterfillCase):
    executable = EXECUTABLE

    def wrapper(self):
        if "memory" in self._testMethodName:
            return ("prlimit", f"--as={ADDRESS_SPACE_LIMIT}", "--")
        return ()

    def setUp(self):
        super().setUp()
        # What the list holds before the hostile click: typed text, and a batch.
        self.desktop.key(*"typed")
        wait_for(lambda: self.listed() == "typed", timeout=5, what="the typed text")
        self.write(b"first\n")
        self.program.click(self.button)
        self.before = "typed\nfirst\n"
        wait_for(lambda: self.listed() == self.before, timeout=5, what="the first batch")

    def copied(self):
        """The whole list as a copy carries it: the clipboard, and the selection that a middle click pastes."""
        self.program.click(self.memo)
        self.desktop.key("ctrl+a", "ctrl+c")
        clipboard, primary = (subprocess.run(["xclip", "-o", "-selection", which], capture_output=True, timeout=10,
                                             check=True).stdout for which in ("clipboard", "primary"))
        self.assertEqual(primary, clipboard)
        return clipboard

    def inserted_while(self, action):
        """What the bus announces as inserted into the list while `action` runs, as (offset, text) pairs."""
        from gi.repository import GLib
        events = []

        def heard(event):
            if event.source == self.memo:
                events.append((event.detail1, event.any_data))

        atspi = self.program.atspi
        atspi.Registry.registerEventListener(heard, "object:text-changed:insert")
        try:
            action()
            # The announcement comes with the lines, which the caller has waited for; let it arrive.
            context = GLib.MainContext.default()
            wait_for(lambda: events or context.iteration(False), timeout=5, what="the insertion announced")
            while context.iteration(False):
                pass
        finally:
            atspi.Registry.deregisterEventListener(heard, "object:text-changed:insert")
        return events

    def assert_runs_on(self, listed):
        """The program is alive, the list holds `listed`, and a normal click works."""
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.listed(), listed)
        self.write(b"after\r\n")
        self.program.click(self.button)
        wait_for(lambda: self.listed() == listed + "after\n", timeout=10, what="a normal click after it")

    def test_what_is_not_a_regular_file_is_refused_at_once(self):
        server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.addCleanup(server.close)
        cases = [
            ("a FIFO with no writer", lambda: os.mkfifo(self.f1)),
            ("a socket", lambda: server.bind(self.f1)),
            ("a link to /dev/zero", lambda: os.symlink("/dev/zero", self.f1)),
        ]
        listed = self.before
        for what, make in cases:
            with self.subTest(what):
                self.remove_f1()
                make()
                self.click_expecting_box("File access denied.", timeout=5)
                self.assertEqual(self.listed(), listed, "nothing appended")
                self.assert_runs_on(listed)
                listed += "after\n"

    def test_a_file_larger_than_the_memory_allowed_is_out_of_memory(self):
        # A sparse file of 8 GB: one line of NUL bytes that never ends, and no disk.
        self.remove_f1()
        with open(self.f1, "wb") as out:
            out.truncate(8 << 30)
        self.click_expecting_box("Out of memory.", timeout=60)
        self.assertEqual(self.copied().decode(), self.before)
        self.assert_runs_on(self.before)

    def test_more_lines_than_the_memory_allowed_is_out_of_memory_and_keeps_those_listed(self):
        self.write(b"line\n" * (8 << 20))  # 40 MB of short lines: each costs the box far more than its bytes
        self.click_expecting_box("Out of memory.", timeout=60)
        # The lines appended before the failure are listed below what was there.
        listed = self.listed()
        self.assertTrue(listed.startswith(self.before + "line\n"), listed[:40])
        self.assertTrue(listed.endswith("line\n"), listed[-40:])
        self.assertLess(len(listed), len(self.before) + (40 << 20), "not the whole file")
        self.assert_runs_on(listed)

    def test_control_characters_and_a_long_line_reach_every_reader_exactly(self):
        cases = [
            ("NUL inside and as a line", NUL_FILE),
            ("a line of 300 000 letters", LONG_LINE + b"\n"),
        ]
        for what, data in cases:
            with self.subTest(what):
                before = self.listed()
                copy_before = self.copied()
                self.write(data)

                def click():
                    self.program.click(self.button)
                    wait_for(lambda: self.listed() == before + shown(data), timeout=10, what="the lines on the bus")

                # A screen reader gets every line, a control character as its picture, and is
                # told of them where they went.
                self.assertEqual(self.inserted_while(click), [(len(before), shown(data))])
                # A copy gives the characters themselves.
                self.assertEqual(self.copied(), copy_before + data)
                self.assert_runs_on(before + shown(data))

if __name__ == "__main__":
    unittest.main(verbosity=2)
