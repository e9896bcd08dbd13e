// SimpleMove: slides its panel to a target anchored position each time it is shown, and
// puts it back where it was created when it is hidden.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/tween/Easing.hpp"
#include "engine/tween/LoopMode.hpp"
#include "engine/ui/RectTransform.hpp"

#include <glm/glm.hpp>

namespace game::ui {

class SimpleMove : public engine::Behaviour {
public:
    // The object's rectangle, found at creation.
    engine::Ref<engine::RectTransform> Panel;
    // The anchored position the slide ends at (canvas units).
    glm::vec3 finalPosition{0};
    // Seconds of one slide.
    float time = 0;
    engine::Ease easeType = engine::Ease::Unset;
    engine::LoopMode loopType = engine::LoopMode::Unset;
    // The object's local position at creation.
    glm::vec3 startPosition{0};

    void awake() override;
    // Starts one slide to finalPosition, without delay.
    void onEnable() override;
    // Back to startPosition; a running slide is not stopped.
    void onDisable() override;
};

} // namespace game::ui
