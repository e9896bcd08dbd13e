#!/usr/bin/env python3
"""The layer check finds each kind of violation in a small tree, and passes a clean one."""

import io
import os
import sys
import tempfile
import unittest
from contextlib import redirect_stderr, redirect_stdout

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools"))
import layer_check  # noqa: E402


def run(files):
    """Writes `files` (path -> text) into a fresh tree; returns (exit code, output lines)."""
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        out = io.StringIO()
        with redirect_stdout(out), redirect_stderr(io.StringIO()):
            code = layer_check.main(["layer_check", root])
        return code, out.getvalue().splitlines()


# A tree that keeps every rule, including the allowed sibling and private-header uses.
CLEAN = {
    "engine/core/frame/Engine.hpp": '#include "engine/time/Clock.hpp"\n#include <glm/glm.hpp>\n'
    '#include "engine/core/base/Log.hpp"\n',
    "engine/core/base/Log.hpp": "#pragma once\n",
    # An object stands on its components, whose own file reaches only below them.
    "engine/core/object/GameObject.hpp": '#include "engine/core/object/Component.hpp"\n',
    "engine/core/object/Component.cpp": '#include "engine/core/object/World.hpp"\n',
    "engine/time/Clock.hpp": "#include <chrono>\n",
    "engine/physics/Collider.hpp": '#include "engine/core/frame/Engine.hpp"\n',
    "engine/nav/NavMesh.cpp": '#include "engine/physics/Collider.hpp"\n#include <DetourNavMesh.h>\n',
    "engine/nav/NavMeshInternal.hpp": "#include <DetourNavMesh.h>\n",
    "engine/nav/NavMesh.hpp": '#include "engine/core/frame/Engine.hpp"\n',
    "engine/nav/detail/Query.hpp": '#include "engine/nav/NavMeshInternal.hpp"\n',
    "engine/render/Renderer.cpp": '#include "engine/nav/NavMesh.hpp"\n#include "Local.hpp"\n',
    "engine/render/Local.hpp": "#pragma once\n",
    "engine/testing/Harness.hpp": '#include "engine/modules/Modules.hpp"\n#include <nlohmann/json.hpp>\n',
    "engine/modules/Modules.cpp": '#include "engine/render/Renderer.hpp"\n// __has_include in a comment\n',
    "game/match/Manager.cpp": '#include "engine/render/Renderer.hpp"\n#include <nlohmann/json.hpp>\n',
    "app/main.cpp": '#include "game/match/Manager.hpp"\n',
}


