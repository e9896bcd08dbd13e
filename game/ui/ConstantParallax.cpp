/*
 * Hands the inherited Parallaxing the same scaled direction on every update.
 */
#include "game/ui/ConstantParallax.hpp"

namespace game::ui {

void ConstantParallax::start() {
    checkLayers();
}

void ConstantParallax::update() {
    Parallaxing(glm::vec3(Direction2D * TotalIntensity / 100.0f, 0));
}

} // namespace game::ui
