// Paints an ad service's overlay shapes with the engine's painter (the window's one
// drawing path for everything over the 3D picture).
#pragma once

#include "engine/adservice/AdOverlayLayout.hpp"

#include <vector>

namespace engine {

class Painter;

void paintAdOverlay(Painter& painter, const std::vector<OverlayShape>& shapes);

} // namespace engine