class LayerCheck(unittest.TestCase):
    def test_a_clean_tree_passes(self):
        self.assertEqual(run(CLEAN), (0, []))

    def test_each_violation_is_reported_at_its_line(self):
        cases = [
            # (file, text, expected "file:line: ..." start, words in the reason)
            ("engine/time/Time.cpp", '\n#include "engine/core/frame/Engine.hpp"\n',
             "engine/time/Time.cpp:2:", "a layer above"),
            ("engine/physics/Ray.hpp", '#include "engine/render/Camera.hpp"\n',
             "engine/physics/Ray.hpp:1:", "a layer above"),
            ("engine/render/Window.cpp", '#include "engine/input/Input.hpp"\n',
             "engine/render/Window.cpp:1:", "sibling"),
            ("engine/physics/Body.cpp", '#include "engine/modules/Modules.hpp"\n',
             "engine/physics/Body.cpp:1:", "a layer above"),
            ("engine/core/object/Scene.cpp", '#include "game/match/Manager.hpp"\n',
             "engine/core/object/Scene.cpp:1:", "game code"),
            ("game/ads/Types.cpp", '#include "engine/testing/Harness.hpp"\n',
             "game/ads/Types.cpp:1:", "test harness"),
            ("engine/core/scene/Prefab.hpp", "#include <nlohmann/json.hpp>\n",
             "engine/core/scene/Prefab.hpp:1:", "nlohmann"),
            ("engine/physics/World.inl", "#include <btBulletDynamicsCommon.h>\n",
             "engine/physics/World.inl:1:", "Bullet"),
            ("engine/render/Gl.hpp", "#include <GL/glcorearb.h>\n",
             "engine/render/Gl.hpp:1:", "OpenGL"),
            ("engine/ui/Font.hpp", '#include "imgui.h"\n', "engine/ui/Font.hpp:1:", "ImGui"),
            ("engine/platform/Window.hpp", "#include <SDL2/SDL.h>\n",
             "engine/platform/Window.hpp:1:", "SDL"),
            ("engine/nav/Agent.hpp", '#include "engine/nav/NavMeshInternal.hpp"\n',
             "engine/nav/Agent.hpp:1:", "private header"),
            ("engine/render/Debug.cpp", '#include "engine/nav/detail/Query.hpp"\n',
             "engine/render/Debug.cpp:1:", "private to engine/nav"),
            ("game/match/Bot.cpp", '#include "engine/nav/NavMeshInternal.hpp"\n',
             "game/match/Bot.cpp:1:", "private to engine/nav"),
            ("engine/gadgets/Thing.cpp", "", "engine/gadgets/Thing.cpp:1:", "layer table"),
            ("engine/core/frame/Thing.cpp", '#include "engine/gadgets/Thing.hpp"\n',
             "engine/core/frame/Thing.cpp:1:", "layer table"),
            # Inside core: an upward include, and a file outside the sub-layer folders.
            ("engine/core/base/Trace.cpp", '#include "engine/core/frame/Engine.hpp"\n',
             "engine/core/base/Trace.cpp:1:", "a core layer above"),
            ("engine/core/object/Transform.cpp", '#include "engine/core/scene/Prefab.hpp"\n',
             "engine/core/object/Transform.cpp:1:", "a core layer above"),
            ("engine/core/Thing.hpp", "", "engine/core/Thing.hpp:1:", "sub-layer folder"),
            ("app/main.cpp", '#if __has_include("game/Register.hpp")\n',
             "app/main.cpp:1:", "switch"),
            ("engine/kit/Mover.cpp", "#if FUSETAG_KIT_HAS_ANIM\n#endif\n",
             "engine/kit/Mover.cpp:1:", "switch"),
            ("game/match/Bomb.hpp", "#include <SDL2/SDL.h>\n", "game/match/Bomb.hpp:1:", "SDL"),
            ("game/match/Bomb.hpp", '#include "engine/core/object/Reflection.hpp"\n',
             "game/match/Bomb.hpp:1:", "nlohmann-json"),
            ("engine/ui/Button.hpp", '#include "engine/core/object/FieldCodec.hpp"\n',
             "engine/ui/Button.hpp:1:", "nlohmann-json"),
        ]
        for path, text, where, words in cases:
            with self.subTest(path=path, text=text):
                code, lines = run({**CLEAN, path: text})
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(where), lines[0])
                self.assertIn(words, lines[0])


    def test_core_files_taken_with_their_headers_form_no_cycle(self):
        cases = [
            # A header includes another whose .cpp includes it back: a cycle of two pairs.
            ({"engine/core/base/Pool.hpp": '#include "engine/core/base/Ref.hpp"\n',
              "engine/core/base/Ref.cpp": '#include "engine/core/base/Pool.hpp"\n'},
             "engine/core/base/Pool.hpp:1:", "base/Pool, base/Ref"),
            # A component's file reaching up to its object: nothing lets an object and its
            # components include one another.
            ({"engine/core/object/Component.cpp": '#include "engine/core/object/GameObject.hpp"\n'},
             "engine/core/object/Component.cpp:1:", "object/Component, object/GameObject"),
            # A longer cycle, through three pairs.
            ({"engine/core/object/Component.hpp": '#include "engine/core/object/Handle.hpp"\n',
              "engine/core/object/Handle.cpp": '#include "engine/core/object/GameObject.hpp"\n'},
             "engine/core/object/Component.hpp:1:",
             "object/Component, object/GameObject, object/Handle"),
            # The engine and its internals: the internals' header names the engine's.
            ({"engine/core/frame/EngineInternal.hpp": '#include "engine/core/frame/Engine.hpp"\n',
              "engine/core/frame/Engine.cpp": '#include "engine/core/frame/EngineInternal.hpp"\n'},
             "engine/core/frame/Engine.cpp:1:", "frame/Engine, frame/EngineInternal"),
        ]
        for files, where, words in cases:
            with self.subTest(files=sorted(files)):
                code, lines = run({**CLEAN, **files})
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(where), lines[0])
                self.assertIn("include cycle", lines[0])
                self.assertIn(words, lines[0])


