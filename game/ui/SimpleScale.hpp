// SimpleScale: unfolds its panel vertically from flat to a target scale each time it is
// shown, and folds it flat again when it is hidden.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/tween/Easing.hpp"
#include "engine/ui/RectTransform.hpp"

#include <glm/glm.hpp>

namespace game::ui {

class SimpleScale : public engine::Behaviour {
public:
    // The scale every showing and hiding starts from: full width, no height.
    static constexpr glm::vec3 flat{1, 0, 1};

    // The object's rectangle, found when shown or hidden.
    engine::Ref<engine::RectTransform> Panel;
    // The scale the unfolding ends at.
    glm::vec3 finalSize{0};
    // Seconds of one unfolding.
    float time = 0;
    engine::Ease easeType = engine::Ease::Unset;
    // Unfold and fold endlessly instead of once.
    bool isLoop = false;

    // Flat, then an unfolding to finalSize.
    void onEnable() override;
    // Flat.
    void onDisable() override;
};

} // namespace game::ui
