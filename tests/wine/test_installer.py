"""The Windows packages of both architectures, as the cross-build's package target writes them: the
zip's contents, the same bytes when packed again, and the installer under Wine, silently installed,
its shortcuts started, and silently removed without a trace."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winebox  # noqa: E402

SESSION = None
ENV = None

CAPTIONS = {"symbolfill": "Символы", "letterfill": "Буквы", "randomfill": "Случайные числа"}
EXES = {f"{program}.exe" for program in CAPTIONS}
UNINSTALL_KEY = r"HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\fillprograms"
COMMON_PROGRAMS = "ProgramData/Microsoft/Windows/Start Menu/Programs"

# Both installers run on the one 64-bit prefix, as most Windows systems are today: the 32-bit one
# as WoW64 puts it, into "Program Files (x86)" and the 32-bit registry view; the 64-bit one, a
# 32-bit NSIS program itself, into "Program Files" and the 64-bit view only when it asks for them.
TARGETS = {
    "i686": {"folder": "Program Files (x86)/Fill programs", "view": "/reg:32", "other_view": "/reg:64",
             "bits": "32-bit"},
    "x86_64": {"folder": "Program Files/Fill programs", "view": "/reg:64", "other_view": "/reg:32",
               "bits": "64-bit"},
}


def version():
    with open(os.path.join(winebox.ROOT, "CMakeLists.txt"), encoding="utf-8") as f:
        return re.search(r"project\(fillprograms\b[^)]*\bVERSION ([0-9.]+)", f.read()).group(1)


def package(arch, suffix):
    return os.path.join(winebox.build_dir(arch), f"fillprograms-{version()}-windows-{arch}{suffix}")


def read(path):
    with open(path, "rb") as f:
        return f.read()


def first_difference(a, b):
    """None for the same bytes, else where they part (a whole file would make an unreadable diff)."""
    if a == b:
        return None
    at = next((i for i, (x, y) in enumerate(zip(a, b)) if x != y), min(len(a), len(b)))
    return f"{len(a)} and {len(b)} bytes, parting at {at}"


def setUpModule():
    global SESSION, ENV
    for arch in winebox.ARCHES:
        for suffix in (".zip", "-setup.exe"):
            if not os.path.exists(package(arch, suffix)):
                raise RuntimeError(f"{package(arch, suffix)} is not built (the package target)")
    SESSION = winebox.Session()
    # A locale of the C library for the Russian one Wine is given, so that Wine names files in
    # UTF-8 (without it, a Cyrillic shortcut name cannot be written); and no menu entries of
    # Wine's own for the shortcuts, which would go to the home folder outside the prefix.
    locales = os.path.join(SESSION.dir, "locale")
    os.mkdir(locales)
    try:
        subprocess.run(["localedef", "-i", "ru_RU", "-f", "UTF-8", os.path.join(locales, "ru_RU.UTF-8")], check=True,
                       stdout=SESSION.log, stderr=SESSION.log)
    except BaseException:
        SESSION.close()  # no tearDownModule after a failed setUpModule
        raise
    ENV = dict(SESSION.env, LOCPATH=locales,
               WINEDLLOVERRIDES=SESSION.env["WINEDLLOVERRIDES"] + ";winemenubuilder.exe=d")


def tearDownModule():
    if SESSION:
        SESSION.close()


def wine(*args, timeout=120):
    """Runs a Windows program to its end; its exit status and its output (OEM code page)."""
    done = subprocess.run(["wine", *args], env=ENV, stdout=subprocess.PIPE, stderr=SESSION.log, timeout=timeout)
    return done.returncode, done.stdout.decode("cp866", "replace")


def files():
    """Every path below drive_c, links not followed."""
    found = set()
    for root, dirs, names in os.walk(SESSION.drive_c):
        found.update(os.path.relpath(os.path.join(root, n), SESSION.drive_c) for n in dirs + names)
    return found


# Wine adds a key per display device whenever a process meets the X server anew.
VOLATILE_KEYS = "[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\"


def registry_keys():
    """The names of every key of the machine's and the user's registry, both views."""
    keys = set()
    out = os.path.join(SESSION.dir, "export.reg")
    for hive in ("HKEY_LOCAL_MACHINE", "HKEY_CURRENT_USER"):
        subprocess.run(["wine", "regedit", "/E", winebox.windows_path(out), hive], env=ENV, check=True, timeout=120,
                       stdout=SESSION.log, stderr=SESSION.log)
        with open(out, encoding="utf-16") as f:
            keys.update(line.strip() for line in f if line.startswith("[") and not line.startswith(VOLATILE_KEYS))
    return keys


def registry_values(key, view):
    """A key's values as reg query lists them, or None where the key is missing."""
    status, out = wine("reg", "query", key, view)
    if status != 0:
        return None
    values = {}
    for line in out.splitlines():
        m = re.match(r"^ {4}(.+?) {4}(REG_\w+) {4}(.*)$", line)
        if m:
            values[m.group(1)] = m.group(3)
    return values


