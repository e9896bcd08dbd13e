#include "engine/ui/Selectable.hpp"

#include "engine/core/GameObject.hpp"
#include "engine/ui/Graphic.hpp"

#include <algorithm>

namespace engine {

namespace {
std::vector<Selectable*>& registry() {
    static std::vector<Selectable*> r;
    return r;
}
void forget(Selectable* s) {
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), s), r.end());
}
} // namespace

Graphic* Selectable::tintedGraphic() const {
    if (Graphic* g = targetGraphic.get())
        return g;
    return gameObject().getComponent<Graphic>();
}

void Selectable::awake() {
    if (!targetGraphic)
        targetGraphic = gameObject().getComponent<Graphic>();
}

void Selectable::setVisualState(bool hovered, bool pressed) {
    state_ = !interactable ? State::Disabled
             : pressed     ? State::Pressed
             : hovered     ? State::Highlighted
                           : State::Normal;
    if (Graphic* g = tintedGraphic()) {
        switch (state_) {
        case State::Normal:
            g->setStateTint(normalColor);
            break;
        case State::Highlighted:
            g->setStateTint(highlightedColor);
            break;
        case State::Pressed:
            g->setStateTint(pressedColor);
            break;
        case State::Disabled:
            g->setStateTint(disabledColor);
            break;
        }
    }
}

void Selectable::onEnable() {
    forget(this);
    registry().push_back(this);
    setVisualState(false, false);
}

void Selectable::onDisable() {
    forget(this);
    state_ = State::Normal;
    if (Graphic* g = tintedGraphic())
        g->setStateTint(glm::vec4(1));
}

Selectable::~Selectable() {
    forget(this);
}

const std::vector<Selectable*>& Selectable::enabledSelectables() {
    return registry();
}

} // namespace engine
