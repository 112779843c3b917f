"""The output list against the Linux editors a user would open the file with:
FeatherPad, Mousepad and gedit, installed from Debian, each opening the
benchmark's 1 000 000-line file and the 10 MB line under an X server of its own,
beside letterfill listing the same file in one click.

    dbus-run-session -- /usr/bin/python3 bench/peers.py [RUNS] [BUILD] [NAME...]

Installs packages: run it by hand, never in CI. Time is from the start (for
letterfill, from the click) until the process has used no CPU for half a
second after its window mapped; peak is its VmHWM then.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "support"))
import xserver  # noqa: E402

EDITORS = {"featherpad": "featherpad", "mousepad": "mousepad", "gedit": "gedit"}
IDLE = 0.5


def install():
    missing = [p for p in EDITORS.values() if not shutil.which(p)]
    if missing:
        subprocess.run(["apt-get", "-o", "DPkg::Lock::Timeout=600", "install", "-y", *missing], check=True,
                       stdout=subprocess.DEVNULL)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def peak_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def mapped(env, pid, name=""):
    """The id of a mapped top-level window of the process (with that name), if any."""
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid), "--name", name], env=env,
                         capture_output=True, text=True).stdout.split()
    return out[0] if out else None


def settle(pid, since, timeout=180):
    """When the process last used CPU, once it has been idle for IDLE seconds."""
    last_cpu, last_change = cpu_seconds(pid), time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline:
        time.sleep(0.02)
        cpu = cpu_seconds(pid)
        now = time.monotonic()
        if cpu != last_cpu:
            last_cpu, last_change = cpu, now
        elif now - last_change >= IDLE:
            return last_change - since
    raise TimeoutError(f"still busy after {timeout} s")


def end(process):
    process.terminate()
    try:
        process.wait(5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_editor(env, command, path):
    start = time.monotonic()
    process = subprocess.Popen([command, path], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        xserver.wait_for(lambda: mapped(env, process.pid), timeout=120, what=f"{command}'s window")
        seconds = settle(process.pid, start)
        return seconds, peak_mib(process.pid)
    finally:
        end(process)


def run_letterfill(env, program, path):
    home = os.path.dirname(path)
    process = subprocess.Popen([program], env={**env, "HOME": home}, stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    try:
        window = xserver.wait_for(lambda: mapped(env, process.pid, "Буквы"), timeout=60, what="letterfill's window")
        settle(process.pid, time.monotonic())
        # The button, at the middle of its place in the window's design.
        subprocess.run(["xdotool", "mousemove", "--window", window, "324", "188"], env=env, check=True)
        start = time.monotonic()
        subprocess.run(["xdotool", "click", "1"], env=env, check=True)
        seconds = settle(process.pid, start)
        return seconds, peak_mib(process.pid)
    finally:
        end(process)


def median(values):
    values = sorted(values)
    return values[len(values) // 2]


def main():
    runs = int(sys.argv[1]) if len(sys.argv) > 1 else 3
    build = sys.argv[2] if len(sys.argv) > 2 else "build-bench"
    only = sys.argv[3:]  # names of the contenders to run; all when none
    install()
    folder = tempfile.mkdtemp(prefix="list-peers-")
    server, display = xserver.start_xvfb()
    env = {**os.environ, "DISPLAY": display, "QT_QPA_PLATFORM": "xcb", "NO_AT_BRIDGE": "1"}
    env.pop("WAYLAND_DISPLAY", None)
    try:
        files = {}
        lines = os.path.join(folder, "lines", "f1.txt")
        os.makedirs(os.path.dirname(lines))
        with open(lines, "w") as f:
            for i in range(1, 1000001):
                f.write("line %07d: the quick brown fox jumps over it\n" % i)
        files["1 000 000 lines, 48 MB"] = lines
        long_line = os.path.join(folder, "long", "f1.txt")
        os.makedirs(os.path.dirname(long_line))
        with open(long_line, "w") as f:
            f.write("abcdefghij" * 1000000 + "\n")
        files["one line of 10 MB, no spaces"] = long_line

        letterfill = os.path.join(build, "letterfill", "letterfill")
        for what, path in files.items():
            print(f"== {what}, median of {runs} runs", flush=True)
            contenders = [("letterfill", lambda p: run_letterfill(env, letterfill, p))]
            contenders += [(name, lambda p, c=command: run_editor(env, c, p)) for name, command in EDITORS.items()]
            for name, run in contenders:
                if only and name not in only:
                    continue
                try:
                    results = [run(path) for _ in range(runs)]
                    print(f"  {name:<11} {median([r[0] for r in results]):8.2f} s  "
                          f"peak {median([r[1] for r in results]):8.1f} MiB", flush=True)
                except (TimeoutError, OSError, subprocess.CalledProcessError) as error:
                    print(f"  {name:<11} failed: {error}", flush=True)
    finally:
        server.terminate()
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
