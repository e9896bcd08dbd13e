// Engine: owns the world (scenes, kept objects, time, scheduler, coroutines, log, trace,
// random generator, preferences, subsystems) and runs the frame. The frame's steps and
// the object lifecycle are set out at the top of Engine.cpp.
#pragma once

#include "engine/core/Coroutine.hpp"
#include "engine/core/Random.hpp"
#include "engine/core/Scene.hpp"
#include "engine/core/SceneManager.hpp"
#include "engine/core/Subsystem.hpp"
#include "engine/core/Trace.hpp"
#include "engine/prefs/PrefsStore.hpp"
#include "engine/time/Clock.hpp"
#include "engine/time/TimeState.hpp"

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace engine {

class Behaviour;
struct OperationInfo;
struct PrefabAsset;
struct Collision;
class Collider;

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
};

// Where a requested scene comes from.
struct SceneRequest {
    std::string name;
    int buildIndex = -1;
    std::shared_ptr<AsyncOperation> async;
    bool asyncParsed = false; // async loads activate a frame after they are parsed
};

class Engine {
public:
    explicit Engine(EngineSettings settings);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The running engine; asserts that there is one.
    [[nodiscard]] static Engine& current();
    [[nodiscard]] static Engine* tryCurrent();

    // Reads assets/build.json (scene list, identifier). Returns an error or "".
    std::string loadBuildList();
    // Loads a scene now (before the first frame): by name, or from a JSON text.
    std::string loadSceneNow(std::string_view name);
    std::string loadSceneFromJson(const nlohmann::json& scene, std::string name = "test",
                                  std::string file = "<memory>");

    // Runs one frame (steps 1 to 10).
    void runFrame();
    [[nodiscard]] bool quitRequested() const { return quitRequested_; }
    // Writes the preference store and ends every object (at exit).
    void shutdown();

    // --- world ---
    [[nodiscard]] Scene& activeScene() { return *active_; }
    [[nodiscard]] Scene& keptScene() { return *kept_; }
    [[nodiscard]] const std::vector<std::string>& buildList() const { return buildList_; }
    [[nodiscard]] const std::string& identifier() const { return identifier_; }
    [[nodiscard]] const EngineSettings& settings() const { return settings_; }
    [[nodiscard]] const std::filesystem::path& assetsDir() const { return settings_.assetsDir; }
    // Visits loaded objects: the kept ones, then the active scene's, in creation order.
    void forEachObject(const std::function<void(GameObject&)>& visit) const;

    // --- services ---
    [[nodiscard]] Trace& trace() { return trace_; }
    [[nodiscard]] PrefsStore& prefs() { return *prefs_; }
    [[nodiscard]] Random::Generator& random() { return random_; }
    [[nodiscard]] const WallClock& wallClock() const { return *wallClock_; }
    [[nodiscard]] Clock& clock() { return *clock_; }

    // --- subsystems ---
    void addSubsystem(std::unique_ptr<Subsystem> subsystem);
    template <class S> [[nodiscard]] S* subsystem() const {
        auto it = subsystemByType_.find(typeid(S));
        return it == subsystemByType_.end() ? nullptr : static_cast<S*>(it->second);
    }

    // --- time (read through Time) ---
    using TimeState = engine::TimeState;
    [[nodiscard]] TimeState& time() { return time_; }
    void setTimeScale(float scale);

    // --- scheduling (through Behaviour) ---
    void scheduleInvoke(Behaviour& owner, const OperationInfo& op, double delay, double rate,
                        bool repeating);
    void cancelInvokes(const Behaviour& owner, std::string_view name = {});
    [[nodiscard]] bool hasInvoke(const Behaviour& owner, std::string_view name = {}) const;
    CoroutineId addCoroutine(Behaviour& owner, Coroutine routine);
    void stopCoroutine(const Behaviour& owner, CoroutineId id);
    void stopCoroutines(const Component& owner);
    [[nodiscard]] bool coroutineRunning(CoroutineId id) const;
    void scheduleDestroy(Object& target, double delay);

    // --- scenes (through SceneManager) ---
    void requestScene(SceneRequest request);
    void keep(GameObject& object);
    [[nodiscard]] int buildIndexOf(std::string_view name) const;

    // --- objects (through GameObject and instantiate) ---
    // Creation step for a freshly built tree: awake/onEnable where active.
    void bringToLife(GameObject& root);
    void markDestroyed(GameObject& object);
    void markDestroyed(Component& component);
    void requestQuit() { quitRequested_ = true; }
    void componentAttached(Component& component);
    // Called by GameObject when components should learn of a change of active state.
    void activeChanged(GameObject& object, bool nowActive);
    void enabledChanged(Component& component, bool nowEnabled);

