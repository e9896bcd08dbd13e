// GateRotation: a revolving gate that turns while runners push through it, 30 degrees a
// second in the negative sense for each runner inside.
#pragma once

#include "engine/core/object/Behaviour.hpp"

namespace game::run {

class GateRotation final : public engine::Behaviour {
public:
    void onTriggerStay(engine::Collider& other) override;
};

} // namespace game::run
