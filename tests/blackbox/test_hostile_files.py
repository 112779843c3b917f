"""letterfill given files that a user should never meet, one table of them: each
click must come back, show what it should, keep the list and what was typed
into it, and leave the program ready for the next click with a normal file. The
list is read back as a screen reader reads it (the accessibility bus) and as a
copy carries it (select all, Ctrl+C, the clipboard)."""

import os
import socket
import subprocess
import sys

from harness import Desktop, main, wait_for
from letterfill_case import LetterfillCase
import letterfill_files  # from tests/support, which the harness puts on the path

EXECUTABLE = sys.argv.pop(1)

# The program alone runs under this address-space limit in the memory case: Qt
# with the accessibility bridge starts in a quarter of it.
ADDRESS_SPACE_LIMIT = 1 << 30
# The memory control group's limit in the group case: a few times what Qt with the bridge holds.
MEMORY_GROUP_LIMIT = 300 << 20
NUL_FILE = b"ab\0cd\nef\n\0\nlast\n"
LONG_LINE = b"w" * 300000


def shown(data):
    """The text as the box shows it: control characters as their control pictures."""
    return letterfill_files.shown(data.decode())


DESKTOP = None


def setUpModule():
    global DESKTOP
    DESKTOP = Desktop()


def tearDownModule():
    DESKTOP.close()


