"""The Windows packages of both architectures, as the cross-build's package target writes them: the
zip's contents, the same bytes when packed again, and the installer under Wine in each install mode
(for the current user, for all users), silently installed, its shortcuts started, and silently
removed without a trace; one architecture or mode over another; the rights its manifest asks for."""

import os
import re
import subprocess
import sys
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winebox  # noqa: E402
from winebox import wait_for  # noqa: E402

SESSION = None
ENV = None

CAPTIONS = {"symbolfill": "Символы", "letterfill": "Буквы", "randomfill": "Случайные числа"}
EXES = {f"{program}.exe" for program in CAPTIONS}
# Beside them: the buttons' face and its licence.
CAPTION_FACE = {"LiberationSansNarrow-Regular.ttf", "LiberationSansNarrow-copyright.txt"}
UNINSTALL_KEY = r"Software\Microsoft\Windows\CurrentVersion\Uninstall\fillprograms"
HIVES = ("HKLM", "HKCU")
VIEWS = ("/reg:32", "/reg:64")
PRODUCT_FOLDER = "Fill programs"
ASM_V3 = "urn:schemas-microsoft-com:asm.v3"

# Both installers run on the one 64-bit prefix, as most Windows systems are today: for all users,
# the 32-bit one as WoW64 puts it, into "Program Files (x86)" and the 32-bit registry view; the
# 64-bit one, a 32-bit NSIS program itself, into "Program Files" and the 64-bit view only when it
# asks for them. For the current user both go to the one folder and the one key (HKCU's software
# is the same in both views). Paths below drive_c, "{user}" for the prefix's user.
TARGETS = {
    "i686": {"view": "/reg:32", "bits": "32-bit"},
    "x86_64": {"view": "/reg:64", "bits": "64-bit"},
}
MODES = {  # in the order the installer's first page offers them
    "AllUsers": {"hive": "HKLM", "start_menu": "ProgramData/Microsoft/Windows/Start Menu/Programs",
                 "folder": {"i686": f"Program Files (x86)/{PRODUCT_FOLDER}",
                            "x86_64": f"Program Files/{PRODUCT_FOLDER}"},
                 "made": ()},
    "CurrentUser": {"hive": "HKCU", "start_menu": "users/{user}/AppData/Roaming/Microsoft/Windows/Start Menu/Programs",
                    "folder": {arch: f"users/{{user}}/AppData/Local/Programs/{PRODUCT_FOLDER}" for arch in TARGETS},
                    # The user's programs folder, which a fresh Windows does not have yet.
                    "made": ("users/{user}/AppData/Local/Programs",)},
}
OTHER_ARCH = {"i686": "x86_64", "x86_64": "i686"}
OTHER_MODE = {"AllUsers": "CurrentUser", "CurrentUser": "AllUsers"}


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


def prefix_user():
    """The prefix's one user, whose profile is drive_c/users/<name>."""
    users = [n for n in os.listdir(os.path.join(SESSION.drive_c, "users")) if n != "Public"]
    assert len(users) == 1, users
    return users[0]


def place(mode, arch, what):
    """A mode's path below drive_c: "folder", "start_menu" or "made"."""
    value = MODES[mode][what]
    value = value[arch] if isinstance(value, dict) else value
    if isinstance(value, tuple):
        return tuple(v.format(user=prefix_user()) for v in value)
    return value.format(user=prefix_user())


def windows_folder(mode, arch):
    return "C:\\" + place(mode, arch, "folder").replace("/", "\\")


def uninstall_key(mode):
    return f"{MODES[mode]['hive']}\\{UNINSTALL_KEY}"


# The dialog's Next button, which turns into Install and Close on the last pages.
NEXT = 1
BS_TYPEMASK, BS_AUTORADIOBUTTON = 0xF, 0x9


def installer_dialog():
    """The installer's window as the probe lists it; no control while there is none."""
    return SESSION.probe("dialog") or {"controls": []}


def radio_buttons(dialog):
    """A dialog's radio buttons (as the probe lists it), top to bottom."""
    return sorted((c for c in dialog["controls"] if c["class"] == "Button"
                   and c["style"] & BS_TYPEMASK == BS_AUTORADIOBUTTON), key=lambda c: c["rect"][1])


def dialog_button(dialog, control_id, enabled=None):
    return next((c for c in dialog["controls"] if c["id"] == control_id
                 and (enabled is None or c["enabled"] == enabled)), None)


def execution_level(exe):
    """The rights a program's manifest asks for, as Windows reads the manifest resource."""
    resources = SESSION.probe("resources", winebox.windows_path(exe))
    levels = [e.attrib.get("level") for e in ElementTree.fromstring(resources["manifest"]).iter(
        f"{{{ASM_V3}}}requestedExecutionLevel")]
    assert len(levels) == 1, levels
    return levels[0]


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


