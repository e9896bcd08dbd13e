// ConstantParallax: drifts its layers steadily in one direction.
#pragma once

#include "game/ui/UIParallax.hpp"

namespace game::ui {

class ConstantParallax : public UIParallax {
public:
    // Overall speed; a layer of intensity I moves Direction2D x TotalIntensity x I / 100
    // texture widths a second.
    float TotalIntensity = 1;
    glm::vec2 Direction2D{1, 1};

    // Checks the layer list.
    void start() override;
    // Shifts the layers by this frame's share of the drift.
    void update() override;
};

} // namespace game::ui
