"""A desktop with a screen reader on it: Xvfb, openbox and the accessibility bus (harness.Desktop),
and Orca, in English, with a home and XDG folders of its own. What Orca speaks is read from its
debug output (the "SPEECH OUTPUT:" lines), which goes to a pseudo-terminal so that it arrives line
by line. speech-dispatcher, which Orca starts, gets an output module that writes each text to a
file and plays nothing (its own sound, if any, goes to ALSA's null device): without a module that
works Orca says nothing, and the machine needs no sound device.

Orca refuses to start while another Orca runs for the same user: run one such desktop at a time.
FILL_ORCA_LOG=FILE keeps all of Orca's debug output there, to see why a wait ran out.
"""

import ast
import contextlib
import os
import pty
import signal
import subprocess
import threading
import time

from harness import DEFAULT_TIMEOUT, Desktop, wait_for

SPEECH = "SPEECH OUTPUT: "

SPEECHD_CONF = """\
AudioOutputMethod "alsa"
AudioALSADevice "null"
AddModule "capture" "sd_generic" "capture.conf"
DefaultModule capture
LanguageDefaultModule "en" "capture"
"""

# The text goes to a file; the module plays nothing.
CAPTURE_CONF = """\
GenericExecuteSynth "printf '%s\\\\n' \\'$DATA\\' >> {said}"
AddVoice "en" "MALE1" "capture"
GenericLanguage "en" "en" "utf-8"
"""

# Orca's own settings, as a user's customizations file gives them. Say All on a page's load is off:
# a real voice is cut short by the next thing Orca says, but this one ends each text at once, so the
# reading runs on past the focus that a page's program sets after the load, and leaves Orca's place
# on the last control read (the next one the user tabs to, which Orca then does not announce).
CUSTOMIZATIONS = """\
import orca.settings
orca.settings.sayAllOnLoad = False
"""


class ScreenReaderDesktop(Desktop):
    def __init__(self):
        super().__init__()
        try:
            self._start_orca()
        except BaseException:
            self.close()
            raise

    def _start_orca(self):
        folders = {name: os.path.join(self.runtime, name) for name in ("home", "config", "data", "cache")}
        for folder in folders.values():
            os.makedirs(folder, mode=0o700)
        speechd = os.path.join(folders["config"], "speech-dispatcher")
        os.makedirs(os.path.join(speechd, "modules"))
        self.said_file = os.path.join(self.runtime, "said.txt")
        with open(os.path.join(speechd, "speechd.conf"), "w") as conf:
            conf.write(SPEECHD_CONF)
        with open(os.path.join(speechd, "modules", "capture.conf"), "w") as conf:
            conf.write(CAPTURE_CONF.format(said=self.said_file))
        os.makedirs(os.path.join(folders["data"], "orca"))
        with open(os.path.join(folders["data"], "orca", "orca-customizations.py"), "w") as f:
            f.write(CUSTOMIZATIONS)
        self.orca_environment = {
            "HOME": folders["home"], "XDG_CONFIG_HOME": folders["config"], "XDG_DATA_HOME": folders["data"],
            "XDG_CACHE_HOME": folders["cache"], "LANG": "C.UTF-8", "LANGUAGE": "en", "LC_ALL": "C.UTF-8",
        }
        self._spoken = []
        self._lock = threading.Lock()
        self._last_output = time.monotonic()
        # The terminal's other end stays open here: reading gives an error while no one holds it.
        self._master, self._slave = pty.openpty()
        orca = subprocess.Popen(["orca", "--replace", "--debug-file", os.ttyname(self._slave)],
                                env={**os.environ, **self.orca_environment}, stdin=subprocess.DEVNULL,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        self._processes.append(orca)
        self.orca = orca
        threading.Thread(target=self._read, daemon=True).start()
        self.wait_said(lambda said: "Screen reader on." in said, what="Orca to start", timeout=60)

    def _read(self):
        log_path = os.environ.get("FILL_ORCA_LOG")
        with open(log_path, "ab") if log_path else contextlib.nullcontext() as log:
            self._read_into(log)

    def _read_into(self, log):
        pending = b""
        while True:
            try:
                chunk = os.read(self._master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self._last_output = time.monotonic()
            if log:
                log.write(chunk)
                log.flush()
            pending += chunk
            *lines, pending = pending.split(b"\n")
            for line in lines:
                text = line.decode("utf-8", "replace").strip()
                at = text.find(SPEECH)
                if at >= 0:
                    with self._lock:
                        self._spoken.append(_unquote(text[at + len(SPEECH):]).strip())

    def spoken(self, since=0):
        """What Orca has spoken, from utterance `since` on."""
        with self._lock:
            return self._spoken[since:]

    def mark(self):
        """Where the next utterance will be, for spoken() and wait_said()."""
        with self._lock:
            return len(self._spoken)

    def wait_said(self, condition, since=0, timeout=DEFAULT_TIMEOUT, what="speech"):
        """Waits until condition(utterances since `since`) is true; returns those utterances."""
        try:
            return wait_for(lambda: (lambda said: said if condition(said) else None)(self.spoken(since)),
                            timeout=timeout, what=what)
        except TimeoutError as e:
            raise AssertionError(f"{e}; Orca said {self.spoken(since)!r}") from None

    def wait_quiet(self, quiet=1.0, timeout=DEFAULT_TIMEOUT, what="Orca to go quiet"):
        """Waits until Orca has written nothing to its debug output for `quiet` seconds. It logs every
        event it is sent and every step of handling one, so by then it has handled all it was sent and
        said all it had to: a key pressed sooner can meet it halfway through a page's load and the
        focus that the page then sets, and its focus event be taken for one of those."""
        def quiet_for():
            with self._lock:
                return time.monotonic() - self._last_output >= quiet
        try:
            wait_for(quiet_for, timeout=timeout, what=what)
        except TimeoutError as e:
            raise AssertionError(f"{e}: its debug output never paused for {quiet} s") from None

    def start(self, executable, home=None, env=None, wrapper=()):
        # The screen reader turns the programs' accessibility on, as on a user's desktop.
        env = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": None, "QT_ACCESSIBILITY": None, **(env or {})}
        return super().start(executable, home=home, env=env, wrapper=wrapper)

    def close(self):
        # speech-dispatcher, which Orca started, would linger a while after it.
        pid_file = os.path.join(self.runtime, "speech-dispatcher", "pid", "speech-dispatcher.pid")
        with contextlib.suppress(OSError, ValueError), open(pid_file) as f:
            os.kill(int(f.read().strip()), signal.SIGTERM)
        super().close()
        for end in ("_slave", "_master"):
            if getattr(self, end, None) is not None:
                os.close(getattr(self, end))
                setattr(self, end, None)


def _unquote(text):
    """Orca writes each utterance as a Python string literal, maybe followed by its voice.
    Key echo ends in a space, which is left off."""
    text = text.strip()
    if text[:1] in "'\"":
        end = _literal_end(text)
        try:
            return ast.literal_eval(text[:end])
        except (ValueError, SyntaxError):
            pass
    return text


def _literal_end(text):
    quote = text[0]
    at = 1
    while at < len(text):
        if text[at] == "\\":
            at += 2
            continue
        if text[at] == quote:
            return at + 1
        at += 1
    return len(text)
