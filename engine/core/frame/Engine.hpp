// Engine: owns the world (scenes, kept objects, time, scheduler, log, trace, random
// generator, preferences, subsystems) and runs the frame. The frame's steps and the object
// lifecycle are set out at the top of Engine.cpp. Names no third-party header: the trace and
// the scene (whose settings are JSON) are declared here and defined in their own headers.
#pragma once

#include "engine/core/base/Random.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/frame/Subsystem.hpp"
#include "engine/core/object/CallbackGuard.hpp"
#include "engine/core/object/Coroutine.hpp"
#include "engine/prefs/PrefsStore.hpp"
#include "engine/time/Clock.hpp"
#include "engine/time/TimeState.hpp"

#include <cstddef>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <typeinfo>
#include <utility>
#include <vector>

namespace engine {

class Collider;
class Component;
class EngineInternal;
class GameObject;
class Scene;
class SceneWorld;
class Trace;
struct Collision;
struct FrameStepTimes;

struct EngineSettings {
    std::filesystem::path assetsDir = "assets"; // build.json, scenes/, prefabs/, ...
    double frameTime = 1.0 / 60.0;              // seconds per frame when fixed
    bool fixedFrameTime = true;                 // headless and tests; the window measures
    double maxDeltaTime = 1.0 / 3.0;            // cap on a measured frame (seconds)
    std::uint64_t seed = 1;
    std::unique_ptr<PrefsStore> prefs;          // nullptr: in memory
    std::shared_ptr<Clock> clock;               // nullptr: a manual clock stepped per frame
    std::shared_ptr<WallClock> wallClock;       // nullptr: the system's
    bool echoLog = true;                        // log lines to standard error
    bool openUrls = false;                      // hand links to the desktop's opener
    std::vector<std::string> installedPackages; // for the device bridge stand-in
    float dpi = 160;                            // pixels per inch
    int screenWidth = 540, screenHeight = 960;  // pixels
    // Live objects (kept ones and the active scene's) past which creating one is refused
    // with an error, so a template that spawns itself cannot eat the machine's memory.
    std::size_t maxObjects = 100000;
};

// Callbacks run through the guard it inherits: Engine::guarded is CallbackGuard::guarded.
class Engine : public CallbackGuard {
public:
    explicit Engine(EngineSettings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; asserts that there is one.
    [[nodiscard]] static Engine& current();
    [[nodiscard]] static Engine* tryCurrent();

    // Reads assets/build.json (scene list, first scene, identifier). Returns an error or "".
    std::string loadBuildList();
    // Loads a scene now (before the first frame): by name, or from a JSON text.
    std::string loadSceneNow(std::string_view name);
    std::string loadSceneText(std::string_view json, std::string name = "test",
                              std::string file = "<memory>");
    // The same from a parsed document (anything with dump(), such as a test's JSON).
    template <class Document>
    std::string loadSceneFromJson(const Document& doc, std::string name = "test",
                                  std::string file = "<memory>") {
        return loadSceneText(doc.dump(), std::move(name), std::move(file));
    }

    // Runs one frame (steps 1 to 10).
    void runFrame();
    [[nodiscard]] bool quitRequested() const { return quitRequested_; }
    // Ends the run at the end of this frame, after the preference store is written.
    void requestQuit() { quitRequested_ = true; }
    // Measures each step of the frames that follow into `out` (nullptr: stops measuring).
    // `out` must outlive the engine or be taken back.
    void setStepTimes(FrameStepTimes* out) { stepTimes_ = out; }
    // Writes the preference store and ends every object (at exit).
    void shutdown();

    // --- world ---
    [[nodiscard]] Scene& activeScene();
    [[nodiscard]] Scene& keptScene();
    [[nodiscard]] const std::vector<std::string>& buildList() const;
    [[nodiscard]] const std::string& identifier() const;
    // The scene a launch starts at: build.json's "firstScene", else build index 0.
    [[nodiscard]] const std::string& firstScene() const;
    // Whether a requested scene load (plain or background) has not yet replaced the scene.
    [[nodiscard]] bool sceneChangePending() const;
    [[nodiscard]] const EngineSettings& settings() const { return settings_; }
    // Changes settings().maxObjects (tests and tools that want a small world).
    void setMaxObjects(std::size_t limit) { settings_.maxObjects = limit; }
    [[nodiscard]] const std::filesystem::path& assetsDir() const { return settings_.assetsDir; }
    // Visits loaded objects: the kept ones, then the active scene's, in creation order.
    void forEachObject(const std::function<void(GameObject&)>& visit) const;

    // --- services ---
    // The event trace (engine/core/base/Trace.hpp).
    [[nodiscard]] Trace& trace() { return *trace_; }
    [[nodiscard]] PrefsStore& prefs() { return *prefs_; }
    [[nodiscard]] RandomGenerator& random() { return random_; }
    [[nodiscard]] const WallClock& wallClock() const { return *wallClock_; }
    [[nodiscard]] Clock& clock() { return *clock_; }

    // --- subsystems ---
    void addSubsystem(std::unique_ptr<Subsystem> subsystem);
    template <class S> [[nodiscard]] S* subsystem() const {
        // Asked for many times a frame: a dozen entries, matched by address first (one
        // type_info per type in one binary), by name only when that finds none.
        const std::type_info& type = typeid(S);
        for (const auto& [info, s] : subsystemByType_)
            if (info == &type)
                return static_cast<S*>(s);
        for (const auto& [info, s] : subsystemByType_)
            if (*info == type)
                return static_cast<S*>(s);
        return nullptr;
    }

    // --- time (read through Time) ---
    [[nodiscard]] TimeState& time() { return time_; }
    void setTimeScale(float scale);

    // Whether the routine `id` (from Behaviour::startCoroutine) is still going.
    [[nodiscard]] bool coroutineRunning(CoroutineId id) const;

    // --- callbacks (guarded, caller, CallerScope: see CallbackGuard) ---
    // Physics reports to every enabled component of `object`.
    void sendCollision(GameObject& object, bool enter, const Collision& collision);
    enum class TriggerPhase { Enter, Stay, Exit };
    void sendTrigger(GameObject& object, TriggerPhase phase, Collider& other);

private:
    friend class EngineInternal;

    void advanceTime();

    EngineSettings settings_;
    std::unique_ptr<PrefsStore> prefs_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<ManualClock> manualClock_;
    std::shared_ptr<WallClock> wallClock_;
    double clockStart_ = 0;
    std::unique_ptr<Trace> trace_;
    RandomGenerator random_;
    TimeState time_;

    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::vector<std::pair<const std::type_info*, Subsystem*>> subsystemByType_;
    // Lists, queues, scheduler and scene loader: see EngineInternal.hpp.
    std::unique_ptr<EngineInternal> internal_;

    FrameStepTimes* stepTimes_ = nullptr;
    bool quitRequested_ = false;
    bool quitTraced_ = false;
    bool prefsFailing_ = false;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
    TimeState* previousTime_ = nullptr;
    Trace* previousTrace_ = nullptr;
    SceneWorld* previousWorld_ = nullptr;
};

} // namespace engine
