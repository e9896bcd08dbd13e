// TouchJoystick: an on-screen stick. A press on it grabs the knob, which follows the
// pointer within `radius` until released; the value is the knob's offset as a share of
// the radius (x right, y up, length at most 1). Hidden, it lets go.
#pragma once

#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/PointerHandler.hpp"

#include <glm/glm.hpp>

namespace engine {

class RectTransform;

class TouchJoystick final : public Behaviour, public PointerHandler {
public:
    Ref<RectTransform> knob; // the part that moves; empty: no knob is drawn moving
    float radius = 0;        // canvas units the knob travels; 0: half the stick's size
    float deadZone = 0.1f;   // values shorter than this count as 0

    // -1..1 on each axis, length at most 1; 0 while not held.
    [[nodiscard]] glm::vec2 value() const { return value_; }
    [[nodiscard]] bool isHeld() const { return pointer_ != noPointer; }

    [[nodiscard]] unsigned pointerEvents() const override { return Press | Drag; }
    void onPointerDown(const PointerEvent& e) override;
    void onPointerUp(const PointerEvent& e) override;
    void onDrag(const PointerEvent& e) override;

    void awake() override;
    void update() override;
    void onDisable() override;

private:
    static constexpr int noPointer = -1000;
    void follow(glm::vec2 screen);
    void release();
    [[nodiscard]] float travel() const;

    int pointer_ = noPointer;
    glm::vec2 value_{0};
    glm::vec2 knobRest_{0};
    bool knobRestTaken_ = false;
};

} // namespace engine
