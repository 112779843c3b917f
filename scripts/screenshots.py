"""Takes docs/<program>.png from each built program in a real X server under a window manager.

    dbus-run-session -- /usr/bin/python3 scripts/screenshots.py BUILD_DIR
"""

import os
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "blackbox"))
from harness import Desktop, wait_for  # noqa: E402

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), ".."))


def symbolfill(program, window):
    memo, edit1, button, *rest = program.controls(window)
    for edit, text in zip([edit1, *rest], ["А", "Б", "В", "Г", "Д"]):
        program.set_text(edit, text)
    program.click(button)
    wait_for(lambda: program.text(memo).count("\n") == 5, what="five lines")


def letterfill(program, window):
    memo, button = program.controls(window)[:2]
    program.click(button)
    wait_for(lambda: program.text(memo).count("\n") == 3, what="three lines")


def randomfill(program, window):
    memo, button = program.controls(window)[:2]
    program.click(button)
    wait_for(lambda: program.text(memo).count("\n") == 10, what="ten lines")


PROGRAMS = [("symbolfill", "Символы", symbolfill), ("letterfill", "Буквы", letterfill),
            ("randomfill", "Случайные числа", randomfill)]


def main():
    build = sys.argv[1]
    home = tempfile.mkdtemp(prefix="home-")
    with open(os.path.join(home, "f1.txt"), "w", encoding="utf-8") as sample:
        sample.write("Альфа\nБета\nГамма\n")
    with Desktop() as desktop:
        for name, caption, prepare in PROGRAMS:
            executable = os.path.join(build, name, name)
            if not os.path.exists(executable):
                continue
            program = desktop.start(executable, home=home)
            try:
                window = program.window(caption)
                prepare(program, window)
                time.sleep(0.3)  # the repaint after the click
                (x, y, width, height), _ = program.outer_geometry(caption)
                path = os.path.join(ROOT, "docs", name + ".png")
                desktop.screenshot(path, x, y, width, height)
                print("wrote", os.path.relpath(path, ROOT))
            finally:
                program.close()


if __name__ == "__main__":
    main()
