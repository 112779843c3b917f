"""Wine benchmarks of the Windows builds (x86_64), each against the baseline window bare_edit.exe
run beside it in the same Wine prefix: a bare multi-line EDIT of the list's styles.

  letterfill listing files of short lines   vs one EM_REPLACESEL of the file's text
  one symbolfill click (five lines) into a list already holding N lines
                                            vs five lines in one EM_REPLACESEL
  letterfill listing one long line          (time until listed, up to --cap seconds)
                                            vs the same text in one EM_REPLACESEL
  the bare EDIT given a long line in pieces of N characters, each one EM_REPLACESEL
                                            (how long the list's pieces had best be)
  what listing costs: peak private bytes and working set of letterfill and of the bare EDIT
  the .exe sizes

Builds build-bench-win32-x86_64 (the programs, bare_edit.exe, bench_probe.exe) and prints
Markdown tables of medians and ratios. Not part of the tests: it takes several minutes.

  /usr/bin/python3 bench/wine/run.py [--runs 3] [--cap 240] [--before DIR] [--quick] [--parts files,clicks,...]

--before DIR times the executables of another Windows build too (DIR/<program>/<program>.exe),
on the sizes where they finish within the cap.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "wine"))
import winebox  # noqa: E402

BUILD = os.path.join(ROOT, "build-bench-win32-x86_64")


def build():
    subprocess.run(["cmake", "-S", ROOT, "-B", BUILD, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=MinSizeRel",
                    f"-DCMAKE_TOOLCHAIN_FILE={ROOT}/cmake/toolchain-mingw-x86_64.cmake", "-DFILL_BENCH=ON"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", BUILD], check=True, stdout=subprocess.DEVNULL)


def program(name, build_dir=BUILD):
    return os.path.join(build_dir, name, f"{name}.exe")


BARE = os.path.join(BUILD, "bench", "wine", "bare_edit.exe")
PROBE = os.path.join(BUILD, "bench", "wine", "bench_probe.exe")


class Running:
    """One program under Wine, ended by force when done (a busy window does not take Alt+F4)."""

    def __init__(self, session, exe, *args):
        self.session = session
        self.image = os.path.basename(exe)
        self.process = session.start(["wine", exe, *args])

    def probe(self, *args, timeout):
        out = subprocess.run(["wine", PROBE, *args], env=self.session.env, capture_output=True, timeout=timeout)
        if out.returncode != 0:
            raise RuntimeError(f"bench_probe {' '.join(args)}: status {out.returncode}")
        return json.loads(out.stdout.decode())

    def end(self):
        winebox.end(self.session, self.process, self.image, timeout=30)
        time.sleep(0.3)


def write_file(session, data):
    with open(os.path.join(session.drive_c, "f1.txt"), "wb") as f:
        f.write(data)


def short_lines(n):
    return "".join(f"line number {k} of the file\r\n" for k in range(1, n + 1)).encode()


def timed_click(session, exe, args, cap):
    """Seconds of one click from a fresh start, or None past the cap."""
    run = Running(session, exe, *args)
    try:
        return run.probe("click", timeout=cap)["ms"] / 1000
    except subprocess.TimeoutExpired:
        return None
    finally:
        run.end()


def fmt(seconds):
    if seconds is None:
        return "—"
    return f"{seconds * 1000:.1f} ms" if seconds < 1 else f"{seconds:.2f} s"


def ratio(a, b):
    return f"{a / b:.2f}×" if a is not None and b else "—"


def median(times):
    """The median of timed runs; None if any of them passed the cap."""
    return statistics.median(times) if None not in times else None


def table_head(cells, before):
    """A table's head and rule; with --before, two columns more for the other build."""
    if before:
        cells = cells + ["before", "before / bare"]
    print("| " + " | ".join(cells) + " |\n" + "|---" * len(cells) + "|", flush=True)


