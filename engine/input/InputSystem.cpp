/*
 * Times each frame and gathers its input into one queue before InputState consumes it. Events
 * pushed by code are already queued when beginFrame runs; the event source appends next, then the
 * script. The tap is shown just what those two added. Object lookup for presses goes through the
 * registered locators.
 */
#include "engine/input/InputSystem.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"

namespace engine {

InputSystem::InputSystem(Engine& engine) : engine_(engine) {}
InputSystem::~InputSystem() = default;

InputSystem* InputSystem::current() {
    Engine* e = Engine::tryCurrent();
    return e ? e->subsystem<InputSystem>() : nullptr;
}

void InputSystem::beginFrame() {
    // The unscaled time this frame will have: whole frames of the fixed frame time in
    // headless and test runs, the clock in the window.
    const EngineSettings& s = engine_.settings();
    if (s.fixedFrameTime) {
        frameTime_ = double(framesBegun_) * s.frameTime;
    } else {
        double now = engine_.clock().now();
        if (realStart_ < 0)
            realStart_ = now;
        frameTime_ = now - realStart_;
    }
    ++framesBegun_;
    // Everything before this index was pushed by code, so the tap's span starts here. With 2
    // pushed and 3 device events, it sees elements 2 to 4.
    const std::size_t outside = queue_.size();
    if (tap_.begins)
        tap_.begins();
    if (source_)
        source_(queue_);
    if (script_)
        script_->advance(frameTime_ - scriptStart_, *this);
    if (tap_.read)
        tap_.read(std::span<const InputEvent>(queue_).subspan(outside));
    state_.beginFrame(queue_);
}

void InputSystem::playScript(InputScript script) {
    script_ = std::make_unique<InputScript>(std::move(script));
    // Times count from the next frame.
    const EngineSettings& s = engine_.settings();
    // framesBegun_ already counts the current frame, so this product is the next frame's time, and
    // the script's clock starts at 0 there.
    scriptStart_ = s.fixedFrameTime ? double(framesBegun_) * s.frameTime
                                    : (realStart_ < 0 ? 0 : engine_.clock().now() - realStart_);
}

std::optional<glm::vec2> InputSystem::locate(GameObject& object) const {
    for (const auto& l : locators_)
        if (auto p = l(object))
            return p;
    return std::nullopt;
}

void InputSystem::reportUnknown(std::string_view kind, std::string_view name) {
    std::string key = std::string(kind) + ":" + std::string(name);
    if (reported_.insert(key).second)
        Log::error("Input " + std::string(kind) + " \"" + std::string(name) + "\" is not set up");
}

} // namespace engine
