// Helpers for the run tests: an assets folder with small character and hazard templates
// beside the game's sounds and motions, a small run scene built from JSON, and readers of
// the trace by object.
#pragma once

#include "game/Register.hpp"
#include "game/run/EnemyControllerRun.hpp"
#include "game/run/RunManager.hpp"
#include "game/run/applyForce.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace run_test {

using game::run::applyForce;
using game::run::EnemyControllerRun;
using game::run::RunManager;
using Json = nlohmann::json;

constexpr double frame = 1.0 / 60.0;

// The player's characters (two skins), an AI runner, the confetti and a spawned hazard.
inline const char* const kPlayerTemplate = R"({
  "name": "Player", "tag": "Player",
  "components": [
    { "type": "Rigidbody", "mass": 1, "constraints": "FreezeRotation" },
    { "type": "CapsuleCollider", "radius": 0.5, "height": 2 },
    { "type": "MovementController" },
    { "type": "CharacterInput" },
    { "type": "run.applyForce", "enabled": false, "headPin": "HeadPin" } ],
  "children": [ { "name": "HeadPin", "active": false } ] })";

inline const char* const kRunnerTemplate = R"({
  "name": "Runner", "tag": "Player", "position": [0, 1, 0],
  "components": [
    { "type": "Rigidbody", "mass": 50, "constraints": "FreezeRotation" },
    { "type": "CapsuleCollider", "radius": 0.5, "height": 2 },
    { "type": "NavMeshAgent", "speed": 4, "acceleration": 20, "angularSpeed": 360,
      "stoppingDistance": 0.3, "radius": 0.45, "baseOffset": 1 },
    { "type": "Animator", "controller": "anim:character" },
    { "type": "run.EnemyControllerRun" },
    { "type": "run.applyForce" } ] })";

// An assets folder for one test program: the game's sounds, motions and templates, the
// templates above, and placeholder scenes for the build list.
class RunAssets {
public:
    static const std::filesystem::path& dir() {
        static RunAssets assets;
        return assets.dir_;
    }
    RunAssets(const RunAssets&) = delete;
    RunAssets& operator=(const RunAssets&) = delete;

private:
    RunAssets() {
        namespace fs = std::filesystem;
        const fs::path real = FUSETAG_ASSETS_DIR;
        dir_ = fs::temp_directory_path() / ("fusetag-run-tests-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "prefabs");
        fs::create_directories(dir_ / "scenes");
        for (const char* sub : {"sounds", "anim"})
            fs::create_directory_symlink(real / sub, dir_ / sub);
        for (const auto& entry : fs::directory_iterator(real / "prefabs"))
            fs::create_symlink(entry.path(), dir_ / "prefabs" / entry.path().filename());
        write("prefabs/run_player_a.json", kPlayerTemplate);
        Json b = Json::parse(kPlayerTemplate);
        b["name"] = "PlayerB";
        write("prefabs/run_player_b.json", b.dump());
        write("prefabs/run_runner.json", kRunnerTemplate);
        write("prefabs/run_confetti.json", R"({ "name": "Confetti" })");
        write("prefabs/run_ball.json", R"({ "name": "Ball" })");
        for (const char* name : {"start", "menu", "tutorial", "match", "run"})
            write(std::string("scenes/") + name + ".json",
                  R"({ "objects": [ { "name": "Placeholder" } ] })");
        write("build.json", R"({ "identifier": "com.fusetag.game",
                    "scenes": ["start", "menu", "tutorial", "match", "run"] })");
    }
    ~RunAssets() { std::filesystem::remove_all(dir_); }
    void write(const std::string& file, const std::string& text) {
        std::ofstream(dir_ / file) << text;
    }
    std::filesystem::path dir_;
};

inline engine::testing::HarnessOptions harnessOptions(std::uint64_t seed) {
    engine::testing::HarnessOptions o;
    o.seed = seed;
    o.assetsDir = RunAssets::dir();
    o.configure = [](engine::Engine&) { game::registerTypes(); };
    return o;
}

