"""The Debian package as a user gets it: test_package.py FILE.deb [FOLDER]

Checks the package's metadata and contents, then, as root, installs it with apt,
finds the programs in the menu, starts each from its installed desktop entry under
Xvfb, removes and purges the package, and checks that nothing of it is left. Run it inside dbus-run-session
with Debian's python3 (the accessibility bus reads the windows back).

With FOLDER, the package is for the system in that folder (an arm64 one, whose
programs run under emulation): a fresh copy of it, entered by chroot in a private
mount namespace (scripts/arm64-root.sh with FOLDER -- ...), into which apt installs
the package; its programs are started there and draw into this system's X server.
"""

import configparser
import fnmatch
import functools
import http.server
import json
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import threading
import unittest
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tests" / "blackbox"))
import harness  # noqa: E402

PACKAGE = "fillprograms"
PROGRAMS = {"symbolfill": "Символы", "letterfill": "Буквы", "randomfill": "Случайные числа"}
ICON_SIZES = (32, 64, 128, 256)
APPSTREAM_ID = "example.c_seed_aad43d03.{}"
DEB = None  # set from the command line
INSTALL_ROOT = None  # the system the package is installed into, where it is not this one


def inside(path):
    """The path, on this system, of a path on the system the package is installed into."""
    return os.path.join(INSTALL_ROOT, path.lstrip("/")) if INSTALL_ROOT else path


def on_target(*argv):
    """A command run on the system the package is installed into, as for run()."""
    return ("chroot", INSTALL_ROOT, *argv) if INSTALL_ROOT else argv


def run(*argv, **kwargs):
    return subprocess.run(argv, capture_output=True, text=True, **kwargs)


def expected_files():
    files = {"/usr/share/doc/fillprograms/copyright", "/usr/share/doc/fillprograms/changelog.gz"}
    for name in PROGRAMS:
        files |= {f"/usr/bin/{name}", f"/usr/share/applications/{name}.desktop",
                  f"/usr/share/man/man1/{name}.1.gz",
                  f"/usr/share/metainfo/{APPSTREAM_ID.format(name)}.metainfo.xml"}
        files |= {f"/usr/share/icons/hicolor/{s}x{s}/apps/{name}.png" for s in ICON_SIZES}
    return files


def deb_entries():
    """The package's archive as (mode, owner, path) for each entry, paths without the leading '.'."""
    out = run("dpkg-deb", "--contents", DEB, check=True).stdout
    entries = []
    for line in out.splitlines():
        mode, owner, _size, _date, _time, path = line.split(None, 5)
        entries.append((mode, owner, path[1:].rstrip("/") or "/"))
    return entries


def read_entry(path):
    entry = configparser.ConfigParser(interpolation=None)
    entry.optionxform = str
    entry.read(path, encoding="utf-8")
    return entry["Desktop Entry"]


def rgba(path, size):
    """The picture's pixels, one RGBA tuple each, row by row; every transparent pixel is (0, 0, 0, 0)."""
    raw = subprocess.run(["convert", str(path), "-depth", "8", "rgba:-"], capture_output=True,
                         check=True).stdout
    assert len(raw) == size * size * 4, f"{path}: {len(raw)} bytes for {size} x {size}"
    return [tuple(raw[i:i + 4]) if raw[i + 3] else (0, 0, 0, 0) for i in range(0, len(raw), 4)]