# Wine adds a key per display device whenever a process meets the X server anew, and keeps the
# mouse's settings in a key of its own once a program has been clicked.
VOLATILE_KEYS = ("[HKEY_LOCAL_MACHINE\\System\\CurrentControlSet\\Control\\Video\\",
                 "[HKEY_CURRENT_USER\\Software\\Wine\\Temporary System Parameters\\")


def unescape(saved):
    r"""A key's name as the system's save writes it: \\ for a separator, \xHHHH (up to four digits)
    for a character outside printable ASCII."""
    return re.sub(r"\\(x[0-9a-fA-F]{1,4}|.)",
                  lambda m: chr(int(m.group(1)[1:], 16)) if len(m.group(1)) > 1 else m.group(1), saved)


def registry_keys():
    """The names of every key of the machine's and the user's registry, both views (the 32-bit one
    below Wow6432Node), as regedit names them: from the system's own save of each hive, which
    writes a key a line."""
    keys = set()
    out = os.path.join(SESSION.dir, "hive.txt")
    for hive, name in (("HKLM", "HKEY_LOCAL_MACHINE"), ("HKCU", "HKEY_CURRENT_USER")):
        subprocess.run([winebox.WINE64, SESSION.probe_exe, "savekeys", hive, winebox.windows_path(out)], env=ENV,
                       check=True, timeout=120, stdout=SESSION.log, stderr=SESSION.log)
        with open(out, encoding="utf-8", errors="replace") as f:
            for line in f:
                m = re.match(r"^\[(.*)\] [0-9]+$", line)
                if m:
                    key = "[" + name + "\\" + unescape(m.group(1)) + "]"
                    if not key.startswith(VOLATILE_KEYS):
                        keys.add(key)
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
            self.assertEqual(names, sorted(top + n for n in EXES | CAPTION_FACE | {"readme.txt"}))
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


class ManifestChecks:
    arch = None

    def test_installer_asks_for_no_more_rights_than_it_needs(self):
        # highestAvailable: no password for a user without administrator rights, whom requireAdministrator
        # would stop; an administrator confirms, and may then install for everyone.
        self.assertEqual(execution_level(package(self.arch, "-setup.exe")), "highestAvailable")