// A small course: a floor, the spawn and revive points, three staggered obstacles, the
// interface (countdown of four, skip button, panels, the revive offer), sources, the
// rate-us popup and the manager. Cut scene 3 s, skip button from 1.5 s; offer of 5 s with
// the no-thanks button from 3 s.
inline Json runScene() {
    return Json::parse(R"({
  "settings": { "navigation": { "agentRadius": 0.4 } },
  "objects": [
    { "name": "Course", "static": true, "children": [
        { "name": "Floor", "position": [0, -0.5, 20], "scale": [40, 1, 80],
          "components": [ { "type": "BoxCollider" } ] } ] },
    { "name": "CutSceneCamera" },
    { "name": "PlayerCam", "active": false, "components": [ { "type": "FollowCamera" } ] },
    { "name": "PlayerSpawn", "position": [0, 1, 0] },
    { "name": "RevivePoint", "position": [3, 1, 8], "rotation": [0, 90, 0] },
    { "name": "Audio", "children": [
        { "name": "CutScene", "components": [
            { "type": "AudioSource", "clip": "sound:cutscene" } ] },
        { "name": "Music", "components": [
            { "type": "AudioSource", "clip": "sound:run_music", "loop": true } ] },
        { "name": "Sfx", "components": [ { "type": "AudioSource" } ] } ] },
    { "name": "Hurdles", "children": [
        { "name": "A", "components": [
            { "type": "Animator", "controller": "anim:spinner", "enabled": false } ] },
        { "name": "B", "components": [
            { "type": "Animator", "controller": "anim:spinner", "enabled": false } ] },
        { "name": "C", "components": [
            { "type": "Animator", "controller": "anim:spinner", "enabled": false } ] } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Countdown", "children": [
            { "name": "3", "active": false }, { "name": "2", "active": false },
            { "name": "1", "active": false }, { "name": "Go", "active": false } ] },
        { "name": "SkipBtn", "active": false, "components": [
            { "type": "Image" },
            { "type": "Button", "onClick": [
                { "target": "Manager", "type": "run.RunManager", "call": "offCutScene" } ] } ] },
        { "name": "Instruction", "active": false },
        { "name": "Controls", "active": false, "components": [ { "type": "TouchControlsRig" } ] },
        { "name": "WinPanel", "active": false },
        { "name": "LosePanel", "active": false },
        { "name": "RevivePanel", "active": false, "components": [
            { "type": "run.adForRevive", "fillingBar": "Canvas/RevivePanel/PopUp/Bar",
              "timer": 5, "maxTime": 3, "noThanksBtn": "Canvas/RevivePanel/PopUp/NoThanksBtn",
              "loosePanel": "Canvas/LosePanel", "popUp": "Canvas/RevivePanel/PopUp",
              "time": "Canvas/RevivePanel/PopUp/Time" } ],
          "children": [ { "name": "PopUp", "children": [
              { "name": "Bar", "components": [
                  { "type": "Image", "imageType": "Filled", "fillMethod": "Horizontal" } ] },
              { "name": "Time", "components": [ { "type": "Text" } ] },
              { "name": "WatchBtn", "components": [
                  { "type": "Image" },
                  { "type": "Button", "onClick": [
                      { "target": "Manager", "type": "run.RunManager", "call": "WatchAd" } ] } ] },
              { "name": "NoThanksBtn", "active": false } ] } ] } ] },
    { "prefab": "rateus_popup" },
    { "name": "Manager", "components": [
        { "type": "run.RunManager",
          "animatedHurdles": ["Hurdles/A", "Hurdles/B", "Hurdles/C"],
          "destroyConfetti": "prefab:run_confetti",
          "controlsRig": "Canvas/Controls",
          "playerRevivePoint": "RevivePoint",
          "SkinnedPlayers": ["prefab:run_player_a", "prefab:run_player_b"],
          "playerSpawnPoint": "PlayerSpawn",
          "cutSceneCamera": "CutSceneCamera",
          "hitSounds": ["sound:hit1", "sound:hit2", "sound:hit3"],
          "playerCam": "PlayerCam",
          "timer": ["Canvas/Countdown/3", "Canvas/Countdown/2", "Canvas/Countdown/1",
                    "Canvas/Countdown/Go"],
          "cutScenePlayer": "Audio/CutScene", "Bgplayer": "Audio/Music", "sfxPlayer": "Audio/Sfx",
          "startTimer": "sound:tick", "endSound": "sound:go",
          "skipBtn": "Canvas/SkipBtn", "winPanel": "Canvas/WinPanel",
          "loosePanel": "Canvas/LosePanel", "revivePanel": "Canvas/RevivePanel",
          "instructionText": "Canvas/Instruction",
          "cutSceneDelay": 3, "SkipDelay": 1.5 } ] } ] })");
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

