#!/usr/bin/env python3
"""Checks the include lines of engine/, game/ and app/ against the engine's layers.

Usage: layer_check.py [REPO_ROOT]    (default: the folder above tools/)

Prints every violation as `file:line: reason` and exits 1 if there is any. The rules:
  - an engine folder includes only folders of lower layers, or a sibling of its own
    layer listed in SIBLINGS; every engine folder is in LAYERS;
  - inside engine/core, a file lives in a sub-layer folder and includes only its own
    sub-layer or those below it (CORE_LAYERS); core's files, each taken with its header,
    form no include cycle;
  - engine/ never includes game/; game code never includes engine/testing;
  - a private header (named *Internal.hpp or under a detail/ folder) is included only
    from its own engine folder, and never from a public header;
  - a public engine header names no third-party header except GLM (the maths types of
    the API); engine/testing is for tests, which game code cannot include;
  - the scene-file and trace headers listed in JSON_HEADERS may name nlohmann-json, but
    no game header and no other public engine header includes one, so JSON never reaches
    a game header (game .cpp files that register fields include them);
  - game code names no third-party header except GLM (and JSON in .cpp files);
  - no `__has_include` or FUSETAG_*HAS_* switch: a missing module or header fails the
    build instead of dropping a feature silently.
The game's folders have rows of their own (GAME_DATA, GAME_SERVICES, GAME_FOLDERS):
  - game/data includes no other game folder; every game folder is in the game rows;
  - a scene folder reaches another game folder only through game/data and the headers of
    the game-wide services, whose own files include nothing else of the game;
  - game code reaches the engine through the fronts, never through Engine.hpp.
"""

import os
import re
import sys

# The engine's folders, bottom layer first: a folder may include the folders of the
# layers below its own.
LAYERS = [
    ("stores", ["time", "prefs", "assets", "platform"]),
    ("core", ["core"]),
    ("services", ["services"]),  # the static fronts, directly above core
    ("physics and navigation", ["physics", "nav"]),
    ("modules", ["ui", "render", "audio", "anim", "input", "content"]),
    ("game-facing helpers", ["kit", "adservice", "tween", "pause"]),
    ("debug tools", ["inspector"]),  # the F1 inspector looks at every module below it
    ("installers", ["modules", "testing"]),
]

# The sub-layers of engine/core, bottom first: a core file includes only from its own
# sub-folder or the ones below it.
CORE_LAYERS = [
    ("base", "ids, handles, pools, log, trace, the random generator, maths"),
    ("object", "objects, components, transforms, scenes, routines, reflection"),
    ("scene", "scene and template building, prefabs, wired events"),
    ("frame", "the engine, its frame, scheduler and scene loading"),
]

# Includes between two folders of one layer: (from, to).
SIBLINGS = {
    ("nav", "physics"),  # the navigation mesh is baked from the static colliders
    ("ui", "render"),  # the interface is drawn with the render module's painter
    ("ui", "input"),  # the event system routes pointer presses
    ("testing", "modules"),  # a harness installs every module
    ("prefs", "assets"),  # the preference file is read by the one JSON reader
    ("pause", "adservice"),  # no pause while a full-screen ad shows
}

# Third-party headers that only .cpp files and private headers may name.
THIRD_PARTY = [
    (re.compile(r"^nlohmann/"), "nlohmann-json"),
    (re.compile(r"^(bullet/|btBullet|Bullet(Collision|Dynamics|SoftBody)/|LinearMath/)"), "Bullet"),
    (re.compile(r"^(recastnavigation/)?(Detour|Recast)"), "Recast/Detour"),
    (re.compile(r"^SDL"), "SDL"),
    (re.compile(r"^(GL|GLES\d*|KHR|glad)/"), "OpenGL"),
    (re.compile(r"^(backends/)?imgui"), "Dear ImGui"),
    (re.compile(r"^(stb/)?stb_"), "stb"),
    (re.compile(r"^CLI/"), "CLI11"),
    (re.compile(r"^curl/"), "libcurl"),
]

