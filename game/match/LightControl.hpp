// LightControl: a flickering light; every frame the light on its object gets a new
// intensity drawn between 4 and 5.
#pragma once

#include "engine/core/object/Behaviour.hpp"

namespace game::match {

class LightControl final : public engine::Behaviour {
public:
    float nRand = 0; // the last drawn intensity

    void update() override;

private:
    bool reportedNoLight_ = false;
};

} // namespace game::match
