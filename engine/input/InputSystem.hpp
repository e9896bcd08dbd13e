// InputSystem: the input module's subsystem. Owns the frame's InputState and the queue
// of raw events that the platform's event source, an input script and the simulate calls
// fill, and turns that queue into the frame's state in step 1.
#pragma once

#include "engine/core/frame/Subsystem.hpp"
#include "engine/input/InputScript.hpp"
#include "engine/input/InputState.hpp"
#include "engine/platform/InputEvent.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

namespace engine {

class Engine;
class GameObject;

class InputSystem final : public Subsystem {
public:
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;

    // Step 1: reads the event source first, then the script, then builds the state.
    [[nodiscard]] int order() const override { return -10; }
    void beginFrame() override;

    // The running engine's input system, or nullptr.
    [[nodiscard]] static InputSystem* current();

    // Queues a raw event for the next step 1.
    void push(const InputEvent& event) { queue_.push_back(event); }
    // Where the device events come from (the window's event pump); it appends the events
    // that arrived since its last call. None in headless runs and tests.
    using EventSource = std::function<void(std::vector<InputEvent>& out)>;
    void setEventSource(EventSource source) { source_ = std::move(source); }
    // What a recording keeps: each step 1, `begins` runs just before the input from
    // outside the game is read (the event source, then the script), and `read` right after
    // with those events, in order, before they take effect. Events queued by code (push,
    // the simulate calls) are the game's own.
    struct Tap {
        std::function<void()> begins;
        std::function<void(std::span<const InputEvent> events)> read;
    };
    void setTap(Tap tap) { tap_ = std::move(tap); }
    [[nodiscard]] const InputState& state() const { return state_; }
    [[nodiscard]] InputState& state() { return state_; }

    // Plays timed actions; times count unscaled seconds from the next frame on.
    void playScript(InputScript script);
    [[nodiscard]] const InputScript* script() const { return script_.get(); }

    // A locator turns an object into the screen point a press on it should hit (the
    // centre of an interface element, the projection of a 3D object), or nothing when it
    // cannot. Locators are asked in the order added; the first answer wins.
    using Locator = std::function<std::optional<glm::vec2>(GameObject&)>;
    void addLocator(Locator locator) { locators_.push_back(std::move(locator)); }
    [[nodiscard]] std::optional<glm::vec2> locate(GameObject& object) const;

    // Unscaled seconds of the frame that is beginning (fixed steps in headless runs).
    [[nodiscard]] double frameTime() const { return frameTime_; }

    bool blocked = false;

    // Logs "unknown axis" once per name.
    void reportUnknown(std::string_view kind, std::string_view name);

private:
    Engine& engine_;
    InputState state_;
    std::vector<InputEvent> queue_;
    EventSource source_;
    Tap tap_;
    std::unique_ptr<InputScript> script_;
    std::vector<Locator> locators_;
    std::set<std::string, std::less<>> reported_;
    std::uint64_t framesBegun_ = 0;
    double frameTime_ = 0;
    double realStart_ = -1;
    double scriptStart_ = 0;
};

} // namespace engine
