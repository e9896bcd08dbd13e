// Component: the base of everything attached to a game object, with the lifecycle hooks
// the engine calls. The order of those calls is set out in Engine.cpp.
#pragma once

#include "engine/core/base/Object.hpp"
#include "engine/core/base/Pool.hpp"
#include "engine/core/base/Ref.hpp"

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

class GameObject;
class Transform;
class Collider;
struct Collision;
struct TypeInfo;
class Engine;

// Which per-frame hooks a type overrides: the engine visits only those.
enum Hook : unsigned {
    HookUpdate = 1u << 0,
    HookFixedUpdate = 1u << 1,
    HookLateUpdate = 1u << 2,
    // Told of every physics step a trigger pair stays touching; without it the physics
    // skips those reports.
    HookTriggerStay = 1u << 3,
};

class Component : public Object {
public:
    Component() = default;
    ~Component() override;

    // Components of one size are allocated side by side (see Pool.hpp).
    static void* operator new(std::size_t bytes) { return pool::allocate(bytes); }
    static void operator delete(void* p, std::size_t bytes) noexcept { pool::release(p, bytes); }

    [[nodiscard]] GameObject& gameObject() const { return *owner_; }
    [[nodiscard]] Transform& transform() const;
    // The owning object's name.
    [[nodiscard]] const std::string& name() const;

    // A disabled component gets no callbacks and no physics reports.
    [[nodiscard]] bool enabled() const { return enabled_; }
    void setEnabled(bool on);
    // Enabled, on an object that is active in the hierarchy, and not being destroyed.
    [[nodiscard]] bool isActiveAndEnabled() const;
    // Marked by destroy(); removed from its object at the end of the frame.
    [[nodiscard]] bool isDestroyed() const { return destroyed_; }

    // Whether the type overrides the hook (a Hook bit).
    [[nodiscard]] bool hasHook(Hook hook) const { return (hooks_ & hook) != 0; }
    // The registered type ("match.Manager"), or nullptr for an unregistered one.
    [[nodiscard]] const TypeInfo* typeInfo() const { return type_; }
    // Creation order among live components (0 before the object comes to life).
    [[nodiscard]] std::uint64_t sequence() const { return sequence_; }
    // "Type on 'path/to/object'", for log lines.
    [[nodiscard]] std::string describe() const;
    [[nodiscard]] std::string logName() const override { return describe(); }

    // Component lookup on the owning object (see GameObject).
    template <class T> [[nodiscard]] T* getComponent() const;

    // Lifecycle hooks, all optional.
    virtual void awake() {}
    virtual void onEnable() {}
    virtual void start() {}
    virtual void update() {}
    virtual void fixedUpdate() {}
    virtual void lateUpdate() {}
    virtual void onDisable() {}
    virtual void onDestroy() {}
    virtual void onCollisionEnter(const Collision&) {}
    virtual void onCollisionExit(const Collision&) {}
    virtual void onTriggerEnter(Collider&) {}
    virtual void onTriggerStay(Collider&) {}
    virtual void onTriggerExit(Collider&) {}

private:
    friend class GameObject;
    friend class EngineInternal;
    friend class SceneLoader;
    friend class Scheduler;
    friend class SceneBuilder;

    // 40 bytes with the Object header, so a component with a few fields of its own sits in
    // one cache line. Nothing here is read per frame: the engine's lists hold only
    // runnable components.
    GameObject* owner_ = nullptr;
    const TypeInfo* type_ = nullptr;
    std::uint64_t sequence_ : 40 = 0; // creation order, for the fixed callback order
    std::uint64_t hooks_ : 4 = 0;     // Hook bits
    std::uint64_t enabled_ : 1 = true;
    std::uint64_t awoken_ : 1 = false;
    std::uint64_t started_ : 1 = false;
    std::uint64_t destroyed_ : 1 = false;   // marked; removed at the end of the frame
    std::uint64_t wasEnabled_ : 1 = false;  // onEnable has run without a matching onDisable
    std::uint64_t startQueued_ : 1 = false; // waiting in the engine's start list
    std::uint64_t runnable_ : 1 = false;    // started, enabled, active and alive
    // Live coroutines owned, so most stops need no search; once it saturates, every stop
    // searches.
    std::uint64_t routineCount_ : 13 = 0;
    static constexpr std::uint64_t routineCountSaturated = (1u << 13) - 1;
    void routineStarted() {
        if (routineCount_ != routineCountSaturated)
            routineCount_ = routineCount_ + 1;
    }
    void routineEnded() {
        if (routineCount_ != routineCountSaturated && routineCount_ > 0)
            routineCount_ = routineCount_ - 1;
    }

    void refreshRunnable();
};

} // namespace engine
