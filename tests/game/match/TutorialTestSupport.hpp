// Helpers for the tutorial tests: the real tutorial scene loaded with the game's types,
// its runner and the player's character, and moving a character into touch.
#pragma once

#include "game/Register.hpp"
#include "game/match/Tutorial.hpp"
#include "game/match/tutorialEnemy.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace tutorial_test {

using game::match::Tutorial;
using game::match::tutorialEnemy;
using Json = nlohmann::json;

inline constexpr std::string_view kPlayer = "Player (1)";
inline constexpr std::string_view kRunner = "Runner";
inline constexpr std::string_view kMessage = "Canvas/WellDone";
inline constexpr std::string_view kPanel = "Canvas/InstructionPanel";

inline Json tutorialSceneJson() {
    std::ifstream in(std::string(FUSETAG_ASSETS_DIR) + "/scenes/tutorial.json");
    return Json::parse(in);
}

// The object named `name` among a scene document's root objects.
inline Json& rootObject(Json& scene, std::string_view name) {
    for (auto& o : scene["objects"])
        if (o.value("name", "") == name)
            return o;
    throw std::runtime_error("no root object " + std::string(name));
}

// A bare character body: tagged like every character, solid, with no game component.
inline Json characterBody(std::string_view name, glm::vec3 at) {
    return Json{
        {"name", name},
        {"tag", "Player"},
        {"position", {at.x, at.y, at.z}},
        {"components",
         Json::array({Json{{"type", "Rigidbody"}, {"mass", 50}, {"constraints", "FreezeRotation"}},
                      Json{{"type", "CapsuleCollider"}, {"radius", 0.5}, {"height", 2}}})}};
}

// A harness with the game's types and the tutorial scene loaded as build index 2; no
// frame has run yet.
class TutorialFixture {
public:
    explicit TutorialFixture(const std::function<void(Json&)>& edit = {}) {
        game::registerTypes();
        Json scene = tutorialSceneJson();
        if (edit)
            edit(scene);
        EXPECT_EQ(h_.loadScene(scene, "tutorial"), "");
        runner_ = h_.component<tutorialEnemy>(kRunner);
        tutorial_ = h_.component<Tutorial>("Tutorial");
        EXPECT_NE(runner_, nullptr);
        EXPECT_NE(tutorial_, nullptr);
    }

    engine::testing::Harness& h() { return h_; }
    tutorialEnemy& runner() { return *runner_; }
    Tutorial& tutorial() { return *tutorial_; }
    engine::GameObject& object(std::string_view path) {
        engine::GameObject* o = h_.find(path);
        EXPECT_NE(o, nullptr) << path;
        return *o;
    }
    bool shown(std::string_view path) { return object(path).activeInHierarchy(); }

    // Puts `mover` at the runner's side, overlapping it slightly, at rest, so the next
    // physics step starts a contact.
    void touchRunner(std::string_view mover) {
        engine::GameObject& m = object(mover);
        const glm::vec3 r = runner_->transform().position();
        m.transform().setPosition({r.x - 0.9f, r.y, r.z});
        if (auto* body = m.getComponent<engine::Rigidbody>())
            body->velocity = glm::vec3(0);
    }
    // Moves `mover` well away from the runner.
    void sendAway(std::string_view mover) {
        engine::GameObject& m = object(mover);
        const glm::vec3 r = runner_->transform().position();
        m.transform().setPosition({r.x > 0 ? -7.0f : 7.0f, 1, -7});
        if (auto* body = m.getComponent<engine::Rigidbody>())
            body->velocity = glm::vec3(0);
    }

    // Game time of the first trace event `e` about `obj`, or nothing.
    std::optional<double> firstTime(std::string_view e, std::string_view obj) const {
        for (const auto& ev : h_.trace())
            if (ev.value("e", "") == e && ev.value("obj", "") == obj)
                return ev.value("t", 0.0);
        return std::nullopt;
    }
    int count(std::string_view e, std::string_view obj) const {
        int n = 0;
        for (const auto& ev : h_.trace())
            n += ev.value("e", "") == e && ev.value("obj", "") == obj ? 1 : 0;
        return n;
    }

private:
    engine::testing::Harness h_;
    tutorialEnemy* runner_ = nullptr;
    Tutorial* tutorial_ = nullptr;
};

} // namespace tutorial_test
