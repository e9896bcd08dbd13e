// Selectable: the base of interface controls (Button, Toggle): whether it responds
// (interactable) and its look in each state, a tint on its target graphic (by default
// the Graphic on its own object): normal, highlighted (the mouse is over it), pressed
// (held down on it) and disabled.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"
#include "engine/ui/PointerHandler.hpp"

#include <glm/glm.hpp>

namespace engine {

class Graphic;
class UiSystem;

// Listed with the engine's UiSystem while enabled.
class Selectable : public Listed<Selectable, UiSystem>, public PointerHandler {
public:
    bool interactable = true;
    Ref<Graphic> targetGraphic; // empty: the Graphic on this object
    glm::vec4 normalColor{1, 1, 1, 1};
    glm::vec4 highlightedColor{0.96f, 0.96f, 0.96f, 1};
    glm::vec4 pressedColor{0.78f, 0.78f, 0.78f, 1};
    glm::vec4 disabledColor{0.78f, 0.78f, 0.78f, 0.5f};

    enum class State { Normal, Highlighted, Pressed, Disabled };
    [[nodiscard]] State state() const { return state_; }
    // Set by the event system each frame; applies the tint.
    void setVisualState(bool hovered, bool pressed);

    [[nodiscard]] unsigned pointerEvents() const override { return Press | Click; }
    // The operation scene wiring can reach.
    void setInteractable(bool on) { interactable = on; }

    void awake() override;
    void onEnable() override;
    void onDisable() override;
    ~Selectable() override;

protected:
    [[nodiscard]] Graphic* tintedGraphic() const;

private:
    State state_ = State::Normal;
};

extern template class Listed<Selectable, UiSystem>;

} // namespace engine
