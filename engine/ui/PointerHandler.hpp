// PointerHandler: what a component implements (beside Component) to receive presses,
// clicks and drags from the event system. A press goes to the first object, from the
// top-most hit element up through its parents, that has a handler for presses or
// clicks; a drag to the first that has a drag handler.
#pragma once

#include "engine/core/base/Ref.hpp"

#include <glm/glm.hpp>

namespace engine {

class GameObject;

struct PointerEvent {
    int pointerId = -1;          // -1 the mouse, 0.. a finger
    glm::vec2 position{0};       // pixels from the bottom-left, y up
    glm::vec2 delta{0};          // since the previous event of this pointer
    glm::vec2 pressPosition{0};  // where the press began
    Ref<GameObject> pressTarget; // the object that took the press
    bool dragging = false;
};

class PointerHandler {
public:
    enum Events : unsigned {
        Press = 1u << 0, // onPointerDown / onPointerUp
        Click = 1u << 1, // onPointerClick: released over the object it was pressed on
        Drag = 1u << 2,  // onBeginDrag / onDrag / onEndDrag, once the pointer has moved
                         // the event system's drag threshold
    };
    virtual ~PointerHandler() = default;
    // Which of the events this handler wants.
    [[nodiscard]] virtual unsigned pointerEvents() const = 0;

    virtual void onPointerDown(const PointerEvent&) {}
    virtual void onPointerUp(const PointerEvent&) {}
    virtual void onPointerClick(const PointerEvent&) {}
    virtual void onBeginDrag(const PointerEvent&) {}
    virtual void onDrag(const PointerEvent&) {}
    virtual void onEndDrag(const PointerEvent&) {}
};

} // namespace engine
