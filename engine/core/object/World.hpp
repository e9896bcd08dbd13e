// World: what objects, components and behaviours ask of the running engine (joining and
// leaving its per-frame lists, destruction, invokes and routines). Declared here so the
// object code stands below the frame, which implements it.
#pragma once

#include "engine/core/object/Coroutine.hpp"

#include <cassert>
#include <functional>
#include <string>
#include <string_view>

namespace engine {

class Behaviour;
class Component;
class GameObject;
class Object;
struct OperationInfo;

class World {
public:
    // The running engine's world, or nullptr (no engine, or one still being made).
    [[nodiscard]] static World* current() { return current_; }
    // The same where an engine must be running.
    [[nodiscard]] static World& running() {
        assert(current_ && "no engine is running: create an Engine (or a testing::Harness)");
        return *current_;
    }
    // Installs `world` as the current one; returns the one it replaces.
    static World* setCurrent(World* world) {
        World* before = current_;
        current_ = world;
        return before;
    }

    // --- the per-frame lists ---
    // A component added to a live object: registered, and awoken if the object is active.
    virtual void componentAttached(Component& component) = 0;
    // Components learn of a change of their object's active state.
    virtual void activeChanged(GameObject& object, bool nowActive) = 0;
    virtual void enabledChanged(Component& component, bool nowEnabled) = 0;
    // A component's runnable flag changed: it joins or leaves the hook lists.
    virtual void runnableChanged(Component& component) = 0;
    // Something a waiting component's start depends on changed.
    virtual void startsMayChange() = 0;

    // --- objects ---
    // Visits loaded objects: the kept ones, then the active scene's, in creation order.
    virtual void forEachObject(const std::function<void(GameObject&)>& visit) const = 0;
    // A new live object in the active scene; throws ObjectLimitReached past the limit.
    virtual GameObject& createObject(std::string name) = 0;
    virtual void markDestroyed(GameObject& object) = 0;
    virtual void markDestroyed(Component& component) = 0;
    virtual void scheduleDestroy(Object& target, double delay) = 0;

    // --- invokes and routines of a behaviour ---
    virtual void scheduleInvoke(Behaviour& owner, const OperationInfo& op, double delay,
                                double rate, bool repeating) = 0;
    virtual void cancelInvokes(const Behaviour& owner, std::string_view name = {}) = 0;
    [[nodiscard]] virtual bool hasInvoke(const Behaviour& owner,
                                         std::string_view name = {}) const = 0;
    virtual CoroutineId addCoroutine(Behaviour& owner, Coroutine routine) = 0;
    virtual void stopCoroutine(const Component& owner, CoroutineId id) = 0;
    virtual void stopCoroutines(const Component& owner) = 0;

protected:
    World() = default;
    ~World() = default;
    World(const World&) = delete;
    World& operator=(const World&) = delete;

private:
    static inline World* current_ = nullptr;
};

} // namespace engine