def letterfill_files(session, sizes, runs, cap, before):
    print("\n### letterfill: one click listing a file of short lines\n")
    table_head(["lines", "letterfill", "bare EDIT, one EM_REPLACESEL", "ratio"], before)
    for n in sizes:
        write_file(session, short_lines(n))
        ours, bare = [], []
        for _ in range(runs):
            ours.append(timed_click(session, program("letterfill"), [], cap))
            bare.append(timed_click(session, BARE, ["file"], cap))
        m_ours, m_bare = median(ours), median(bare)
        row = f"| {n:,} | {fmt(m_ours)} | {fmt(m_bare)} | {ratio(m_ours, m_bare)} |".replace(",", " ")
        if before:
            if n <= 10000:
                old = timed_click(session, program("letterfill", before), [], cap)
                row += f" {fmt(old)} | {ratio(old, m_bare)} |"
            else:
                row += " not run | — |"
        print(row, flush=True)


def clicks_into(session, exe, args, n, runs, fields):
    run = Running(session, exe, *args)
    try:
        if fields:
            run.probe("fields", timeout=60)
        fill = run.probe("paste", str(n), timeout=1800)["ms"] / 1000 if n else 0
        clicks = [run.probe("click", timeout=1800)["ms"] / 1000 for _ in range(runs)]
        typing = statistics.median(run.probe("type", timeout=1800)["ms"] / 1000 for _ in range(runs))
        return fill, clicks, typing
    finally:
        run.end()


def symbolfill_clicks(session, sizes, runs, before):
    print("\n### symbolfill: one click (five lines) into a list already holding N lines\n")
    table_head(["lines held", "list filled (WM_PASTE)", "symbolfill click", "bare EDIT, five lines", "ratio",
                "a character typed: symbolfill / bare"], before)
    for n in sizes:
        fill, ours, typed = clicks_into(session, program("symbolfill"), [], n, runs, True)
        bare_fill, bare, bare_typed = clicks_into(session, BARE, ["five"], n, runs, False)
        m_ours, m_bare = statistics.median(ours), statistics.median(bare)
        row = (f"| {n:,} | {fmt(fill)} / bare {fmt(bare_fill)} | {fmt(m_ours)} (first {fmt(ours[0])}) | "
               f"{fmt(m_bare)} (first {fmt(bare[0])}) | {ratio(m_ours, m_bare)} | {fmt(typed)} / {fmt(bare_typed)} |").replace(",", " ")
        if before:
            _, old, _ = clicks_into(session, program("symbolfill", before), [], n, runs, True)
            m_old = statistics.median(old)
            row += f" {fmt(m_old)} | {ratio(m_old, m_bare)} |"
        print(row, flush=True)


def long_lines(session, lengths, cap):
    print(f"\n### one line: one click until listed (given up after {cap} s)\n")
    table_head(["line", "letterfill", "bare EDIT, one EM_REPLACESEL"], None)
    cases = [(f"{n:,} letters", b"a" * n) for n in lengths] + [("300 000 characters of words", words(300000))]
    gave_up = False
    for name, data in cases:
        name = name.replace(",", " ")
        if gave_up and b" " not in data:
            print(f"| {name} | not run: a shorter line passed the cap | not run |", flush=True)
            continue
        write_file(session, data + b"\r\n")
        ours = timed_click(session, program("letterfill"), [], cap)
        # The bare control's time grows with the square of the length: up to 300 000 characters it shows.
        bare = timed_click(session, BARE, ["file"], cap) if len(data) <= 300000 else "not run"
        gave_up = gave_up or (ours is None and b" " not in data)

        def shown(t):
            return t if isinstance(t, str) else fmt(t) if t is not None else f"> {cap} s"

        print(f"| {name} | {shown(ours)} | {shown(bare)} |", flush=True)


