// Harness: a headless engine for tests — in-memory preferences, a fixed frame time of
// 1/60 s, a seeded generator, manual clocks, captured log and trace; loads scenes from
// JSON text or files under assets/ and runs frames or seconds.
#pragma once

#include "engine/core/base/ClassState.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"

#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine::testing {

struct HarnessOptions {
    std::uint64_t seed = 1;
    std::filesystem::path assetsDir{}; // empty: the repository's assets/
    bool loadBuildList = true;
    std::vector<std::string> installedPackages{};
    // Extra set-up before the first scene (install modules, scripted services).
    std::function<void(Engine&)> configure{};
};

// Called for every new harness so modules can install their subsystems; the modules
// library registers itself here.
void setModuleInstaller(std::function<void(Engine&)> installer);

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    [[nodiscard]] Engine& engine() { return *engine_; }
    [[nodiscard]] ManualClock& clock() { return *clock_; }
    [[nodiscard]] ManualWallClock& wallClock() { return *wallClock_; }

    // Loads a scene before the first frame; returns an empty string or the error.
    std::string loadScene(const nlohmann::json& scene, std::string name = "test");
    std::string loadSceneText(std::string_view json, std::string name = "test");
    // Loads a scene of assets/ by its build-list name.
    std::string loadSceneFile(std::string_view name);

    void runFrames(int frames);
    // Runs frames until `seconds` of unscaled time have passed (60 frames a second).
    void runSeconds(double seconds);
    // Runs frames until `done` is true or `maxSeconds` pass; returns whether it became true.
    bool runUntil(const std::function<bool()>& done, double maxSeconds);

    // The object at a scene path in the loaded scenes (inactive ones too), or nullptr.
    [[nodiscard]] GameObject* find(std::string_view path) const;
    template <class T> [[nodiscard]] T* component(std::string_view path) const {
        GameObject* o = find(path);
        return o ? o->getComponent<T>() : nullptr;
    }

    [[nodiscard]] const std::vector<nlohmann::json>& trace() const;
    // Trace events of kind `e` (and, when given, whose `key` equals `value`).
    [[nodiscard]] std::vector<nlohmann::json> events(std::string_view e) const;
    [[nodiscard]] const std::vector<LogLine>& logs() const { return Log::lines(); }
    [[nodiscard]] bool logged(LogLevel level, std::string_view text) const {
        return Log::contains(level, text);
    }

private:
    std::shared_ptr<ManualClock> clock_;
    std::shared_ptr<ManualWallClock> wallClock_;
    std::unique_ptr<Engine> engine_;
};

} // namespace engine::testing
