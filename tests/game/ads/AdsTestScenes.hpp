// Shared set-up of the ad facade tests: a harness with the game's types, small fixture
// scenes, and readers of the ad-service and log traces.
#pragma once

#include "../data/RewardRows.hpp"

#include "game/Register.hpp"

#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/testing/Harness.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace adstest {

// A harness whose engine knows the game's component types.
inline engine::testing::HarnessOptions options(std::vector<std::string> installed = {}) {
    engine::testing::HarnessOptions o;
    o.installedPackages = std::move(installed);
    o.configure = [](engine::Engine&) { game::registerTypes(); };
    return o;
}

// An AdsManager that has its consent answered and never moves on by itself, beside a
// menu with its music, one character model and a rate-us popup copy.
inline nlohmann::json facadeScene() {
    return nlohmann::json::parse(R"({ "objects": [
      { "name": "AdsManager", "components": [
          { "type": "ads.AdsManager", "nextSceneName": "menu", "timeToLoadNextScene": 10000,
            "privacyPolicyUrl": "https://policy.example.com/ads" } ] },
      { "name": "MenuMusic", "components": [
          { "type": "AudioSource", "clip": "sound:menu_music", "loop": true } ] },
      { "name": "Model" },
      { "prefab": "rateus_popup" },
      { "name": "Menu", "components": [
          { "type": "frontend.MenuManager", "audioPlayer": "MenuMusic", "players": ["Model"] } ] }
    ] })");
}

inline engine::ScriptedAdService& service() {
    engine::ScriptedAdService* s = engine::ScriptedAdService::current();
    if (!s)
        throw std::runtime_error("the harness has no scripted ad service");
    return *s;
}

// The "ad" events whose op is `op`.
inline std::vector<nlohmann::json> adOps(const engine::testing::Harness& h, std::string_view op) {
    std::vector<nlohmann::json> out;
    for (const auto& e : h.events("ad"))
        if (e.value("op", "") == op)
            out.push_back(e);
    return out;
}

// Every "ad" op in order.
inline std::vector<std::string> adOpNames(const engine::testing::Harness& h) {
    std::vector<std::string> out;
    for (const auto& e : h.events("ad"))
        out.push_back(e.value("op", ""));
    return out;
}

// Info lines exactly equal to `text`.
inline int infoCount(std::string_view text) {
    int n = 0;
    for (const auto& l : engine::Log::lines())
        if (l.level == engine::LogLevel::Info && l.text == text)
            ++n;
    return n;
}

inline bool hasLine(engine::LogLevel level, std::string_view text) {
    for (const auto& l : engine::Log::lines())
        if (l.level == level && l.text == text)
            return true;
    return false;
}

// The time scale values traced so far.
inline std::vector<float> timeScales(const engine::testing::Harness& h) {
    std::vector<float> out;
    for (const auto& e : h.events("timescale"))
        out.push_back(e.value("value", -1.0f));
    return out;
}

// Sound events of `obj` with `mode` ("play", "stop", "oneshot").
inline int soundCount(const engine::testing::Harness& h, std::string_view obj,
                      std::string_view mode) {
    int n = 0;
    for (const auto& e : h.events("sound"))
        if (e.value("obj", "") == obj && e.value("mode", "") == mode)
            ++n;
    return n;
}

} // namespace adstest