    // Runs `fn` as callback `callback` of `component`, logging anything it throws.
    template <class F> void guarded(Component& component, const char* callback, F&& fn) {
        try {
            fn();
        } catch (const std::exception& e) {
            reportThrow(component, callback, e.what());
        } catch (...) {
            reportThrow(component, callback, "unknown exception");
        }
    }
    // Physics reports to every enabled component of `object`.
    void sendCollision(GameObject& object, bool enter, const Collision& collision);
    enum class TriggerPhase { Enter, Stay, Exit };
    void sendTrigger(GameObject& object, TriggerPhase phase, Collider& other);

    // Prefab templates read so far, by file, with the error that made one unusable.
    struct PrefabEntry {
        std::shared_ptr<const PrefabAsset> asset;
        std::string error;
        bool checking = false; // being checked: a reference to it from inside is fine
    };
    [[nodiscard]] std::unordered_map<std::string, PrefabEntry>& prefabCache() {
        return prefabCache_;
    }
    // Puts a component built outside the world into the per-frame lists.
    void registerComponent(Component& component);

    // Called for harness resets and process-wide state.
    [[nodiscard]] std::uint64_t nextSequence() { return ++sequence_; }

private:
    struct Invoke;
    struct Routine;
    struct DelayedDestroy;

    void reportThrow(Component& component, const char* callback, const char* what);
    void reportRoutineError(Component& owner, std::exception_ptr error);
    // awake once, then onEnable when enabled and shown.
    void wake(Component& component);
    void stepStart();
    void stepFixed();
    void stepUpdate(unsigned hook);
    void stepInvokes();
    void stepCoroutines();
    void stepEndOfFrame();
    void runInvoke(Invoke& inv);
    bool waitOver(const Wait& w) const;
    void resumeRoutine(std::size_t index);
    void pushInvoke(std::unique_ptr<Invoke> inv);
    void destroyNow(GameObject& object, bool freeNow = true);
    void endRoutine(Routine& r);
    void destroyComponentNow(Component& component);
    std::string performSceneLoad(SceneRequest& request);
    std::string buildScene(const nlohmann::json& doc, const std::string& name, int index,
                           const std::string& file);
    void unloadActive();
    void compactLists();
    void advanceTime();

    EngineSettings settings_;
    std::unique_ptr<PrefsStore> prefs_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<ManualClock> manualClock_;
    std::shared_ptr<WallClock> wallClock_;
    double clockStart_ = 0;
    Trace trace_;
    Random::Generator random_;
    TimeState time_;

    std::unique_ptr<Scene> kept_;
    std::unique_ptr<Scene> active_;
    std::vector<std::string> buildList_;
    std::string identifier_ = "com.example.fusetag";

    // Components by hook, in creation order; nulls are compacted at the end of the frame.
    std::vector<Component*> startList_;
    std::vector<Component*> updateList_, fixedList_, lateList_;
    bool listsDirty_ = false;

    // Pending named operations as a min-heap on (due, sequence): a frame with nothing due
    // costs one comparison. Cancelled entries leave lazily.
    std::vector<std::unique_ptr<Invoke>> invokes_;
    std::vector<std::unique_ptr<Invoke>> dueNow_; // taken out of the heap, running this step
    std::size_t cancelledInHeap_ = 0;
    std::vector<Routine> routines_;
    CoroutineId nextRoutineId_ = 0;
    CoroutineId runningRoutine_ = 0;
    std::vector<DelayedDestroy> delayedDestroys_;
    // Handles, not pointers: destroying a parent frees children that may be queued too.
    std::vector<Handle> destroyQueue_;
    std::vector<Handle> componentDestroyQueue_;

    std::optional<SceneRequest> pendingScene_;
    std::vector<SceneRequest> asyncLoads_;

    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    std::unordered_map<std::type_index, Subsystem*> subsystemByType_;

    std::unordered_map<std::string, PrefabEntry> prefabCache_;
    std::uint64_t sequence_ = 0;
    bool quitRequested_ = false;
    bool quitTraced_ = false;
    bool unloading_ = false; // a whole scene goes: routines end in one pass
    bool prefsFailing_ = false;
    bool shutDown_ = false;
    Engine* previous_ = nullptr;
    TimeState* previousTime_ = nullptr;
};

} // namespace engine
