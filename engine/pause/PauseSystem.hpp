// PauseSystem: the pause module's state. It holds the engine's pause factor at 0 while
// paused, pauses the audio system with it, and traces every change as "pause". A scene
// that replaces the paused one starts unpaused.
#pragma once

#include "engine/core/frame/Subsystem.hpp"

#include <string_view>

namespace engine {

class Engine;

class PauseSystem final : public Subsystem {
public:
    explicit PauseSystem(Engine& engine) : engine_(engine) {}

    // See Pause::pause and Pause::resume.
    bool pause(std::string_view why);
    bool resume(std::string_view why);
    [[nodiscard]] bool paused() const { return paused_; }

    void sceneLoaded(Scene& scene) override;

private:
    void apply(bool paused, std::string_view why);

    Engine& engine_;
    bool paused_ = false;
};

// Adds the pause system (once).
void installPauseModule(Engine& engine);

} // namespace engine