def shortcut_target(path):
    """The local path a shell link points at: its LinkInfo's base path and common suffix."""
    data = read(path)
    flags = int.from_bytes(data[0x14:0x18], "little")
    at = 0x4C
    if flags & 0x1:  # HasLinkTargetIDList
        at += 2 + int.from_bytes(data[at:at + 2], "little")
    if not flags & 0x2:  # HasLinkInfo
        return None
    info = data[at:]

    def string(field):
        offset = int.from_bytes(info[field:field + 4], "little")
        return info[offset:info.index(b"\0", offset)].decode("cp1251") if offset else ""

    return string(16) + string(24)


def wine_processes():
    """The command lines of the processes of the session's prefix."""
    mark = b"\0WINEPREFIX=" + ENV["WINEPREFIX"].encode() + b"\0"
    lines = []
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            if mark in b"\0" + read(f"/proc/{pid}/environ"):
                lines.append(read(f"/proc/{pid}/cmdline").replace(b"\0", b" ").decode("utf-8", "replace"))
        except OSError:
            pass
    return lines


class ZipChecks:
    arch = None

    def test_zip_holds_the_three_programs_and_a_readme_in_one_folder(self):
        top = f"fillprograms-{version()}-windows-{self.arch}/"
        with zipfile.ZipFile(package(self.arch, ".zip")) as z:
            names = sorted(i.filename for i in z.infolist() if not i.is_dir())
            self.assertEqual(names, sorted(top + n for n in EXES | {"readme.txt"}))
            for program in CAPTIONS:
                self.assertIsNone(first_difference(z.read(f"{top}{program}.exe"),
                                                   read(winebox.executable(self.arch, program))), program)
            readme = z.read(top + "readme.txt")
        self.assertTrue(readme.startswith(b"\xef\xbb\xbf"), "no UTF-8 byte-order mark")
        self.assertNotIn(b"\n", readme.replace(b"\r\n", b""), "a line end other than CRLF")
        text = readme.decode("utf-8-sig")
        self.assertIn(f"Fill programs {version()} for {TARGETS[self.arch]['bits']} Windows ({self.arch})", text)
        for program, caption in CAPTIONS.items():
            self.assertRegex(text, rf"{program}\.exe +\"{caption}\"")
        self.assertIn(os.path.basename(package(self.arch, "-setup.exe")), text)

    def test_packing_again_gives_the_same_bytes(self):
        with tempfile.TemporaryDirectory(prefix="cpack-") as again:
            build = winebox.build_dir(self.arch)
            subprocess.run(["cpack", "--config", os.path.join(build, "CPackConfig.cmake"), "-B", again],
                           check=True, stdout=subprocess.DEVNULL, cwd=build)
            for suffix in (".zip", "-setup.exe"):
                name = os.path.basename(package(self.arch, suffix))
                self.assertIsNone(first_difference(read(os.path.join(again, name)), read(package(self.arch, suffix))),
                                  name)


