// Helpers for the interface tests: a receiver component for wired calls, scene text
// builders and pointer gestures.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/PointerHandler.hpp"

#include <glm/glm.hpp>

#include <string>
#include <vector>

namespace uitest {

// Records the wired calls it receives and what its update saw.
class Receiver : public engine::Behaviour {
public:
    std::vector<std::string> calls;
    std::uint64_t clickFrame = 0;          // frame of the last call
    std::uint64_t updateSawClickFrame = 0; // frame in which update saw a new call
    void hit();
    void hitWith(int n);
    void setFlag(bool on);
    void say(std::string text);
    void update() override;

private:
    std::size_t seen_ = 0;
};

// A panel that takes drags (a scroll view, a joystick), recording them.
class DragPanel : public engine::Component, public engine::PointerHandler {
public:
    std::vector<std::string> events;
    [[nodiscard]] unsigned pointerEvents() const override { return Drag; }
    void onBeginDrag(const engine::PointerEvent&) override { events.push_back("begin"); }
    void onDrag(const engine::PointerEvent&) override { events.push_back("drag"); }
    void onEndDrag(const engine::PointerEvent&) override { events.push_back("end"); }
};

void registerTypes();

// Taps with the mouse: pressed on one frame, released on the next.
void click(engine::testing::Harness& h, glm::vec2 at);
// Presses at `from`, moves to `to` over a few frames and releases there.
void dragMouse(engine::testing::Harness& h, glm::vec2 from, glm::vec2 to, int steps = 4);

} // namespace uitest
