/*
 * Records the object's local position at creation, tweens its anchored position at each enabling
 * and restores the local position at disabling. awake has to come first, because the other two
 * rely on what it stored.
 */
#include "game/ui/SimpleMove.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/tween/Tween.hpp"

namespace game::ui {

void SimpleMove::awake() {
    Panel = getComponent<engine::RectTransform>();
    startPosition = transform().localPosition();
    if (!Panel)
        engine::Log::error("SimpleMove's object has no rectangle to slide.", this);
}

void SimpleMove::onEnable() {
    if (!Panel)
        return;
    engine::Tween::moveAnchored(*Panel, finalPosition, time)
        .setEase(easeType)
        .setLoop(loopType)
        .setDelay(0);
}

void SimpleMove::onDisable() {
    transform().setLocalPosition(startPosition);
}

} // namespace game::ui
