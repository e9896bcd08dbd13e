// Subsystem: an engine module (physics, navigation, audio, drawing, ...) hooked into the
// frame at fixed points. Modules register with Engine::addSubsystem.
#pragma once

namespace engine {

class Scene;

class Subsystem {
public:
    virtual ~Subsystem() = default;
    // Within a step, subsystems run by ascending order (navigation 10, animators 20,
    // tweens 30, audio 40).
    [[nodiscard]] virtual int order() const { return 0; }

    // Step 1: platform events become this frame's input; ad-service events arrive.
    virtual void beginFrame() {}
    // Start of step 5, before update: interface events (buttons, toggles) are dispatched.
    virtual void beforeUpdate() {}
    // Step 4, once per fixed step after the fixedUpdate calls: simulate `dt` seconds,
    // then report contacts and triggers.
    virtual void fixedStep(float dt) {}
    // Step 7: `dt` scaled and `unscaledDt` real seconds.
    virtual void advance(float dt, float unscaledDt) {}
    // Step 10: drawing (window only).
    virtual void draw() {}
    // A scene's objects exist, before any of them wakes (awake/onEnable).
    virtual void sceneBuilt(Scene& scene) {}
    // A scene has been built and awoken (step 9 of the frame that loaded it).
    virtual void sceneLoaded(Scene& scene) {}
    // Before the objects of a scene are destroyed.
    virtual void sceneUnloading(Scene& scene) {}
};

} // namespace engine