class HostileCase(LetterfillCase):
    """The program with typed text and a first batch in its list, before the hostile click."""

    executable = EXECUTABLE

    # One desktop for the classes here: pyatspi stays with the first accessibility bus of a process.
    @classmethod
    def setUpClass(cls):
        cls.desktop = DESKTOP

    @classmethod
    def tearDownClass(cls):
        pass

    def setUp(self):
        super().setUp()
        # What the list holds before the hostile click: typed text, and a batch.
        self.desktop.key(*"typed")
        wait_for(lambda: self.listed() == "typed", what="the typed text")
        self.write(b"first\n")
        self.program.click(self.button)
        self.before = "typed\nfirst\n"
        wait_for(lambda: self.listed() == self.before, what="the first batch")

    def copied(self):
        """The whole list as a copy carries it: the clipboard, and the selection that a middle click pastes."""
        # Both selections first hold a text of the test's own, so that what is read
        # back is the copy once the program has made it, not what was there before.
        unread = b"\0unread"
        for which in ("clipboard", "primary"):
            subprocess.run(["xclip", "-i", "-selection", which], input=unread, check=True, timeout=30,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.program.click(self.memo)
        self.desktop.key("ctrl+a", "ctrl+c")

        def read(which):
            out = subprocess.run(["xclip", "-o", "-selection", which], capture_output=True, timeout=30)
            return out.stdout if out.returncode == 0 and out.stdout != unread else None

        clipboard = wait_for(lambda: read("clipboard"), what="the copy on the clipboard")
        primary = wait_for(lambda: read("primary"), what="the selection")
        self.assertEqual(primary, clipboard)
        return clipboard

    def assert_runs_on(self, listed):
        """The program is alive, the list holds `listed`, and a normal click works."""
        self.assertIsNone(self.program.process.poll())
        self.assertEqual(self.listed(), listed)
        self.write(b"after\r\n")
        self.program.click(self.button)
        wait_for(lambda: self.listed() == listed + "after\n", what="a normal click after it")

    def assert_endless_line_is_out_of_memory(self):
        """A sparse file of 8 GB, one line of NUL bytes that never ends and no disk: the error box,
        the list as it was, and the program running on."""
        self.remove_f1()
        with open(self.f1, "wb") as out:
            out.truncate(8 << 30)
        self.click_expecting_box("Out of memory.", timeout=120)
        self.assertEqual(self.copied().decode(), self.before)
        self.assert_runs_on(self.before)


class HostileFiles(HostileCase):
    def wrapper(self):
        if "memory" in self._testMethodName:
            return ("prlimit", f"--as={ADDRESS_SPACE_LIMIT}", "--")
        return ()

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
            # The announcement travels the bus on its own, and may come after the lines
            # the caller has waited for: dispatch until it is in, then whatever else came.
            context = GLib.MainContext.default()

            def heard_so_far():
                context.iteration(False)
                return events

            wait_for(heard_so_far, what="the insertion announced")
            while context.iteration(False):
                pass
        finally:
            atspi.Registry.deregisterEventListener(heard, "object:text-changed:insert")
        return events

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
                self.click_expecting_box("File access denied.")
                self.assertEqual(self.listed(), listed, "nothing appended")
                self.assert_runs_on(listed)
                listed += "after\n"

    def test_a_file_larger_than_the_memory_allowed_is_out_of_memory(self):
        self.assert_endless_line_is_out_of_memory()

    def test_more_lines_than_the_memory_allowed_is_out_of_memory_and_keeps_those_listed(self):
        self.write(b"line\n" * (8 << 20))  # 40 MB of short lines: each costs the box far more than its bytes
        self.click_expecting_box("Out of memory.", timeout=120)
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
                    wait_for(lambda: self.listed() == before + shown(data), what="the lines on the bus")

                # A screen reader gets every line, a control character as its picture, and is
                # told of them where they went.
                self.assertEqual(self.inserted_while(click), [(len(before), shown(data))])
                # A copy gives the characters themselves.
                self.assertEqual(self.copied(), copy_before + data)
                self.assert_runs_on(before + shown(data))

def memory_group_folder():
    """The folder of this process's memory control group and the hierarchy's version (1 or 2), or why not."""
    with open("/proc/self/cgroup") as f:
        entries = [line.rstrip("\n").split(":", 2) for line in f]
    v1 = [path for ident, controllers, path in entries if ident != "0" and "memory" in controllers.split(",")]
    version, path = (1, v1[0]) if v1 else (2, next((p for i, c, p in entries if i == "0" and not c), None))
    if path is None:
        return None, "no memory control group"
    with open("/proc/self/mountinfo") as f:
        for line in f:
            fields = line.split()
            dash = fields.index("-")
            kind, options = fields[dash + 1], fields[dash + 3].split(",")
            if (kind, version) not in (("cgroup", 1), ("cgroup2", 2)) or (version == 1 and "memory" not in options):
                continue
            root, point = fields[3], fields[4].replace("\\040", " ")
            if root == "/" or path == root or path.startswith(root + "/"):
                return (point + path[len(root) if root != "/" else 0:]).rstrip("/"), version
    return None, f"the memory hierarchy (cgroup v{version}) is not mounted where it shows this group"


class MemoryGroup(HostileCase):
    """letterfill in a memory control group of its own: the kernel ends a process past the group's
    limit, and /proc/meminfo does not show the limit, so the program must read it itself."""

    def wrapper(self):
        folder, version = memory_group_folder()
        if folder is None:
            self.skipTest(version)
        group = os.path.join(folder, f"letterfill-test-{os.getpid()}")
        limit, self.usage = ("memory.limit_in_bytes", "memory.max_usage_in_bytes") if version == 1 else \
            ("memory.max", "memory.peak")
        try:
            os.mkdir(group)
        except OSError as e:
            self.skipTest(f"no memory control group can be made under {folder}: {e}")
        self.addCleanup(self.remove_group, group, folder)
        try:
            if version == 2 and not os.path.exists(os.path.join(group, limit)):
                with open(os.path.join(folder, "cgroup.subtree_control"), "w") as f:
                    f.write("+memory")
            with open(os.path.join(group, limit), "w") as f:
                f.write(str(MEMORY_GROUP_LIMIT))
        except OSError as e:
            self.skipTest(f"the memory control group {group} takes no limit: {e}")
        self.group, self.events = group, "memory.oom_control" if version == 1 else "memory.events"
        # The program is in the group from its first instruction: the shell joins it, then execs.
        return ("sh", "-c", 'echo $$ > "$0" && exec "$@"', os.path.join(group, "cgroup.procs"))

    def remove_group(self, group, parent):
        """Once the program is closed: anything left in the group back to its parent, and the group gone."""
        def removed():
            with open(os.path.join(group, "cgroup.procs")) as f:
                for pid in f.read().split():
                    with open(os.path.join(parent, "cgroup.procs"), "w") as out:
                        out.write(pid)
            try:
                os.rmdir(group)
            except OSError:
                return False
            return True

        wait_for(removed, timeout=10, what=f"{group} removed")

    def group_file(self, name):
        with open(os.path.join(self.group, name)) as f:
            return f.read()

    def group_figure(self, name, key=None):
        text = self.group_file(name)
        if key is None:
            return int(text)
        return next((int(line.split()[1]) for line in text.splitlines() if line.startswith(key + " ")), 0)

    def test_a_file_larger_than_the_groups_limit_is_out_of_memory(self):
        self.assertEqual(self.group_file("cgroup.procs").split(), [str(self.program.process.pid)])
        self.assert_endless_line_is_out_of_memory()
        self.assertEqual(self.group_figure(self.events, "oom_kill"), 0, "the kernel ended a process of the group")
        peak = self.group_figure(self.usage)
        self.assertLess(peak, MEMORY_GROUP_LIMIT)
        print(f"\nmemory group: peak {peak >> 20} MiB of {MEMORY_GROUP_LIMIT >> 20} MiB", file=sys.stderr)


if __name__ == "__main__":
    main()