# Headers of the scene-file codecs, the loaders and the trace: the engine's JSON-facing
# side. They may name nlohmann-json; only .cpp files and one another include them.
JSON_HEADERS = {
    "engine/core/object/FieldCodec.hpp",
    "engine/core/object/Reflection.hpp",
    "engine/core/object/TypeInfo.hpp",
    "engine/core/object/LoadContext.hpp",
    "engine/core/scene/PrefabAsset.hpp",
    "engine/core/scene/SceneBuilder.hpp",
    "engine/core/frame/SceneLoader.hpp",
    "engine/core/scene/SceneDocument.hpp",
    "engine/core/object/Scene.hpp",
    "engine/core/base/Trace.hpp",
    "engine/assets/AssetFiles.hpp",
}
JSON_LIBRARY = "nlohmann-json"


def is_json_header(path):
    return path in JSON_HEADERS or path.endswith("Fields.hpp") and path.startswith("engine/")


# The game's folders in three rows. At the bottom, game/data: keys, scene indices,
# constants and the tables filled at registration (the reward dispatch).
GAME_DATA = "data"
# Above it, the game-wide services that every scene folder may use, named by header.
GAME_SERVICES = {
    "game/ads/AdsManager.hpp": "the ad manager",
    "game/frontend/RateUS_Popup.hpp": "the rate-us popup",
}
# On top, the scene folders: each reaches the others only through the two rows below.
# Files directly in game/ register every folder and may include any of them.
GAME_FOLDERS = ["ads", "frontend", "loading", "match", "run", "ui"]

SOURCE_SUFFIXES = (".hpp", ".h", ".inl", ".cpp", ".cc")
HEADER_SUFFIXES = (".hpp", ".h", ".inl")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SWITCH = re.compile(r"__has_include|\bFUSETAG_\w*HAS_\w*")


def layer_of():
    level = {}
    for index, (_, folders) in enumerate(LAYERS):
        for folder in folders:
            level[folder] = index
    return level


def core_layer(path):
    """The index of a core file's sub-layer (engine/core/<sub>/...), or None."""
    parts = path.split("/")
    if len(parts) < 4 or parts[:2] != ["engine", "core"]:
        return None
    for index, (name, _) in enumerate(CORE_LAYERS):
        if parts[2] == name:
            return index
    return None


def is_private(path):
    parts = path.split("/")
    return parts[-1].endswith(("Internal.hpp", "Internal.h")) or "detail" in parts[:-1]


