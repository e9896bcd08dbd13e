// Inside the physics module (and its tests): reading a scene's settings.physics.
#pragma once

#include "engine/physics/CollisionLayers.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

// Reads {"layers": [names], "ignore": [[a, b], ...]} from `j` into `layers`, which starts
// from the default (one layer, meeting itself). Returns "" or what was wrong; what is
// good is taken either way.
[[nodiscard]] std::string readCollisionLayers(CollisionLayers& layers, const nlohmann::json& j);

} // namespace engine
