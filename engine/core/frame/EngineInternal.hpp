// The engine's internals, shared by the frame's own .cpp files only: the per-frame lists,
// the lifecycle entry points that objects and scene building call (through World and
// SceneWorld), the scheduler and the scene loader. Modules and game code use Engine.hpp
// and the component API instead.
#pragma once

#include "engine/core/base/Trace.hpp"
#include "engine/core/frame/Scheduler.hpp"
#include "engine/core/object/Component.hpp"
#include "engine/core/scene/SceneWorld.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Engine;
class SceneLoader;
class Subsystem;

// The runnable components that override one per-frame hook, in creation order, so a pass
// tests nothing per component. A pass visits what the list held as it began; a component
// that stops or starts being runnable during the pass keeps its place in the order.
class HookList {
public:
    void insert(Component& c);
    void remove(Component& c);
    // Visits every item; `sequenceNow` is the newest creation sequence as the pass begins.
    template <class F> void run(std::uint64_t sequenceNow, F&& visit) {
        passEnd_ = std::ptrdiff_t(items_.size());
        passSequence_ = sequenceNow;
        inPass_ = true;
        for (cursor_ = 0; cursor_ < passEnd_; ++cursor_) {
            visiting_ = items_[std::size_t(cursor_)];
            visit(*visiting_);
        }
        visiting_ = nullptr;
        inPass_ = false;
    }
    // The component being visited by the pass going on, or nullptr.
    [[nodiscard]] Component* visiting() const { return visiting_; }
    // Drops items in one sweep (never during a pass).
    template <class P> void eraseIf(P&& pred) { std::erase_if(items_, pred); }
    [[nodiscard]] std::size_t size() const { return items_.size(); }

private:
    std::vector<Component*> items_;
    Component* visiting_ = nullptr;
    bool inPass_ = false;
    std::ptrdiff_t cursor_ = 0; // item being visited
    std::ptrdiff_t passEnd_ = 0;
    std::uint64_t passSequence_ = 0;
};

// The world that objects and scene building see (World, SceneWorld) is this.
class EngineInternal final : public SceneWorld {
public:
    explicit EngineInternal(Engine& engine);
    ~EngineInternal();

    [[nodiscard]] static EngineInternal& of(Engine& engine);
    [[nodiscard]] static EngineInternal& current();
    [[nodiscard]] static EngineInternal* tryCurrent();

    Engine& engine;
    Scheduler scheduler;

private:
    // Held by pointer so that the loader, which uses these internals, stands above them.
    std::unique_ptr<SceneLoader> loader_;

public:
    SceneLoader& scenes;

    // The engine's trace, and its subsystems in the order they were added.
    [[nodiscard]] Trace& trace();
    void forEachSubsystem(const std::function<void(Subsystem&)>& visit);

    // Creation order of components, and tie order of named operations.
    [[nodiscard]] std::uint64_t nextSequence() { return ++sequence_; }

    // --- objects (through World: GameObject, Component and Behaviour) ---
    // Puts a component into the per-frame lists (its object is coming to life).
    void registerComponent(Component& component);
    void componentAttached(Component& component) override;
    void bringToLife(GameObject& root) override;
    void activeChanged(GameObject& object, bool nowActive) override;
    void enabledChanged(Component& component, bool nowEnabled) override;
    void runnableChanged(Component& component) override;
    // Something a waiting component's start depends on changed (its enabled flag, an
    // object's active state): the start list is looked through again.
    void startsMayChange() override { startsDue_ = true; }
    void forEachObject(const std::function<void(GameObject&)>& visit) const override;
    GameObject& createObject(std::string name) override;
    void markDestroyed(GameObject& object) override;
    void markDestroyed(Component& component) override;
    void scheduleDestroy(Object& target, double delay) override;
    // Ends a tree now (onDisable, onDestroy, routines); with `freeNow`, frees it too.
    void destroyNow(GameObject& root, bool freeNow = true);
    // Destroyed components leave the start list (and the hook lists after an unload).
    void forgetDestroyed();
    // At exit the objects go at once: what was queued for the end of the frame is dropped.
    void dropDestroyQueues() {
        destroyQueue_.clear();
        componentDestroyQueue_.clear();
    }

    // --- invokes and routines (through World) ---
    void scheduleInvoke(Behaviour& owner, const OperationInfo& op, double delay, double rate,
                        bool repeating) override {
        scheduler.scheduleInvoke(owner, op, delay, rate, repeating, nextSequence());
    }
    void cancelInvokes(const Behaviour& owner, std::string_view name) override {
        scheduler.cancelInvokes(owner, name);
    }
    [[nodiscard]] bool hasInvoke(const Behaviour& owner, std::string_view name) const override {
        return scheduler.hasInvoke(owner, name);
    }
    CoroutineId addCoroutine(Behaviour& owner, Coroutine routine) override {
        return scheduler.addCoroutine(owner, std::move(routine));
    }
    void stopCoroutine(const Component& owner, CoroutineId id) override {
        scheduler.stopCoroutine(owner, id);
    }
    void stopCoroutines(const Component& owner) override { scheduler.stopCoroutines(owner); }

    // --- scene building (through SceneWorld) ---
    [[nodiscard]] const std::filesystem::path& assetsDir() const override;
    [[nodiscard]] Scene& activeScene() override;
    [[nodiscard]] std::unordered_map<std::string, PrefabEntry>& prefabs() override;

    // --- the object limit (settings().maxObjects) ---
    [[nodiscard]] std::size_t maxObjects() const override;
    // Whether `count` more objects fit beside the live ones when made in `target`: the
    // kept and active scenes' objects count, or for a scene being built (which replaces
    // the active one) the kept ones and its own.
    [[nodiscard]] bool roomForObjects(const Scene& target, std::size_t count) const override;
    // Logs that the current caller could not create `what` called `name` ("an instance of
    // prefab", "spawner"): once per caller (component type and callback), however often it
    // tries, so the log stays readable.
    void reportObjectLimit(std::string_view what, std::string_view name) override;

    // --- the frame, in Engine.cpp ---
    void stepStart();
    void stepFixed();
    void stepUpdate();
    void stepLateUpdate();
    void stepEndOfFrame();

    bool unloading = false; // a whole scene goes: routines end in one pass

private:
    struct DelayedDestroy {
        Handle target;
        double due = 0;
    };

    void wake(Component& component);
    void destroyComponentNow(Component& component);
    void setRunnable(Component& component, bool runnable);

    std::vector<Component*> startList_;
    // Whether a start may be due: components in hidden panels wait in the list for a long
    // time, and going through them every frame showed in the profile.
    bool startsDue_ = true;
    HookList updateList_, fixedList_, lateList_;
    std::vector<DelayedDestroy> delayedDestroys_;
    // Handles, not pointers: destroying a parent frees children that may be queued too.
    std::vector<Handle> destroyQueue_;
    std::vector<Handle> componentDestroyQueue_;
    std::uint64_t sequence_ = 0;
    std::set<std::string, std::less<>> limitReported_; // callers told of the object limit
    // The per-frame pass going on (its callbacks are not marked as callers), and its hook.
    const HookList* pass_ = nullptr;
    const char* passHook_ = nullptr;
    bool staleInLists_ = false; // destroyed components left in the hook lists while unloading
};

} // namespace engine