def engine_folder(path):
    """The engine folder of a repository path (engine/<folder>/...), or None."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "engine" else None


def resolve(root, including, quote, name):
    """The repository path an include line names, or None when it is not ours."""
    if quote == '"':
        local = os.path.normpath(os.path.join(os.path.dirname(including), name))
        if not local.startswith("..") and os.path.isfile(os.path.join(root, local)):
            return local.replace(os.sep, "/")
    if name.split("/")[0] in ("engine", "game", "app"):
        return name
    return None


def check_include(path, target, name, level):
    """Reasons why `path` may not include `target` (a repository path) or `name`."""
    reasons = []
    source = engine_folder(path)
    header = path.endswith(HEADER_SUFFIXES)
    public = source is not None and header and not is_private(path) and source != "testing"
    if target is None:
        if path.startswith("game/"):
            for pattern, library in THIRD_PARTY:
                # A registration may read JSON; a game header never names it.
                if library == JSON_LIBRARY and not header:
                    continue
                if pattern.search(name):
                    reasons.append(
                        f"game code names {library} (<{name}>); it speaks only to the "
                        "engine's own headers"
                    )
            return reasons
        if public:
            for pattern, library in THIRD_PARTY:
                if library == JSON_LIBRARY and is_json_header(path):
                    continue
                if pattern.search(name):
                    reasons.append(
                        f"public engine header names {library} (<{name}>); keep it in a .cpp "
                        "file or a private header (*Internal.hpp, detail/)"
                    )
        return reasons
    top = target.split("/")[0]
    dest = engine_folder(target)
    if source is not None and top == "game":
        reasons.append(f"engine/ includes game code ({target})")
    if path.startswith("game/") and dest == "testing":
        reasons.append(f"game code includes the test harness ({target})")
    if header and is_json_header(target) and not is_json_header(path) and (
        path.startswith("game/") or public
    ):
        reasons.append(
            f"header includes {target}, which names nlohmann-json; include it from a .cpp "
            "file (a registration) instead"
        )
    if dest is not None and is_private(target):
        if source != dest:
            reasons.append(f"{target} is private to engine/{dest}")
        elif public:
            reasons.append(f"public header includes the private header {target}")
    if source == "core" and dest == "core":
        here, there = core_layer(path), core_layer(target)
        if here is not None and there is not None and there > here:
            reasons.append(
                f"engine/core/{CORE_LAYERS[here][0]} includes {target}, a core layer above "
                f"(engine/core/{CORE_LAYERS[there][0]})"
            )
    if source is not None and dest is not None and source != dest:
        if source not in level:
            reasons.append(f"engine/{source} is not in the layer table (tools/layer_check.py)")
        elif dest not in level:
            reasons.append(f"engine/{dest} is not in the layer table (tools/layer_check.py)")
        elif level[dest] > level[source]:
            reasons.append(
                f"engine/{source} ({LAYERS[level[source]][0]}) includes engine/{dest}, "
                f"a layer above ({LAYERS[level[dest]][0]})"
            )
        elif level[dest] == level[source] and (source, dest) not in SIBLINGS:
            reasons.append(
                f"engine/{source} includes engine/{dest}, a sibling in its layer "
                f"({LAYERS[level[source]][0]}) that it may not use"
            )
    return reasons


def game_folder(path):
    """The game folder of a repository path (game/<folder>/...), or None."""
    parts = path.split("/")
    return parts[1] if len(parts) > 2 and parts[0] == "game" else None


def game_service_of(path):
    """The service header that `path` is part of (the header or its .cpp), or None."""
    stem = os.path.splitext(path)[0]
    for header in GAME_SERVICES:
        if os.path.splitext(header)[0] == stem:
            return header
    return None


def check_game_include(path, target):
    """Reasons why the game file `path` may not include `target` under the game rows."""
    if not path.startswith("game/") or target is None:
        return []
    parts = target.split("/")
    if parts[:2] == ["engine", "core"] and parts[-1] == "Engine.hpp":
        return [
            f"game code includes the engine's frame ({target}); it reaches the engine "
            "through the fronts in engine/services"
        ]
    source = game_folder(path)
    if source is None or not target.startswith("game/"):
        return []
    dest = game_folder(target)
    if dest is None:
        return [f"game/{source} includes the registration of every folder ({target})"]
    if source not in GAME_FOLDERS and source != GAME_DATA:
        return []  # reported once for the folder
    if dest not in GAME_FOLDERS and dest != GAME_DATA:
        return [f"game/{dest} is not in the game rows (tools/layer_check.py)"]
    service = game_service_of(path)
    if dest == GAME_DATA or target == service:
        return []
    if source == GAME_DATA:
        return [f"game/data, the bottom of the game, includes game/{dest} ({target})"]
    if service is not None:
        return [
            f"{service} ({GAME_SERVICES[service]}) is a game-wide service below the scene "
            f"folders; it includes only game/data, not {target}"
        ]
    if source == dest or target in GAME_SERVICES:
        return []
    return [
        f"game/{source} includes {target} of game/{dest}; scene folders reach one another "
        "only through game/data and the game-wide services (GAME_SERVICES)"
    ]


def unlisted_game_folders(paths):
    """(first file, folder) of each game folder that is in none of the game rows."""
    seen = {}
    for path in paths:
        folder = game_folder(path)
        if folder is not None and folder not in GAME_FOLDERS and folder != GAME_DATA:
            seen.setdefault(folder, path)
    return [(path, folder) for folder, path in seen.items()]


def check_file(root, path, level):
    """(line number, reason) for every violation in one source file."""
    found = []
    with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
        for number, line in enumerate(f, 1):
            if SWITCH.search(line.split("//")[0]):
                found.append(
                    (number, "optional-module switch (__has_include / FUSETAG_*HAS_*): "
                             "include the header plainly so a missing one fails the build")
                )
            m = INCLUDE.match(line)
            if not m:
                continue
            quote, name = m.group(1), m.group(2)
            target = resolve(root, path, quote, name)
            for reason in check_include(path, target, name, level):
                found.append((number, reason))
            for reason in check_game_include(path, target):
                found.append((number, reason))
    return found


def unit(path):
    """A file taken with its header: the path without its suffix."""
    return os.path.splitext(path)[0]


def core_cycles(root, paths):
    """(path, line, reason) for each include cycle among core's files and headers."""
    edges = {}  # unit -> {unit: (path, line) of the first include line}
    for path in paths:
        if engine_folder(path) != "core":
            continue
        here = unit(path)
        edges.setdefault(here, {})
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            for number, line in enumerate(f, 1):
                m = INCLUDE.match(line)
                target = m and resolve(root, path, m.group(1), m.group(2))
                if target and engine_folder(target) == "core" and unit(target) != here:
                    edges[here].setdefault(unit(target), (path, number))
    # Tarjan's strongly connected components, without recursion.
    index, low, on_stack, stack, found = {}, {}, set(), [], []
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges.get(start, {}))))]
        index[start] = low[start] = len(index)
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            child = next(children, None)
            if child is not None:
                if child not in index:
                    index[child] = low[child] = len(index)
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, {})))))
                elif child in on_stack:
                    low[node] = min(low[node], index[child])
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                members = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    members.append(member)
                    if member == node:
                        break
                if len(members) > 1:
                    found.append(sorted(members))
    reports = []
    for members in sorted(found):
        names = [m.split("/", 2)[2] for m in members]
        first = members[0]
        inside = set(members)
        path, number = next(
            where for to, where in sorted(edges[first].items()) if to in inside
        )
        reports.append(
            (path, number, "include cycle among core files (each with its header): "
                           + ", ".join(names))
        )
    return reports


