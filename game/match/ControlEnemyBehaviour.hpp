// ControlEnemyBehaviour: a trigger volume tied to one chaser that makes it jump at jump
// markers and turn while it brushes an obstacle.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace game::match {

class EnemyController;

class ControlEnemyBehaviour final : public engine::Behaviour {
public:
    engine::Ref<EnemyController> enemy; // the chaser it acts on

    void onTriggerEnter(engine::Collider& other) override;
    void onTriggerStay(engine::Collider& other) override;
};

} // namespace game::match