class PackageContents(unittest.TestCase):
    """What the .deb holds, before anything is installed."""

    @classmethod
    def setUpClass(cls):
        cls.tree = Path(tempfile.mkdtemp(prefix="deb-"))
        run("dpkg-deb", "--extract", DEB, str(cls.tree), check=True)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.tree, ignore_errors=True)

    def test_lintian_reports_no_error_or_warning(self):
        result = run("lintian", "--fail-on", "error,warning", "--display-info", DEB)
        print(result.stdout, end="", file=sys.stderr)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_control_fields(self):
        fields = run("dpkg-deb", "--field", DEB, check=True).stdout
        control = dict(re.findall(r"^(\S+): (.*)$", fields, re.M))
        self.assertEqual(control["Package"], PACKAGE)
        self.assertEqual(control["Architecture"], run(*on_target("dpkg", "--print-architecture")).stdout.strip())
        # Computed from the binaries: the Qt libraries they link, with versions.
        for library in ("libqt6widgets6", "libqt6gui6", "libqt6core6", "libstdc++6", "libc6"):
            self.assertRegex(control["Depends"], rf"(^|, ){re.escape(library)} \(>= [^)]+\)")
        self.assertEqual(control["Recommends"], "fonts-wine, fonts-liberation, qt6-wayland")

    def test_files_modes_and_owners(self):
        entries = deb_entries()
        files = {path for mode, _, path in entries if not mode.startswith("d")}
        self.assertEqual(files, expected_files())
        for mode, owner, path in entries:
            with self.subTest(path=path):
                self.assertEqual(owner, "root/root")
                wanted = "drwxr-xr-x" if mode.startswith("d") else \
                    "-rwxr-xr-x" if path.startswith("/usr/bin/") else "-rw-r--r--"
                self.assertEqual(mode, wanted)

    def test_icons_are_the_picture_scaled_by_whole_factors(self):
        for name in PROGRAMS:
            icons = self.tree / "usr/share/icons/hicolor"
            base = rgba(icons / "32x32/apps" / f"{name}.png", 32)
            self.assertEqual(base, rgba(ROOT / name / f"{name}.xpm", 32), f"{name}: 32 x 32 is not the XPM")
            self.assertLessEqual(len(set(base)), 16, f"{name}: more than 16 colours")
            for size in ICON_SIZES[1:]:
                with self.subTest(name=name, size=size):
                    factor = size // 32
                    pixels = rgba(icons / f"{size}x{size}/apps" / f"{name}.png", size)
                    wrong = [(x, y) for y in range(size) for x in range(size)
                             if pixels[y * size + x] != base[(y // factor) * 32 + x // factor]]
                    self.assertEqual(wrong[:5], [], "pixels that are not a repeated 32 x 32 pixel")

    def test_desktop_entries(self):
        for name, caption in PROGRAMS.items():
            with self.subTest(name=name):
                path = self.tree / "usr/share/applications" / f"{name}.desktop"
                result = run("desktop-file-validate", str(path))
                self.assertEqual((result.returncode, result.stdout), (0, ""))
                entry = read_entry(path)
                self.assertEqual(entry["Name[ru]"], caption)
                self.assertTrue(entry["Name"].isascii() and entry["Comment"].isascii())
                self.assertRegex(entry["Comment[ru]"], "[а-я]")
                self.assertEqual(shlex.split(entry["Exec"]), [name])
                self.assertEqual(entry["Icon"], name)
                self.assertEqual(entry["StartupWMClass"], name)

    def test_appstream_metadata(self):
        # The tree as installed: each metainfo file with the desktop entry it launches.
        result = run("appstreamcli", "validate-tree", "--no-net", "--pedantic", str(self.tree))
        self.assertEqual(result.returncode, 0, result.stdout)
        self.assertNotRegex(result.stdout, r"(?m)^\s*[EW]:", result.stdout)
        for name in PROGRAMS:
            with self.subTest(name=name):
                path = self.tree / "usr/share/metainfo" / f"{APPSTREAM_ID.format(name)}.metainfo.xml"
                text = path.read_text(encoding="utf-8")
                self.assertIn(f'<launchable type="desktop-id">{name}.desktop</launchable>', text)
                self.assertIn(f"<binary>{name}</binary>", text)

    def test_letterfill_page_names_every_message_of_the_documented_rules(self):
        # The table of letterfill's messages in docs/behaviour.md, and the page's DIAGNOSTICS.
        rules = (ROOT / "docs/behaviour.md").read_text(encoding="utf-8")
        section = rules.split("## letterfill and its file", 1)[1].split("\n## ", 1)[0]
        # A message may wrap across the document's lines.
        messages = {" ".join(m.split()) for m in re.findall(r'"([A-Z][^"]*\.)"', section)}
        self.assertIn("File not found.", messages)
        page = run("man", "--local-file", str(self.tree / "usr/share/man/man1/letterfill.1.gz"),
                   env=dict(os.environ, MANWIDTH="200", LC_ALL="C.UTF-8"), check=True).stdout
        page = re.sub(r".\x08", "", page)
        self.assertIn("~/f1.txt", page)
        for message in messages - {"I/O error n."}:
            self.assertIn(message, page)


class QuietHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


class ScreenshotsInMetadata(unittest.TestCase):
    """With FILL_SCREENSHOT_BASE_URL set, each metainfo points at its screenshot of docs/ there."""

    def setUp(self):
        if INSTALL_ROOT:
            self.skipTest("the metadata's build is the same for every architecture")

    def test_screenshot_urls_reach_the_pictures_of_docs(self):
        handler = functools.partial(QuietHandler, directory=str(ROOT / "docs"))
        server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        self.addCleanup(server.server_close)
        self.addCleanup(server.shutdown)
        build = Path(tempfile.mkdtemp(prefix="metainfo-"))
        self.addCleanup(shutil.rmtree, build, True)
        base = f"http://127.0.0.1:{server.server_port}/"
        run("cmake", "-S", str(ROOT), "-B", str(build), "-G", "Ninja", "-DFILL_TESTS=OFF", "-DFILL_BENCH=OFF",
            f"-DFILL_SCREENSHOT_BASE_URL={base}", check=True)
        for name in PROGRAMS:
            with self.subTest(name=name):
                path = build / name / "desktop" / f"{APPSTREAM_ID.format(name)}.metainfo.xml"
                self.assertIn(f"<image>{base}{name}.png</image>", path.read_text(encoding="utf-8"))
                # With the network: the validator fetches each screenshot.
                result = run("appstreamcli", "validate", str(path))
                self.assertEqual(result.returncode, 0, result.stdout)
                self.assertNotIn("screenshot-image-not-found", result.stdout)


MENU = """
import json, gi
gi.require_version("Gio", "2.0")
from gi.repository import Gio
print(json.dumps({app.get_id(): {"name": app.get_name(), "comment": app.get_description(),
                                 "shown": app.should_show(), "executable": app.get_executable(),
                                 "icon": app.get_icon() and app.get_icon().to_string()}
                  for app in Gio.AppInfo.get_all()}))
"""


def menu(language):
    """The applications a desktop's menu offers, as GLib finds them, by desktop id."""
    out = run(sys.executable, "-c", MENU, env=dict(os.environ, LANGUAGE=language, LANG="C.UTF-8"),
              check=True).stdout
    return json.loads(out)


# Where a package or its maintainer scripts could leave something, less the
# package manager's own records, caches and logs.
SYSTEM_TREES = ("/usr", "/etc", "/opt", "/srv", "/var")
NOT_LEFTOVERS = ("/var/lib/dpkg", "/var/lib/apt", "/var/cache", "/var/log", "/var/tmp")
# The desktop's indexes, which triggers rebuild on install and on removal alike.
INDEXES = ("/usr/share/icons/*/icon-theme.cache", "/usr/share/applications/mimeinfo.cache")


def system_paths():
    paths = set()
    for top in SYSTEM_TREES:
        for folder, folders, files in os.walk(top):
            folders[:] = [f for f in folders if os.path.join(folder, f) not in NOT_LEFTOVERS]
            paths.update(os.path.join(folder, name) for name in folders + files)
    return paths


def unowned(paths):
    """The paths that no installed package owns, the desktop's indexes left out."""
    paths = [path for path in paths if not any(fnmatch.fnmatch(path, index) for index in INDEXES)]
    if not paths:
        return []
    out = run("dpkg-query", "--search", *sorted(paths)).stdout
    owned = {line.split(": ", 1)[1] for line in out.splitlines() if ": " in line}
    return sorted(set(paths) - owned)


@unittest.skipUnless(os.geteuid() == 0, "installing the package needs root")
class InstallStartRemove(unittest.TestCase):
    """apt-get install ./FILE.deb, the programs from the menu, apt-get remove and purge."""

    def setUp(self):
        if INSTALL_ROOT:
            self.skipTest("a root given: InstallInRoot installs into it")

    def apt(self, *argv):
        result = run("apt-get", "-o", "DPkg::Lock::Timeout=600", "-y", "-q", *argv,
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    @staticmethod
    def installed_packages():
        out = run("dpkg-query", "-W", "-f", "${Package}:${Architecture} ${db:Status-Abbrev}\n").stdout
        return {line.split()[0] for line in out.splitlines() if line.split()[1:2] == ["ii"]}

    @staticmethod
    def status():
        return run("dpkg-query", "-W", "-f", "${db:Status-Abbrev}", PACKAGE).stdout.strip()

    def test_install_start_remove(self):
        self.assertIn(self.status(), ("", "un"), f"{PACKAGE} is already on this system: purge it first")
        before = self.installed_packages()
        entries = deb_entries()
        existed = {path for _, _, path in entries if os.path.lexists(path)}
        system_before = system_paths()
        deb = os.path.abspath(DEB)

        def left():
            """The package's paths that were not there before and are now."""
            return [path for _, _, path in entries if path not in existed and os.path.lexists(path)]

        try:
            self.apt("install", deb)
            self.assertEqual(self.status(), "ii")
            listed = set(run("dpkg-query", "--listfiles", PACKAGE, check=True).stdout.split())
            self.assertLessEqual(expected_files(), listed)
            self.check_menu_and_manual()
            self.start_from_menu()
        finally:
            left_after_remove = []
            if self.status() not in ("", "un"):
                self.apt("remove", PACKAGE)
                left_after_remove = left()
                if self.status() not in ("", "un"):
                    self.apt("purge", PACKAGE)
            # Whatever the install pulled in goes too, so the system is as it was.
            after = self.installed_packages()
            pulled, gone = sorted(after - before), sorted(before - after)
            if pulled:
                self.apt("purge", *pulled)
        self.assertEqual(left_after_remove, [], "left behind by apt-get remove")
        self.assertEqual(left(), [])
        # Also what a maintainer script or a trigger might have made: new, and nobody's.
        self.assertEqual(unowned(system_paths() - system_before), [], "left behind by the package")
        self.assertIn(self.status(), ("", "un"))
        self.assertEqual(pulled, [], "packages the install pulled in, purged again")
        self.assertEqual(gone, [], "packages the install removed")

    def check_menu_and_manual(self):
        english = menu("en")
        russian = menu("ru")
        for name, caption in PROGRAMS.items():
            with self.subTest(name=name):
                desktop_id = f"{name}.desktop"
                self.assertIn(desktop_id, russian, "not in the menu")
                self.assertEqual(russian[desktop_id]["name"], caption)
                self.assertRegex(russian[desktop_id]["comment"], "[а-я]")
                self.assertTrue(english[desktop_id]["name"].isascii())
                self.assertEqual(english[desktop_id], dict(english[desktop_id], shown=True, icon=name,
                                                           executable=name))
            entry = read_entry(f"/usr/share/applications/{name}.desktop")
            self.assertEqual(shutil.which(shlex.split(entry["Exec"])[0]), f"/usr/bin/{name}")
            self.assertTrue(Path(f"/usr/share/icons/hicolor/32x32/apps/{entry['Icon']}.png").is_file())
            self.assertEqual(run("man", "-w", name).stdout.strip(), f"/usr/share/man/man1/{name}.1.gz")

    def start_from_menu(self):
        with harness.Desktop() as desktop:
            start_from_menu(self, desktop)


class InstallInRoot(unittest.TestCase):
    """With a folder: apt-get install ./FILE.deb into the fresh root, and its programs started there."""

    def setUp(self):
        if not INSTALL_ROOT:
            self.skipTest("no root given: InstallStartRemove installs into this system")
        # The copy's mounts, and what the test mounts there, end with its private namespace.
        self.assertTrue(os.path.ismount(INSTALL_ROOT), "not a copy of a root: run through scripts/arm64-root.sh with")

    def test_install_and_start(self):
        # The root sees this system's /tmp: the X server's, the buses' and the test's files.
        subprocess.run(["mount", "--bind", "/tmp", inside("/tmp")], check=True)
        folder = tempfile.mkdtemp(prefix="deb-")
        self.addCleanup(shutil.rmtree, folder, True)
        deb = shutil.copy(DEB, folder)
        result = run(*on_target("apt-get", "-y", "-q", "--no-install-recommends", "install", deb),
                     env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"), stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(run(*on_target("dpkg-query", "-W", "-f", "${db:Status-Abbrev}", PACKAGE)).stdout.strip(),
                         "ii")
        listed = set(run(*on_target("dpkg-query", "--listfiles", PACKAGE), check=True).stdout.split())
        self.assertLessEqual(expected_files(), listed)
        with harness.Desktop() as desktop:
            start_from_menu(self, desktop)


def start_from_menu(test, desktop):
    """Each program started as its installed desktop entry says, in a home of its own with no
    f1.txt, its window found by its caption; letterfill's click shows that the file is not found."""
    search = os.pathsep.join(inside(folder) for folder in ("/usr/local/bin", "/usr/bin", "/bin"))
    for name, caption in PROGRAMS.items():
        with test.subTest(name=name):
            argv = shlex.split(read_entry(inside(f"/usr/share/applications/{name}.desktop"))["Exec"])
            executable = "/" + os.path.relpath(shutil.which(argv[0], path=search), inside("/"))
            home = tempfile.mkdtemp(prefix=f"{name}-home-")
            program = desktop.start(executable, home=home, wrapper=on_target())
            try:
                window = program.window(caption)
                _, _, width, height = program.extents(window)
                test.assertGreater(width * height, 0)
                buttons = [c for c in program.controls(window) if c.getRoleName() == "push button"]
                test.assertEqual([b.name for b in buttons], ["Заполнить"])
                # The window manager matches the window to its menu entry by its class.
                test.assertIn(f'"{name}"', program.x_property(caption, "WM_CLASS"))
                if name == "letterfill":
                    # Twice: after the first box the program still answers.
                    for _ in range(2):
                        program.click(buttons[0])
                        box = harness.wait_for(lambda: next((w for w in program.windows() if w.name == name), None),
                                               what="the error box")
                        controls = program.controls(box)
                        test.assertIn("File not found.", [c.name for c in controls])
                        program.click(next(c for c in controls if c.getRoleName() == "push button"))
                        harness.wait_for(lambda: [w.name for w in program.windows()] == [caption],
                                         what="the box to close")
                    test.assertIsNone(program.process.poll(), "letterfill ended")
            finally:
                program.close()
                shutil.rmtree(home, ignore_errors=True)


if __name__ == "__main__":
    DEB = sys.argv.pop(1)
    if len(sys.argv) > 1 and not sys.argv[1].startswith("-"):
        INSTALL_ROOT = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