# The game's rows kept: data at the bottom, the services' headers from every scene folder,
# a folder's own headers, the registration of every folder from game/.
GAME = {
    "game/data/Keys.hpp": "#include <string_view>\n",
    "game/data/Rewards.cpp": '#include "game/data/Keys.hpp"\n',
    "game/ads/AdsManager.hpp": '#include "game/data/Keys.hpp"\n#include "engine/core/base/Ref.hpp"\n',
    "game/ads/AdsManager.cpp": '#include "AdsManager.hpp"\n#include "game/data/Keys.hpp"\n',
    "game/ads/ChestByTime.cpp": '#include "game/ads/AdsManager.hpp"\n#include "ChestByTime.hpp"\n',
    "game/frontend/RateUS_Popup.hpp": '#include "game/data/Keys.hpp"\n',
    "game/frontend/RateUS_Popup.cpp": '#include "RateUS_Popup.hpp"\n',
    "game/frontend/Menu.cpp": '#include "game/ads/AdsManager.hpp"\n#include "Menu.hpp"\n',
    "game/frontend/Menu.hpp": '#include "engine/services/Time.hpp"\n',
    "game/run/RunManager.cpp": (
        '#include "game/ads/AdsManager.hpp"\n#include "game/frontend/RateUS_Popup.hpp"\n'
        '#include "game/data/Keys.hpp"\n'
    ),
    "game/Register.cpp": '#include "game/run/Registration.hpp"\n#include "game/ads/Ads.hpp"\n',
}


class GameRows(unittest.TestCase):
    def test_a_clean_game_passes(self):
        self.assertEqual(run({**CLEAN, **GAME}), (0, []))

    def test_each_game_violation_is_reported_at_its_line(self):
        cases = [
            # (file, text, expected "file:line: ..." start, words in the reason)
            ("game/data/Keys.hpp", '#include <string_view>\n#include "game/match/Manager.hpp"\n',
             "game/data/Keys.hpp:2:", "game/data, the bottom of the game, includes game/match"),
            ("game/data/Rewards.cpp", '#include "game/ads/AdsManager.hpp"\n',
             "game/data/Rewards.cpp:1:", "the bottom of the game"),
            ("game/match/Manager.cpp", '#include "game/run/RunManager.hpp"\n',
             "game/match/Manager.cpp:1:", "scene folders reach one another"),
            ("game/frontend/Notice.hpp", '#include "game/ads/ChestByTime.hpp"\n',
             "game/frontend/Notice.hpp:1:", "scene folders reach one another"),
            ("game/ads/AdsManager.cpp", '#include "game/ads/ChestByTime.hpp"\n',
             "game/ads/AdsManager.cpp:1:", "the ad manager"),
            ("game/frontend/RateUS_Popup.hpp", '#include "game/frontend/Menu.hpp"\n',
             "game/frontend/RateUS_Popup.hpp:1:", "the rate-us popup"),
            ("game/run/Tiles.cpp", '#include "game/Register.hpp"\n',
             "game/run/Tiles.cpp:1:", "registration of every folder"),
            ("game/run/Tiles.cpp", '#include "game/extras/Thing.hpp"\n',
             "game/run/Tiles.cpp:1:", "game/extras is not in the game rows"),
            ("game/extras/Thing.cpp", "", "game/extras/Thing.cpp:1:", "not in the game rows"),
            ("game/loading/Bundles.cpp", '#include "engine/core/frame/Engine.hpp"\n',
             "game/loading/Bundles.cpp:1:", "fronts"),
        ]
        for path, text, where, words in cases:
            with self.subTest(path=path, text=text):
                code, lines = run({**CLEAN, **GAME, path: text})
                self.assertEqual(code, 1)
                self.assertEqual(len(lines), 1, lines)
                self.assertTrue(lines[0].startswith(where), lines[0])
                self.assertIn(words, lines[0])


if __name__ == "__main__":
    unittest.main()
