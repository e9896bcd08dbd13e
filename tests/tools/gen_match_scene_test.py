#!/usr/bin/env python3
"""The match crowd generator: the shipped match scene with N chasers, every one a player."""

import json
import os
import sys
import unittest

ROOT = os.path.join(os.path.dirname(__file__), "..", "..")
sys.path.insert(0, os.path.join(ROOT, "tools"))
import gen_match_scene  # noqa: E402


def match_scene():
    with open(os.path.join(ROOT, "assets", "scenes", "match.json"), encoding="utf-8") as f:
        return json.load(f)


def manager(scene):
    found = [c for o in scene["objects"] for c in o.get("components", [])
             if c.get("type") == "match.Manager"]
    assert len(found) == 1
    return found[0]


class GenMatchScene(unittest.TestCase):
    def test_crowd_replaces_the_chasers_and_joins_the_players(self):
        scene = match_scene()
        templates = gen_match_scene.chasers_of(scene)
        for count in (1, 7, 200):
            with self.subTest(count=count):
                out = gen_match_scene.generate(scene, count)
                crowd = gen_match_scene.chasers_of(out)
                names = ["Chaser%d" % (i + 1) for i in range(count)]
                self.assertEqual([c["name"] for c in crowd], names)
                # Way points cycle through the scene's own chasers.
                for i, c in enumerate(crowd):
                    self.assertEqual(c["overrides"], templates[i % len(templates)]["overrides"])
                # Everyone stands inside the walls, no two on one spot.
                spots = {tuple(c["position"]) for c in crowd}
                self.assertEqual(len(spots), count)
                for x, _, z in spots:
                    self.assertLess(abs(x), 20)
                    self.assertLess(abs(z), 20)
                # The player's place first, the crowd, the bystander that takes no part last.
                players = manager(out)["players"]
                self.assertEqual(players, [None] + names + [manager(scene)["players"][-1]])
                # Everything else is kept, and the source is not changed.
                others = [o for o in out["objects"] if not gen_match_scene.is_chaser(o)]
                self.assertEqual(len(others) + len(templates), len(scene["objects"]))
                self.assertEqual(scene, match_scene())

    def test_scenes_it_cannot_use_are_refused(self):
        scene = match_scene()
        no_chasers = dict(scene, objects=[o for o in scene["objects"]
                                          if not gen_match_scene.is_chaser(o)])
        no_manager = dict(scene, objects=[o for o in scene["objects"] if o.get("name") != "Manager"])
        for bad in (no_chasers, no_manager):
            with self.assertRaises(ValueError):
                gen_match_scene.generate(bad, 5)


if __name__ == "__main__":
    unittest.main()
