"""letterfill's file rules as the suites of every backend share them (tests/data/letterfill_files.json),
with the departures of one backend applied."""

import collections
import json
import os

DATA = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "data")

with open(os.path.join(DATA, "letterfill_files.json"), encoding="utf-8") as _f:
    TABLE = json.load(_f)
with open(os.path.join(DATA, "control_pictures.json"), encoding="utf-8") as _f:
    PICTURES = "".join(json.load(_f)["pictures"])

# lines: what the click appends, or None where it fails with message; skip: why the backend cannot make the case.
Case = collections.namedtuple("Case", "case data lines message make skip")


def file_bytes(parts):
    return b"".join(part.encode() if isinstance(part, str) else bytes(part) for part in parts)


def _cases(part, backend):
    for entry in TABLE[part]:
        departure = entry.get("departures", {}).get(backend, {})
        lines = departure.get("lines", entry.get("lines"))
        yield Case(entry["case"], file_bytes(entry.get("bytes", [])), lines,
                   None if "lines" in departure else entry.get("message"), entry.get("make"), departure.get("skip"))


def files(backend):
    """The files a click lists, as `backend` (desktop, wine, web) lists them."""
    return list(_cases("files", backend))


def failures(backend):
    """The cases a click fails in, or where `backend` departs, lists lines in."""
    return list(_cases("failures", backend))


def failure(make, backend):
    return next(c for c in failures(backend) if c.make == make)


def shown(line):
    """A line as the list shows it: each control character (but tab and line feed) as its control picture."""
    return line.translate(dict(enumerate(PICTURES)))
