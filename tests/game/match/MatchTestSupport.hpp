// Helpers for the match tests: loading the real match scene with the game's types, reading
// trace events by object, and reaching the match's participants.
#pragma once

#include "game/Register.hpp"
#include "game/match/BombController.hpp"
#include "game/match/EnemyController.hpp"
#include "game/match/Manager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace match_test {

using game::match::BombController;
using game::match::EnemyController;
using game::match::Manager;
using Json = nlohmann::json;

// The match scene file as JSON, for tests that add objects to it.
inline Json matchSceneJson() {
    std::ifstream in(std::string(FUSETAG_ASSETS_DIR) + "/scenes/match.json");
    return Json::parse(in);
}

// The component entry of `type` on the root object `object` of a scene document.
inline Json& componentOf(Json& scene, std::string_view object, std::string_view type) {
    for (auto& o : scene["objects"])
        if (o.value("name", "") == object)
            for (auto& c : o["components"])
                if (c.value("type", "") == type)
                    return c;
    throw std::runtime_error("no " + std::string(type) + " on " + std::string(object));
}

// An ad facade for a match started on its own: its consent popup is a stand-in object, so
// it neither asks nor schedules the next scene.
inline Json adsManagerObject() {
    return Json::parse(R"({ "name": "Ads",
        "components": [ { "type": "ads.AdsManager", "adsConcentPopup": "Ads/Consent" } ],
        "children": [ { "name": "Consent", "active": false } ] })");
}

struct MatchOptions {
    int tutorial = 1; // 1: the countdown runs
    int sfx = 0;      // 0: sound on
    int skinNum = 0;
    bool withAds = false;                 // add an AdsManager (the start scene's) to the scene
    std::function<void(Json&)> edit = {}; // changes to the scene document before it loads
};

inline engine::testing::HarnessOptions harnessOptions(std::uint64_t seed) {
    engine::testing::HarnessOptions o;
    o.seed = seed;
    return o;
}

// A harness with the game's types, the preferences set and the match scene loaded; no
// frame has run yet.
class MatchFixture {
public:
    explicit MatchFixture(MatchOptions options = {}, std::uint64_t seed = 1)
        : h_(harnessOptions(seed)) {
        game::registerTypes();
        engine::PlayerPrefs::setInt("tutorial", options.tutorial);
        engine::PlayerPrefs::setInt("sfx", options.sfx);
        engine::PlayerPrefs::setInt("skinNum", options.skinNum);
        Json scene = matchSceneJson();
        if (options.withAds)
            scene["objects"].push_back(adsManagerObject());
        if (options.edit)
            options.edit(scene);
        std::string error = h_.loadScene(scene, "match");
        EXPECT_EQ(error, "");
        manager_ = h_.component<Manager>("Manager");
        EXPECT_NE(manager_, nullptr);
    }

    engine::testing::Harness& h() { return h_; }
    Manager& manager() { return *manager_; }
    BombController& player() { return *manager_->players.at(0); }
    BombController& carrier(int i) { return *manager_->players.at(std::size_t(i)); }
    EnemyController& chaser(int i) { return *carrier(i).enemyAI; }
    // Participants: entries 0 .. N-2 of players.
    int participants() const { return int(manager_->players.size()) - 1; }

    // Game time of the first trace event `e` about `obj` (with `extraKey` = `extraValue`
    // when given), or nothing.
    std::optional<double> firstTime(std::string_view e, std::string_view obj,
                                    std::string_view extraKey = {},
                                    std::string_view extraValue = {}) const {
        for (const auto& ev : h_.trace())
            if (ev.value("e", "") == e && ev.value("obj", "") == obj &&
                (extraKey.empty() || ev.value(std::string(extraKey), "") == extraValue))
                return ev.value("t", 0.0);
        return std::nullopt;
    }
    // How many trace events `e` about `obj` there are.
    int count(std::string_view e, std::string_view obj) const {
        int n = 0;
        for (const auto& ev : h_.trace())
            if (ev.value("e", "") == e && ev.value("obj", "") == obj)
                ++n;
        return n;
    }
    // Sound events of `source` (oneshot/play/stop), as "mode:clip" in order.
    std::vector<std::string> sounds(std::string_view source) const {
        std::vector<std::string> out;
        for (const auto& ev : h_.trace())
            if (ev.value("e", "") == "sound" && ev.value("obj", "") == source)
                out.push_back(ev.value("mode", "") + ":" + ev.value("clip", ""));
        return out;
    }

    // Runs until `done` holds, failing the test when it does not within `seconds`.
    void runUntil(const std::function<bool()>& done, double seconds, const char* what) {
        EXPECT_TRUE(h_.runUntil(done, seconds)) << "timed out waiting for " << what;
    }

    // Keeps every participant from passing a bomb: only the giver's clock is tested, so a
    // clock far below the half-second guard blocks every pass.
    void freezePasses() {
        for (int i = 0; i < participants(); ++i)
            carrier(i).hitTime = -1e6f;
    }
    // Gives exactly the participants in `holders` a bomb.
    void setBombs(const std::vector<int>& holders) {
        for (int i = 0; i < participants(); ++i) {
            bool holds = std::find(holders.begin(), holders.end(), i) != holders.end();
            carrier(i).bomber = holds;
            carrier(i).bomb->setActive(holds);
        }
    }
    [[nodiscard]] int bombCount() {
        int n = 0;
        for (int i = 0; i < participants(); ++i)
            n += carrier(i).bomber ? 1 : 0;
        return n;
    }

private:
    engine::testing::Harness h_;
    Manager* manager_ = nullptr;
};

} // namespace match_test