def sources(root):
    for top in ("engine", "game", "app"):
        for folder, dirs, files in os.walk(os.path.join(root, top)):
            dirs.sort()
            for name in sorted(files):
                if name.endswith(SOURCE_SUFFIXES):
                    yield os.path.relpath(os.path.join(folder, name), root).replace(os.sep, "/")


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    root = os.path.abspath(root)
    if not os.path.isdir(os.path.join(root, "engine")):
        print(f"layer_check: no engine/ folder in {root}", file=sys.stderr)
        return 2
    level = layer_of()
    count = 0
    unplaced = set()
    for path, folder in unlisted_game_folders(sources(root)):
        print(f"{path}:1: game/{folder} is not in the game rows (tools/layer_check.py)")
        count += 1
    for path in sources(root):
        folder = engine_folder(path)
        if folder is not None and folder not in level and folder not in unplaced:
            unplaced.add(folder)
            print(f"{path}:1: engine/{folder} is not in the layer table (tools/layer_check.py)")
            count += 1
        if folder == "core" and core_layer(path) is None:
            print(f"{path}:1: engine/core files live in a sub-layer folder of CORE_LAYERS "
                  "(tools/layer_check.py)")
            count += 1
        for number, reason in check_file(root, path, level):
            print(f"{path}:{number}: {reason}")
            count += 1
    for path, number, reason in core_cycles(root, list(sources(root))):
        print(f"{path}:{number}: {reason}")
        count += 1
    if count:
        print(f"layer_check: {count} violation(s)", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