class InstallerChecks:
    """One install mode of one architecture's installer."""
    arch = None
    mode = None

    def setUp(self):
        left = sorted({place(mode, arch, "folder") for mode in MODES for arch in TARGETS}
                      & files())
        if left:
            self.fail(f"an earlier test left an installation behind: {left}")

    def install(self, arch, mode, *args):
        self.assertEqual(wine(package(arch, "-setup.exe"), "/S", f"/{mode}", *args)[0], 0,
                         f"the {arch} installer failed ({mode})")

    def test_silent_install_then_silent_uninstall_leaves_nothing(self):
        files_before, keys_before = files(), registry_keys()

        self.install(self.arch, self.mode)
        self.assert_installed(files() - files_before, [(self.mode, self.arch)])
        self.assertEqual(execution_level(os.path.join(SESSION.drive_c, place(self.mode, self.arch, "folder"),
                                                      "uninstall.exe")), "highestAvailable")
        self.start_each_shortcut()

        self.uninstall(self.mode, self.arch)
        self.assert_as_before(files_before, keys_before)

    def test_installing_in_the_mode_chosen_on_the_first_page(self):
        """As a user installs: the first page asks for whom, offering all users first (Wine's user is
        an administrator) and preselecting it; the choice picks the folder the next page offers."""
        files_before, keys_before = files(), registry_keys()
        installer = subprocess.Popen(["wine", package(self.arch, "-setup.exe")], env=ENV, cwd=SESSION.dir,
                                     stdout=SESSION.log, stderr=SESSION.log)
        try:
            page = wait_for(lambda: radio_buttons(installer_dialog()), what="the install mode page")
            self.assertEqual([b["checked"] for b in page], [True, False])
            self.click(page[list(MODES).index(self.mode)])
            self.click(dialog_button(installer_dialog(), NEXT))
            folder = wait_for(lambda: next((c["text"] for c in installer_dialog()["controls"] if c["class"] == "Edit"),
                                           None), what="the folder page")
            self.assertEqual(folder, windows_folder(self.mode, self.arch))
            self.click(dialog_button(installer_dialog(), NEXT))  # Install

            def finished():
                # The files are in once the progress page's Next, now Close, is enabled again.
                d = installer_dialog()
                return any(c["class"] == "msctls_progress32" for c in d["controls"]) and \
                    dialog_button(d, NEXT, enabled=True)
            self.click(wait_for(finished, what="the end of the install"))
            self.assertEqual(installer.wait(timeout=60), 0)
        finally:
            winebox.end(SESSION, installer, os.path.basename(package(self.arch, "-setup.exe")))
        self.assert_installed(files() - files_before, [(self.mode, self.arch)])
        self.uninstall(self.mode, self.arch)
        self.assert_as_before(files_before, keys_before)

    def click(self, control):
        x, y, w, h = control["rect"]
        SESSION.click_at(x + w // 2, y + h // 2)

    def test_installing_over_the_other_architecture_replaces_it(self):
        files_before, keys_before = files(), registry_keys()
        other = OTHER_ARCH[self.arch]
        self.install(other, self.mode)
        self.install(self.arch, self.mode)
        self.assert_installed(files() - files_before, [(self.mode, self.arch)])
        self.uninstall(self.mode, self.arch)
        self.assert_as_before(files_before, keys_before)

    def test_installing_again_elsewhere_moves_the_installation(self):
        """/D= picks the folder; installing again in the default one leaves nothing in the first."""
        files_before, keys_before = files(), registry_keys()
        self.install(self.arch, self.mode, r"/D=C:\Elsewhere\Fill")
        self.assertEqual(registry_values(uninstall_key(self.mode), TARGETS[self.arch]["view"])["InstallLocation"],
                         r"C:\Elsewhere\Fill")
        self.assertTrue(os.path.exists(os.path.join(SESSION.drive_c, "Elsewhere/Fill/symbolfill.exe")))
        self.install(self.arch, self.mode)
        # The folder above the one /D= named is the user's, and stays.
        self.assert_installed(files() - files_before - {"Elsewhere"}, [(self.mode, self.arch)])
        self.uninstall(self.mode, self.arch)
        elsewhere = os.path.join(SESSION.drive_c, "Elsewhere")
        self.assertEqual(os.listdir(elsewhere), [])
        os.rmdir(elsewhere)
        self.assert_as_before(files_before, keys_before)

    def test_the_other_mode_stays_beside_and_each_uninstaller_removes_its_own(self):
        """Installing in one mode keeps the other mode's installation, each with its one entry; each
        uninstaller, run by hand with no mode given, removes its own mode's and only that."""
        files_before, keys_before = files(), registry_keys()
        other_mode, other_arch = OTHER_MODE[self.mode], OTHER_ARCH[self.arch]
        self.install(other_arch, other_mode)
        files_other, keys_other = files(), registry_keys()
        self.install(self.arch, self.mode)
        self.assert_installed(files() - files_before, [(self.mode, self.arch), (other_mode, other_arch)])

        self.uninstall(self.mode, self.arch, by_hand=True)
        self.assert_as_before(files_other, keys_other)
        self.uninstall(other_mode, other_arch, by_hand=True)
        self.assert_as_before(files_before, keys_before)

    def assert_as_before(self, files_before, keys_before):
        # The uninstaller ran from a copy in the temporary folder, which the system deletes when it
        # starts again: so does Wine's restart.
        self.assertEqual(wine("wineboot", "-r")[0], 0)
        self.assertEqual(sorted(files() - files_before), [], "files left")
        self.assertEqual(sorted(files_before - files()), [], "files removed that were there before")
        self.assertEqual(sorted(registry_keys() ^ keys_before), [], "registry keys added or removed")

    def assert_installed(self, added, installations):
        """added is exactly the files of installations, (mode, arch) each, each with its one uninstall
        entry in its mode's hive, none in any other place."""
        expected = set()
        for mode, arch in installations:
            folder, start_menu = place(mode, arch, "folder"), place(mode, arch, "start_menu")
            expected |= {folder, *place(mode, arch, "made")}
            expected |= {f"{folder}/{n}" for n in EXES | CAPTION_FACE | {"readme.txt", "uninstall.exe"}}
            expected |= {f"{start_menu}/{caption}.lnk" for caption in CAPTIONS.values()}
        self.assertEqual(sorted(added), sorted(expected))

        entries = {(hive, view): registry_values(f"{hive}\\{UNINSTALL_KEY}", view) for hive in HIVES for view in VIEWS}
        for mode, arch in installations:
            self.assert_installation(mode, arch, entries)
        # HKCU's software is one in both views, HKLM's two.
        wanted = {(MODES[mode]["hive"], view) for mode, arch in installations
                  for view in (VIEWS if mode == "CurrentUser" else (TARGETS[arch]["view"],))}
        self.assertEqual(sorted(k for k, v in entries.items() if v is not None), sorted(wanted), "uninstall entries")

    def assert_installation(self, mode, arch, entries):
        folder = os.path.join(SESSION.drive_c, place(mode, arch, "folder"))
        folder_path = windows_folder(mode, arch)
        for program in CAPTIONS:
            self.assertIsNone(first_difference(read(os.path.join(folder, f"{program}.exe")),
                                               read(winebox.executable(arch, program))), program)
        with zipfile.ZipFile(package(arch, ".zip")) as z:
            self.assertIsNone(first_difference(read(os.path.join(folder, "readme.txt")),
                                               z.read(f"fillprograms-{version()}-windows-{arch}/readme.txt")),
                              "readme.txt")
        for program, caption in CAPTIONS.items():
            target = shortcut_target(os.path.join(SESSION.drive_c, place(mode, arch, "start_menu"), f"{caption}.lnk"))
            self.assertEqual(target.lower(), f"{folder_path}\\{program}.exe".lower(), caption)

        values = entries[(MODES[mode]["hive"], TARGETS[arch]["view"])]
        self.assertIsNotNone(values, f"no uninstall entry for {mode} {arch}")
        uninstaller = f'"{folder_path}\\uninstall.exe" /{mode}'
        self.assertEqual({k: values.get(k) for k in ("DisplayName", "DisplayVersion", "Publisher", "InstallLocation",
                                                     "UninstallString", "QuietUninstallString")},
                         {"DisplayName": f"Fill programs ({TARGETS[arch]['bits']})", "DisplayVersion": version(),
                          "Publisher": "Seed aad43d03 maintainers",
                          "InstallLocation": folder_path, "UninstallString": uninstaller,
                          "QuietUninstallString": uninstaller + " /S"})
        self.assertEqual(values.get("DisplayIcon"), f"{folder_path}\\symbolfill.exe,0")
        self.assertGreater(int(values.get("EstimatedSize", "0"), 16), 500, "EstimatedSize in KiB")

    def start_each_shortcut(self):
        """Each Start-menu shortcut opens the program whose window bears its name."""
        for program, caption in CAPTIONS.items():
            link = os.path.join(SESSION.drive_c, place(self.mode, self.arch, "start_menu"), f"{caption}.lnk")
            started = subprocess.Popen(["wine", "start", "/wait", "/unix", link], env=ENV, cwd=SESSION.dir,
                                       stdout=SESSION.log, stderr=SESSION.log)
            try:
                window = SESSION.probe("window")
                self.assertIsNotNone(window, f"{caption}: no window")
                self.assertEqual(window["caption"], caption)
                SESSION.key("alt+F4")
                self.assertEqual(started.wait(timeout=30), 0)
            finally:
                winebox.end(SESSION, started, f"{program}.exe")

    def uninstall(self, mode, arch, by_hand=False):
        """Runs the quiet uninstall command the list of programs would (by hand: the folder's
        uninstall.exe /S, which is told no mode), and waits for the copy it starts to end."""
        key, view = uninstall_key(mode), TARGETS[arch]["view"]
        command = registry_values(key, view)["QuietUninstallString"]
        exe, args = re.fullmatch(r'"([^"]+)"(.*)', command).groups()
        if by_hand:
            args = " /S"
        self.assertEqual(wine(exe, *args.split())[0], 0, "the uninstaller failed")
        folder = os.path.join(SESSION.drive_c, place(mode, arch, "folder"))
        deadline = time.monotonic() + 60
        while os.path.exists(folder) or any("~nsu" in p for p in wine_processes()):
            self.assertLess(time.monotonic(), deadline, "the uninstaller did not finish")
            time.sleep(0.2)
        self.assertIsNone(registry_values(key, view), "the uninstall entry stays")


for _arch in winebox.ARCHES:
    for _checks in (ZipChecks, ManifestChecks):
        _name = f"{_checks.__name__.replace('Checks', '')}_{_arch}"
        globals()[_name] = type(_name, (_checks, unittest.TestCase), {"arch": _arch})
    for _mode in MODES:
        _name = f"Installer_{_mode}_{_arch}"
        globals()[_name] = type(_name, (InstallerChecks, unittest.TestCase), {"arch": _arch, "mode": _mode})
del _checks, _arch, _mode


if __name__ == "__main__":
    winebox.exit_unless_any_built([package(arch, suffix) for arch in winebox.ARCHES for suffix in (".zip", "-setup.exe")],
                                  "the Windows packages (the package target of a Windows build)")
    started_at = time.monotonic()
    result = unittest.main(exit=False, verbosity=2).result
    failed = len(result.failures) + len(result.errors)
    seconds = time.monotonic() - started_at
    print(f"wine installer: {result.testsRun - failed} passed, {failed} failed in {seconds:.0f} s")
    sys.exit(1 if failed or not result.wasSuccessful() else 0)