def words(n):
    """n characters of five-letter words and a space."""
    return (b"abcde " * (n // 6 + 1))[:n]


def piece_sizes(session, sizes, cap):
    print(f"\n### the bare EDIT given a long line in pieces, each one EM_REPLACESEL (given up after {cap} s)\n")
    table_head(["piece"] + [f"{name}" for name, _ in LONG_TEXTS], None)
    for piece in sizes:
        cells = []
        for _, data in LONG_TEXTS:
            write_file(session, data + b"\r\n")
            t = timed_click(session, BARE, ["file" + (f" {piece}" if piece else "")], cap)
            cells.append(fmt(t) if t is not None else f"> {cap} s")
        print(f"| {piece or 'one insert'} | " + " | ".join(cells) + " |", flush=True)


LONG_TEXTS = [("300 000 letters", b"a" * 300000), ("300 000 characters of words", words(300000))]


def listing_memory(session, cap):
    """Peak memory of one click listing a file, against the bare EDIT given the same text: what a
    unit of a batch and of one line cost, for the list's budget."""
    print("\n### what listing costs: peak private bytes / peak working set after one click\n")
    table_head(["file", "units", "letterfill", "bare EDIT", "letterfill a unit"], None)
    idle = None
    for name, data, bare in [("nothing", b"", True), ("1 000 000 short lines", short_lines(1000000), True),
                             ("2 000 000 empty lines", b"\r\n" * 2000000, True),
                             ("a line of 1 000 000 letters", b"a" * 1000000 + b"\r\n", False)]:
        write_file(session, data)
        units = len(data.decode().replace("\r\n", "\n")) + data.count(b"\n")
        figures = []
        # The bare control lays out a long line in one insert in time that grows with its square.
        for exe, args in [(program("letterfill"), []), (BARE, ["file"])][:2 if bare else 1]:
            run = Running(session, exe, *args)
            try:
                if data:
                    run.probe("click", timeout=cap)
                figures.append(run.probe("memory", timeout=60))
            except subprocess.TimeoutExpired:
                figures.append(None)
            finally:
                run.end()
        figures += [None] * (2 - len(figures))

        def mib(f):
            return "—" if f is None else f"{f['peakPrivate'] / 2**20:.0f} / {f['peakWorkingSet'] / 2**20:.0f} MiB"

        ours = figures[0]
        if not data:
            idle = ours
        per_unit = "—"
        if data and ours and idle:
            per_unit = f"{(ours['peakPrivate'] - idle['peakPrivate']) / units:.1f} / " \
                       f"{(ours['peakWorkingSet'] - idle['peakWorkingSet']) / units:.1f} bytes"
        print(f"| {name} | {units:,} | {mib(ours)} | {mib(figures[1])} | {per_unit} |".replace(",", " "), flush=True)


def sizes(before):
    print("\n### .exe sizes (bytes, MinSizeRel)\n")
    print("| program | i686 | x86_64 |" + (" before i686 | before x86_64 | growth |" if before else "") + "\n"
          "|---|---|---|" + ("---|---|---|" if before else ""))
    for name in winebox.PROGRAMS:
        now = [os.path.getsize(winebox.executable(arch, name)) for arch in winebox.ARCHES]
        row = f"| {name} | {now[0]} | {now[1]} |"
        if before:
            old = [os.path.getsize(program(name, before.replace("-x86_64", f"-{arch}"))) for arch in winebox.ARCHES]
            row += f" {old[0]} | {old[1]} | {', '.join(f'{100 * (a - b) / b:+.1f} %' for a, b in zip(now, old))} |"
        print(row)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--cap", type=int, default=240)
    parser.add_argument("--before", help="another Windows x86_64 build to time beside (its i686 twin named "
                                         "with -i686 in place of -x86_64 for the sizes)")
    parser.add_argument("--quick", action="store_true", help="the small sizes only")
    parser.add_argument("--parts", default="files,clicks,long,memory,sizes",
                        help="which tables, comma-separated: files, clicks, long, pieces, memory, sizes")
    args = parser.parse_args()
    build()
    session = winebox.Session()
    try:
        big = [] if args.quick else [1000000]
        parts = args.parts.split(",")
        if "files" in parts:
            letterfill_files(session, [10000, 100000] + big, args.runs, 1800, args.before)
        if "clicks" in parts:
            symbolfill_clicks(session, [0, 100000] + big, args.runs, args.before)
        if "long" in parts:
            long_lines(session, [10000, 30000] + ([] if args.quick else [300000, 3000000]), args.cap)
        if "pieces" in parts:
            piece_sizes(session, [250, 500, 1000, 1500, 2000, 4000, 8000], args.cap)
        if "memory" in parts:
            listing_memory(session, 1800)
        built = all(os.path.exists(winebox.executable(a, p)) for a in winebox.ARCHES for p in winebox.PROGRAMS)
        if "sizes" in parts and built:
            sizes(args.before)
    finally:
        session.close()


if __name__ == "__main__":
    main()
