/*
 * Combines the joysticks and buttons found under the rig's object into one stick value and one run
 * flag. Both queries give nothing while the rig is hidden; otherwise they refresh the cached
 * control lists and then read each control's current state.
 */
#include "engine/kit/TouchControlsRig.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/kit/TouchButton.hpp"
#include "engine/kit/TouchJoystick.hpp"

namespace engine {

namespace {
// Depth first, hidden objects too: the controls' own flags say whether they count.
template <class F> void forSubtree(GameObject& o, F&& f) {
    f(o);
    for (Transform* child : o.transform().children())
        forSubtree(child->gameObject(), f);
}
} // namespace

void TouchControlsRig::refreshControls() const {
    const std::uint64_t structure = GameObject::structureVersion();
    // The tree is walked again only when the global structure version has moved, so queries in
    // between cost just a pass over the lists.
    if (structure == seenStructure_)
        return;
    seenStructure_ = structure;
    sticks_.clear();
    buttons_.clear();
    forSubtree(gameObject(), [this](GameObject& o) {
        for (const auto& c : o.components()) {
            if (c->isDestroyed())
                continue;
            if (auto* j = detail::componentAs<TouchJoystick>(c.get()))
                sticks_.emplace_back(j);
            else if (auto* b = detail::componentAs<TouchButton>(c.get()))
                buttons_.emplace_back(b);
        }
    });
}

bool TouchControlsRig::isShown() const {
    return isActiveAndEnabled();
}

glm::vec2 TouchControlsRig::stick() const {
    glm::vec2 best(0);
    if (!isShown())
        return best;
    // A tutorial may swap a demonstration stick for the real one: the shown ones count.
    refreshControls();
    // The longest push wins rather than a sum: lengths 0.3 and 0.8 give the second. On a tie the
    // stick found first stays.
    for (const Ref<TouchJoystick>& ref : sticks_)
        if (TouchJoystick* j = ref.get())
            if (j->isActiveAndEnabled() && glm::length(j->value()) > glm::length(best))
                best = j->value();
    return best;
}

bool TouchControlsRig::runHeld() const {
    if (!isShown())
        return false;
    refreshControls();
    for (const Ref<TouchButton>& ref : buttons_)
        if (TouchButton* b = ref.get())
            if (b->isActiveAndEnabled() && b->isHeld())
                return true;
    return false;
}

TouchControlsRig* TouchControlsRig::find() {
    Engine* e = Engine::tryCurrent();
    if (!e)
        return nullptr;
    TouchControlsRig* found = nullptr;
    // The walk visits every object regardless, so the check on found keeps the first rig met.
    // Whether it is shown is not tested here; callers ask isShown.
    e->forEachObject([&](GameObject& o) {
        if (!found && !o.isDestroyed())
            found = o.getComponent<TouchControlsRig>();
    });
    return found;
}

} // namespace engine
