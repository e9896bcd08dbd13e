#!/usr/bin/env python3
"""Writes the match scene with a crowd of chasers for the benchmarks.

The scene is assets/scenes/match.json as it stands; its chasers (Chaser1, Chaser2, ...)
are replaced by COUNT chasers on a grid over the arena floor, each taking the way points
and colours of one of the scene's own chasers in turn, so the crowd wanders the way the
real one does. The manager's list of players names them all, before the last entry (the
bystander, which takes no part).
"""
import argparse
import copy
import json
import math
import sys

ARENA_HALF = 18.0  # inside the walls (the floor is 40 x 40, walls at +-20.5)


def is_chaser(o):
    return o.get("prefab") == "chaser" and o.get("name", "").startswith("Chaser")


def chasers_of(scene):
    return [o for o in scene["objects"] if is_chaser(o)]


def grid(count):
    side = math.ceil(math.sqrt(count))
    step = 2 * ARENA_HALF / side
    for i in range(count):
        row, col = divmod(i, side)
        yield (-ARENA_HALF + step * (col + 0.5), 1, -ARENA_HALF + step * (row + 0.5))


def generate(scene, count):
    templates = chasers_of(scene)
    if not templates:
        raise ValueError("the scene has no chaser to copy")
    first = scene["objects"].index(templates[0])
    rest = [copy.deepcopy(o) for o in scene["objects"] if not is_chaser(o)]
    crowd = []
    for i, pos in enumerate(grid(count)):
        c = copy.deepcopy(templates[i % len(templates)])
        c["name"] = "Chaser%d" % (i + 1)
        c["position"] = [round(v, 3) for v in pos]
        crowd.append(c)
    managers = [c for o in rest for c in o.get("components", []) if c.get("type") == "match.Manager"]
    if len(managers) != 1:
        raise ValueError("the scene has %d match managers, not one" % len(managers))
    players = managers[0].get("players", [])
    if not players:
        raise ValueError("the manager lists no players")
    names = [c["name"] for c in crowd]
    managers[0]["players"] = [p for p in players[:-1] if p is None] + names + players[-1:]
    out = dict(scene)
    out["objects"] = rest[:first] + crowd + rest[first:]
    return out


def main(argv):
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--scene", required=True, help="the match scene to start from")
    p.add_argument("--chasers", type=int, required=True)
    p.add_argument("--out", required=True)
    a = p.parse_args(argv)
    if a.chasers < 1:
        p.error("--chasers must be 1 or more")
    with open(a.scene, encoding="utf-8") as f:
        scene = json.load(f)
    with open(a.out, "w", encoding="utf-8") as f:
        json.dump(generate(scene, a.chasers), f)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
