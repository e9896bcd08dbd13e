// FinishLine: counts runners into the finish volume; the player wins among the first
// three entries and loses as the fourth or later.
#pragma once

#include "engine/core/object/Behaviour.hpp"

namespace game::run {

class FinishLine final : public engine::Behaviour {
public:
    int playerNumber = 0; // runner entries into the finish volume so far

    void start() override;
    void onTriggerEnter(engine::Collider& other) override;
};

} // namespace game::run
