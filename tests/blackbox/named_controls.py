"""Each window's controls as a screen reader meets them, in creation order: (role, name).
The fields are named after the index of Symbols each one fills; the button by its caption.
The windows' design (tests/data/windows.json) is shared with the browser suites."""

import json
import os

with open(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data", "windows.json"),
          encoding="utf-8") as _f:
    WINDOWS = json.load(_f)

ROLES = {"list": "text", "field": "text", "button": "push button"}

NAMED_CONTROLS = {program: [(ROLES[c["kind"]], c["label"]) for c in WINDOWS[program]["controls"]]
                  for program in ("symbolfill", "letterfill", "randomfill")}


def places(program):
    """Each control's place in the client area, (left, top, width, height), in creation order."""
    return [tuple(c["place"]) for c in WINDOWS[program]["controls"]]


def roles_and_names(controls):
    return [(c.getRoleName(), c.name) for c in controls]
