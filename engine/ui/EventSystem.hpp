// EventSystem: the scene object that lets pointer input reach the interface. While one
// is enabled, presses on every canvas (kept ones too) go to the top-most shown element
// under the pointer (see PointerHandler); without one the interface ignores pointers.
// The first enabled event system's settings apply.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

namespace engine {

class GameObject;

class UiSystem;

// Listed with the engine's UiSystem while enabled.
class EventSystem : public Listed<EventSystem, UiSystem> {
public:
    // Pixels a pressed pointer must move before it counts as a drag.
    int pixelDragThreshold = 10;

    // The running engine's first enabled event system on an active object (kept objects
    // first), or nullptr.
    [[nodiscard]] static EventSystem* current();
    // Whether the mouse (pointerId -1) or a finger is over an interface element that
    // catches presses.
    [[nodiscard]] bool isPointerOverGameObject(int pointerId = -1) const;

    ~EventSystem() override;
};

extern template class Listed<EventSystem, UiSystem>;

} // namespace engine
