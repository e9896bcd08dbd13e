// SimpleRotate: spins its object about the world's up axis each time it is shown, one turn
// of `angle` degrees every `time` seconds, endlessly and evenly. A new showing replaces the
// spin of the one before.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/tween/Easing.hpp"
#include "engine/tween/Tween.hpp"

namespace game::ui {

class SimpleRotate : public engine::Behaviour {
public:
    // The object that spins: this component's own, set when shown.
    engine::Ref<engine::GameObject> Panel;
    // Seconds of one turn.
    float time = 2;
    // Degrees of one turn.
    float angle = 360;
    // Kept for the scene; the spin always eases linearly.
    engine::Ease easeType = engine::Ease::OutElastic;

    void onEnable() override;

private:
    engine::TweenHandle spin_; // the running spin, which goes on while the object is hidden
};

} // namespace game::ui
