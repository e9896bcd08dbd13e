// FollowParallax: moves its layers by the movement of a target object.
#pragma once

#include "game/ui/UIParallax.hpp"

#include "engine/core/object/GameObject.hpp"

namespace game::ui {

class FollowParallax : public UIParallax {
public:
    // The object whose world movement drives the layers; none: they stay still.
    engine::Ref<engine::GameObject> Target;
    // The target's world position at the last shift; the first shift takes the whole
    // position from the origin.
    glm::vec3 _targetOldPosition{0};

    // Warns about a missing target and checks the layer list.
    void start() override;
    // Shifts the layers by the target's movement since the last shift, when it moved.
    void update() override;
};

} // namespace game::ui
