/*
 * Flattens the object and then tweens its scale to finalSize. Flattening comes before the tween is
 * created, so the unfolding starts from no height even if the last one was cut short.
 */
#include "game/ui/SimpleScale.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/tween/Tween.hpp"

namespace game::ui {

void SimpleScale::onEnable() {
    Panel = getComponent<engine::RectTransform>();
    transform().setLocalScale(flat);
    engine::Tween::scale(transform(), finalSize, time)
        .setEase(easeType)
        .setLoop(isLoop ? engine::LoopMode::PingPong : engine::LoopMode::Once);
}

void SimpleScale::onDisable() {
    Panel = getComponent<engine::RectTransform>();
    transform().setLocalScale(flat);
}

} // namespace game::ui
