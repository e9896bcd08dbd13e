#include "engine/kit/TouchControlsRig.hpp"

#include "engine/core/Engine.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/kit/TouchButton.hpp"
#include "engine/kit/TouchJoystick.hpp"

namespace engine {

bool TouchControlsRig::isShown() const {
    return isActiveAndEnabled();
}

glm::vec2 TouchControlsRig::stick() const {
    glm::vec2 best(0);
    if (!isShown())
        return best;
    // A tutorial may swap a demonstration stick for the real one: the shown ones count.
    for (TouchJoystick* j : gameObject().getComponentsInChildren<TouchJoystick>())
        if (j->isActiveAndEnabled() && glm::length(j->value()) > glm::length(best))
            best = j->value();
    return best;
}

bool TouchControlsRig::runHeld() const {
    if (!isShown())
        return false;
    for (TouchButton* b : gameObject().getComponentsInChildren<TouchButton>())
        if (b->isActiveAndEnabled() && b->isHeld())
            return true;
    return false;
}

TouchControlsRig* TouchControlsRig::find() {
    Engine* e = Engine::tryCurrent();
    if (!e)
        return nullptr;
    TouchControlsRig* found = nullptr;
    e->forEachObject([&](GameObject& o) {
        if (!found && !o.isDestroyed())
            found = o.getComponent<TouchControlsRig>();
    });
    return found;
}

} // namespace engine
