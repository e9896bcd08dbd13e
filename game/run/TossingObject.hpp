// TossingObject: a hazard that throws back any runner that hits it.
#pragma once

#include "engine/core/object/Behaviour.hpp"

namespace game::run {

class TossingObject final : public engine::Behaviour {
public:
    void onCollisionEnter(const engine::Collision& collision) override;
};

} // namespace game::run
