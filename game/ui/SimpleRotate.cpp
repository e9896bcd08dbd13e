#include "game/ui/SimpleRotate.hpp"

#include "engine/tween/Tween.hpp"

namespace game::ui {

void SimpleRotate::onEnable() {
    Panel = &gameObject();
    // Spins add up on the object, so the one started by the last showing is stopped first.
    spin_.cancel();
    spin_ = engine::Tween::rotateAround(Panel->transform(), {0, 1, 0}, angle, time)
                .setEase(engine::Ease::Linear)
                .setLoop(engine::LoopMode::Restart);
}

} // namespace game::ui