// Appends the objects of a JSON list to a scene document.
inline void addObjects(Json& scene, std::string_view objects) {
    for (auto& o : Json::parse(objects))
        scene["objects"].push_back(o);
}

// An ad facade as the start scene leaves it: consent answered, its popup a stand-in.
inline Json adsManagerObject() {
    return Json::parse(R"({ "name": "Ads",
        "components": [ { "type": "ads.AdsManager", "adsConcentPopup": "Ads/Consent",
                          "timeToLoadNextScene": 100000 } ],
        "children": [ { "name": "Consent", "active": false } ] })");
}

// Every time in `got` matches the one at its place in `want` (a frame's rounding aside).
inline void expectTimes(const std::vector<double>& got, const std::vector<double>& want,
                        std::string_view what) {
    ASSERT_EQ(got.size(), want.size()) << what;
    for (std::size_t i = 0; i < got.size(); ++i)
        EXPECT_NEAR(got[i], want[i], 1e-3) << what << " #" << i;
}

struct RunOptions {
    int sfx = 0; // 0: sound on
    int skinNum = 0;
    bool withAds = false;                 // add the start scene's AdsManager
    std::function<void(Json&)> edit = {}; // changes to the scene document before it loads
};

// A harness with the game's types, the preferences set and the run scene loaded; no frame
// has run yet.
class RunFixture {
public:
    explicit RunFixture(RunOptions options = {}, std::uint64_t seed = 1)
        : h_(harnessOptions(seed)) {
        engine::PlayerPrefs::setInt("sfx", options.sfx);
        engine::PlayerPrefs::setInt("skinNum", options.skinNum);
        if (options.withAds)
            engine::PlayerPrefs::setInt("isConsentYes", 1);
        Json scene = runScene();
        if (options.withAds)
            scene["objects"].push_back(adsManagerObject());
        if (options.edit)
            options.edit(scene);
        EXPECT_EQ(h_.loadScene(scene, "run"), "");
        manager_ = h_.component<RunManager>("Manager");
        EXPECT_NE(manager_, nullptr);
    }

    engine::testing::Harness& h() { return h_; }
    RunManager& manager() { return *manager_; }
    engine::GameObject& player() { return *manager_->player; }

    [[nodiscard]] bool shown(std::string_view path) const {
        engine::GameObject* o = h_.find(path);
        return o && o->activeInHierarchy();
    }
    // Game times of the trace events `e` about `obj` (with `key` = `value` when given).
    std::vector<double> times(std::string_view e, std::string_view obj, std::string_view key = {},
                              std::string_view value = {}) const {
        std::vector<double> out;
        for (const auto& ev : h_.trace())
            if (ev.value("e", "") == e && ev.value("obj", "") == obj &&
                (key.empty() || ev.value(std::string(key), "") == value))
                out.push_back(ev.value("t", 0.0));
        return out;
    }
    std::optional<double> firstTime(std::string_view e, std::string_view obj,
                                    std::string_view key = {}, std::string_view value = {}) const {
        auto all = times(e, obj, key, value);
        if (all.empty())
            return std::nullopt;
        return all.front();
    }
    // Sound events of `source`, as "mode:clip" in order.
    std::vector<std::string> sounds(std::string_view source) const {
        std::vector<std::string> out;
        for (const auto& ev : h_.trace())
            if (ev.value("e", "") == "sound" && ev.value("obj", "") == source)
                out.push_back(ev.value("mode", "") + ":" + ev.value("clip", ""));
        return out;
    }
    // Prefab names spawned, in order.
    std::vector<std::string> spawned() const {
        std::vector<std::string> out;
        for (const auto& ev : h_.events("spawn"))
            out.push_back(ev.value("prefab", ""));
        return out;
    }

    // Runs until `done` holds, failing the test when it does not within `seconds`.
    void runUntil(const std::function<bool()>& done, double seconds, const char* what) {
        EXPECT_TRUE(h_.runUntil(done, seconds)) << "timed out waiting for " << what;
    }
    // Runs through the cut scene (3 s) and the countdown (5 s) into the race.
    void runToTheRace() {
        runUntil([&] { return manager_->startGame; }, 9, "the go signal");
    }

private:
    engine::testing::Harness h_;
    RunManager* manager_ = nullptr;
};

} // namespace run_test