class InstallerChecks:
    arch = None

    def setUp(self):
        self.target = TARGETS[self.arch]
        self.folder = os.path.join(SESSION.drive_c, self.target["folder"])
        self.folder_path = "C:\\" + self.target["folder"].replace("/", "\\")
        left = [t["folder"] for t in TARGETS.values() if os.path.exists(os.path.join(SESSION.drive_c, t["folder"]))]
        if left:
            self.fail(f"an earlier test left an installation behind: {left}")

    def test_silent_install_then_silent_uninstall_leaves_nothing(self):
        files_before, keys_before = files(), registry_keys()

        self.assertEqual(wine(package(self.arch, "-setup.exe"), "/S")[0], 0, "the installer failed")
        self.assert_installed(files() - files_before)
        self.start_each_shortcut()

        self.uninstall_leaves_nothing(files_before, keys_before)

    def test_installing_over_the_other_architecture_replaces_it(self):
        files_before, keys_before = files(), registry_keys()
        other = "x86_64" if self.arch == "i686" else "i686"
        self.assertEqual(wine(package(other, "-setup.exe"), "/S")[0], 0, f"the {other} installer failed")
        self.assertEqual(wine(package(self.arch, "-setup.exe"), "/S")[0], 0, "the installer failed")
        self.assert_installed(files() - files_before)
        self.assertIsNone(registry_values(UNINSTALL_KEY, TARGETS[other]["view"]), f"the {other} uninstall key stays")
        self.uninstall_leaves_nothing(files_before, keys_before)

    def uninstall_leaves_nothing(self, files_before, keys_before):
        self.uninstall_as_the_list_of_programs_does()
        # The uninstaller ran from a copy in the temporary folder, which the system deletes when it
        # starts again: so does Wine's restart.
        self.assertEqual(wine("wineboot", "-r")[0], 0)
        self.assertEqual(sorted(files() - files_before), [], "files left")
        self.assertEqual(sorted(files_before - files()), [], "files of the system removed")
        self.assertEqual(sorted(registry_keys() ^ keys_before), [], "registry keys added or removed")

    def assert_installed(self, added):
        folder = self.target["folder"]
        installed = {folder} | {f"{folder}/{n}" for n in EXES | {"readme.txt", "uninstall.exe"}}
        shortcuts = {f"{COMMON_PROGRAMS}/{caption}.lnk" for caption in CAPTIONS.values()}
        self.assertEqual(sorted(added), sorted(installed | shortcuts))
        for program in CAPTIONS:
            self.assertIsNone(first_difference(read(os.path.join(self.folder, f"{program}.exe")),
                                               read(winebox.executable(self.arch, program))), program)
        with zipfile.ZipFile(package(self.arch, ".zip")) as z:
            self.assertIsNone(first_difference(read(os.path.join(self.folder, "readme.txt")),
                                               z.read(f"fillprograms-{version()}-windows-{self.arch}/readme.txt")),
                              "readme.txt")
        for program, caption in CAPTIONS.items():
            target = shortcut_target(os.path.join(SESSION.drive_c, COMMON_PROGRAMS, f"{caption}.lnk"))
            self.assertEqual(target.lower(), f"{self.folder_path}\\{program}.exe".lower(), caption)

        values = registry_values(UNINSTALL_KEY, self.target["view"])
        self.assertIsNotNone(values, f"no uninstall key in the {self.target['view']} view")
        uninstaller = f'"{self.folder_path}\\uninstall.exe"'
        self.assertEqual({k: values.get(k) for k in ("DisplayName", "DisplayVersion", "Publisher", "InstallLocation",
                                                     "UninstallString", "QuietUninstallString")},
                         {"DisplayName": f"Fill programs ({self.target['bits']})", "DisplayVersion": version(),
                          "Publisher": "Seed aad43d03 maintainers",
                          "InstallLocation": self.folder_path, "UninstallString": uninstaller,
                          "QuietUninstallString": uninstaller + " /S"})
        self.assertEqual(values.get("DisplayIcon"), f"{self.folder_path}\\symbolfill.exe,0")
        self.assertGreater(int(values.get("EstimatedSize", "0"), 16), 500, "EstimatedSize in KiB")
        self.assertIsNone(registry_values(UNINSTALL_KEY, self.target["other_view"]),
                          f"an uninstall key in the {self.target['other_view']} view too")

    def start_each_shortcut(self):
        """Each Start-menu shortcut opens the program whose window bears its name."""
        for program, caption in CAPTIONS.items():
            link = os.path.join(SESSION.drive_c, COMMON_PROGRAMS, f"{caption}.lnk")
            started = subprocess.Popen(["wine", "start", "/wait", "/unix", link], env=ENV, cwd=SESSION.dir,
                                       stdout=SESSION.log, stderr=SESSION.log)
            try:
                window = SESSION.probe("window")
                self.assertIsNotNone(window, f"{caption}: no window")
                self.assertEqual(window["caption"], caption)
                SESSION.key("alt+F4")
                self.assertEqual(started.wait(timeout=30), 0)
            finally:
                if started.poll() is None:
                    wine("taskkill", "/f", "/im", f"{program}.exe")
                    started.wait(timeout=30)

    def uninstall_as_the_list_of_programs_does(self):
        """Runs the registered quiet uninstall command, and waits for the copy it starts to end."""
        command = registry_values(UNINSTALL_KEY, self.target["view"])["QuietUninstallString"]
        exe, args = re.fullmatch(r'"([^"]+)"(.*)', command).groups()
        self.assertEqual(wine(exe, *args.split())[0], 0, "the uninstaller failed")
        deadline = time.monotonic() + 60
        while os.path.exists(self.folder) or any("~nsu" in p for p in wine_processes()):
            self.assertLess(time.monotonic(), deadline, "the uninstaller did not finish")
            time.sleep(0.2)
        self.assertIsNone(registry_values(UNINSTALL_KEY, self.target["view"]), "the uninstall key stays")


for _checks in (ZipChecks, InstallerChecks):
    for _arch in winebox.ARCHES:
        _name = f"{_checks.__name__.replace('Checks', '')}_{_arch}"
        globals()[_name] = type(_name, (_checks, unittest.TestCase), {"arch": _arch})
del _checks, _arch


if __name__ == "__main__":
    winebox.exit_unless_any_built([package(arch, suffix) for arch in winebox.ARCHES for suffix in (".zip", "-setup.exe")],
                                  "the Windows packages (the package target of a Windows build)")
    started_at = time.monotonic()
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    seconds = time.monotonic() - started_at
    print(f"wine installer: {result.testsRun - failed} passed, {failed} failed in {seconds:.0f} s")
    sys.exit(1 if failed or not result.wasSuccessful() else 0)
