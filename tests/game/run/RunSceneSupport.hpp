// Helpers for the tests of the real run scene: loading it with the game's types (with or
// without the start scene's ad facade), clicking its buttons through the input system as a
// person does, moving the player's character, and reading the trace by object.
#pragma once

#include "game/Register.hpp"
#include "game/run/EnemyControllerRun.hpp"
#include "game/run/RunManager.hpp"

#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace runscene_test {

using game::run::EnemyControllerRun;
using game::run::RunManager;
using Json = nlohmann::json;

// The run scene as it ships: 7 s of cut scene (skip button from 1.5 s), a countdown of
// four, the go at 12 s; an offer of 6 s whose no-thanks button shows from 4 s left.
constexpr double kCutScene = 7;
constexpr double kSkipShown = 1.5;
constexpr double kGo = 12;
constexpr double kOffer = 6;
constexpr double kTick = 1.0 / 60 + 1e-4;

inline Json runSceneJson() {
    std::ifstream in(std::string(FUSETAG_ASSETS_DIR) + "/scenes/run.json");
    return Json::parse(in);
}

// The start scene's ad facade; its consent popup is a stand-in, so it neither asks nor
// moves on to another scene.
inline Json adsManagerObject() {
    return Json::parse(R"({ "name": "Ads",
        "components": [ { "type": "ads.AdsManager", "adsConcentPopup": "Ads/Consent" } ],
        "children": [ { "name": "Consent", "active": false } ] })");
}

struct RunSceneOptions {
    bool withAds = false; // the facade a run reached from the start scene has
    int skinNum = 0;
    int sfx = 0; // 0: sound on
};

// A harness with the game's types and the real run scene loaded; no frame has run yet.
class RunSceneFixture {
public:
    explicit RunSceneFixture(RunSceneOptions options = {}) : h_(harnessOptions()) {
        game::registerTypes();
        engine::PlayerPrefs::setInt("skinNum", options.skinNum);
        engine::PlayerPrefs::setInt("sfx", options.sfx);
        std::string error;
        if (options.withAds) {
            Json scene = runSceneJson();
            scene["objects"].push_back(adsManagerObject());
            error = h_.loadScene(scene, "run");
        } else {
            error = h_.loadSceneFile("run");
        }
        if (!error.empty())
            ADD_FAILURE() << error;
    }

    [[nodiscard]] engine::testing::Harness& h() { return h_; }
    [[nodiscard]] RunManager& manager() { return *RunManager::instance; }
    [[nodiscard]] bool shown(std::string_view path) const {
        engine::GameObject* o = h_.find(path);
        return o && o->activeInHierarchy();
    }

    // Clicks the button at `path` where it is drawn, as a person would: nothing happens
    // when it is hidden or covered.
    void click(std::string_view path) {
        engine::GameObject* o = h_.find(path);
        ASSERT_NE(o, nullptr) << path;
        auto point = engine::InputSystem::current()->locate(*o);
        ASSERT_TRUE(point) << path << " is not on the screen";
        engine::Input::simulateMouseMove(*point);
        engine::Input::simulateMouseDown(0, *point);
        h_.runFrames(1);
        engine::Input::simulateMouseUp(0, *point);
        h_.runFrames(1);
    }

    void runTo(double t) {
        if (engine::Time::time() < t)
            h_.runUntil([t] { return engine::Time::time() >= t - 1e-6; }, t + 1);
    }
    bool runUntil(const std::function<bool()>& done, double seconds) {
        return h_.runUntil(done, seconds);
    }
    // Runs until the race has started.
    void runToTheRace() {
        ASSERT_TRUE(runUntil([this] { return manager().startGame; }, kGo + 1));
    }

    // Places the player's character at `p`, at rest.
    void placePlayer(glm::vec3 p) {
        engine::GameObject& player = *manager().player;
        auto* rb = player.getComponent<engine::Rigidbody>();
        rb->velocity = glm::vec3(0);
        player.transform().setPosition(p);
        rb->movePosition(p);
    }

    // Game times of the events `e` on the object at `path`.
    [[nodiscard]] std::vector<double> times(std::string_view e, std::string_view path) const {
        std::vector<double> out;
        for (const auto& ev : h_.events(e))
            if (ev.value("obj", "") == path)
                out.push_back(ev["t"].get<double>());
        return out;
    }
    // The `spawn` events of template `prefab`.
    [[nodiscard]] int spawns(std::string_view prefab) const {
        int n = 0;
        for (const auto& ev : h_.events("spawn"))
            n += ev.value("prefab", "") == prefab;
        return n;
    }
    // The AI runners of the scene.
    [[nodiscard]] std::vector<EnemyControllerRun*> runners() {
        std::vector<EnemyControllerRun*> out;
        h_.engine().forEachObject([&](engine::GameObject& o) {
            if (auto* r = o.getComponent<EnemyControllerRun>())
                out.push_back(r);
        });
        return out;
    }

private:
    static engine::testing::HarnessOptions harnessOptions() {
        engine::testing::HarnessOptions o;
        o.seed = 3;
        return o;
    }
    engine::testing::Harness h_;
};

} // namespace runscene_test
