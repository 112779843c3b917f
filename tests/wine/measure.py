"""Figures of the Windows builds: sizes, imported DLLs, and start-up under Wine until the window
is mapped, with a cold wineserver (none running) and a warm one. Optionally a screenshot:
measure.py [--screenshot docs/wine-symbolfill.png]"""

import os
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import winebox  # noqa: E402
from Xlib import X  # noqa: E402

CAPTIONS = {"symbolfill": "Символы", "letterfill": "Буквы", "randomfill": "Случайные числа"}
RUNS = 5


def imports(exe):
    out = subprocess.run(["objdump", "-p", exe], capture_output=True, text=True, check=True).stdout
    return [line.split()[-1] for line in out.splitlines() if "DLL Name:" in line]


def time_to_map(session, exe, caption):
    """Seconds from the start of `wine exe` until its window is mapped (MapNotify on the root)."""
    d = session.display
    root = d.screen().root
    root.change_attributes(event_mask=X.SubstructureNotifyMask)
    d.sync()
    while d.pending_events():
        d.next_event()
    name, utf8 = d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING")
    start = time.monotonic()
    program = session.start(["wine", exe])
    deadline = start + 30
    while time.monotonic() < deadline:
        if not d.pending_events():
            time.sleep(0.001)
            continue
        event = d.next_event()
        if event.type == X.MapNotify:
            prop = event.window.get_full_property(name, utf8)
            if prop and bytes(prop.value).decode("utf-8", "replace") == caption:
                elapsed = time.monotonic() - start
                root.change_attributes(event_mask=0)
                return elapsed, program
    raise RuntimeError(f"{exe}: no window in 30 s")


def end(session, program):
    session.key("alt+F4")
    program.wait(timeout=30)


def main():
    shot = sys.argv[sys.argv.index("--screenshot") + 1] if "--screenshot" in sys.argv else None
    session = winebox.Session()
    try:
        print("| program | arch | size (bytes) | imports | start-up cold (s) | start-up warm (s) |")
        print("|---|---|---|---|---|---|")
        for program, caption in CAPTIONS.items():
            for arch in winebox.ARCHES:
                exe = winebox.executable(arch, program)
                cold, warm = [], []
                for _ in range(RUNS):
                    session.run(["wineserver", "-k"])
                    session.run(["wineserver", "-w"])
                    elapsed, p = time_to_map(session, exe, caption)
                    cold.append(elapsed)
                    end(session, p)
                session.start(["wineserver", "-p"]).wait(timeout=60)
                end(session, time_to_map(session, exe, caption)[1])
                for _ in range(RUNS):
                    elapsed, p = time_to_map(session, exe, caption)
                    warm.append(elapsed)
                    end(session, p)
                print(f"| {program} | {arch} | {os.path.getsize(exe)} | {', '.join(imports(exe))} | "
                      f"{statistics.median(cold):.2f} | {statistics.median(warm):.2f} |", flush=True)
        if shot:
            app = winebox.Program(session, winebox.executable("i686", "symbolfill"))
            for index, text in zip([1, 3, 4, 5, 6], ["one", "two", "", "four", "five"]):
                app.click(index)
                session.type(text)
            app.click(2)
            app.click(2)
            time.sleep(0.5)
            x, y, w, h = app.window["outer"]
            session.tool("import", "-window", "root", "-crop", f"{w + 16}x{h + 16}+{x - 8}+{y - 8}", "+repage", shot)
            app.close()
    finally:
        session.close()


if __name__ == "__main__":
    main()
