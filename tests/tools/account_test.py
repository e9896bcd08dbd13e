#!/usr/bin/env python3
"""The session account: its length, and that it speaks of what the player saw."""

import importlib.machinery
import importlib.util
import io
import json
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stdout

_path = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "account")
_loader = importlib.machinery.SourceFileLoader("account", _path)
_spec = importlib.util.spec_from_loader("account", _loader)
account = importlib.util.module_from_spec(_spec)
_loader.exec_module(account)


def tell(events, *args):
    with tempfile.NamedTemporaryFile("w", suffix=".jsonl", delete=False) as f:
        for e in events:
            f.write(json.dumps(e) + "\n")
    try:
        out = io.StringIO()
        with redirect_stdout(out):
            code = account.main(["account", f.name, *args])
        return code, out.getvalue().splitlines()
    finally:
        os.unlink(f.name)


def ev(f, e, **fields):
    return {"t": (f - 1) / 60, "rt": (f - 1) / 60, "f": f, "e": e, **fields}


PLAY = [
    ev(0, "scene", name="start", index=0),
    ev(100, "log", level="info", text="Autoplay: presses Canvas/ConsentPopup/Panel/BtnAccept"),
    ev(200, "scene", name="match", index=3),
    ev(300, "show", obj="Player(Clone)/Bomb"),
    ev(400, "hide", obj="Player(Clone)/Bomb"),
    ev(400, "show", obj="Chaser3/Bomb"),
    ev(500, "log", level="info", text="Autoplay: presses Canvas/WinPanel/HomeBtn"),
]


class Account(unittest.TestCase):
    def test_length_is_the_quit_or_the_time_limit_not_the_last_event(self):
        cases = [
            (PLAY + [ev(600, "quit")], [], "Session: 600 frames, 10.0 s (the game quit)."),
            (PLAY, ["--seconds", "20"], "Session: 1200 frames, 20.0 s (the run's time limit)."),
            (PLAY + [ev(600, "quit")], ["--seconds", "20"], "Session: 600 frames, 10.0 s"),
        ]
        for events, args, first in cases:
            code, lines = tell(events, *args)
            self.assertEqual(code, 0)
            self.assertTrue(lines[0].startswith(first), lines[0])
        code, lines = tell(PLAY)
        self.assertIn("without a quit", lines[0])

    def test_speaks_of_what_the_player_saw_not_object_paths(self):
        _, lines = tell(PLAY + [ev(600, "quit")])
        text = "\n".join(lines[1:-1])
        for said in ("accepts the ad consent", "you have a bomb",
                     "the bomb passes from you to chaser 3", "goes back to the main menu",
                     "a bomb-tag match"):
            self.assertIn(said, text)
        for internal in ("Canvas/", "Btn", "(Clone)"):
            self.assertNotIn(internal, text)


if __name__ == "__main__":
    unittest.main()
