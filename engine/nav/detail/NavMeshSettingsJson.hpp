// Inside the navigation module (and its tests): reading a scene's settings.navigation.
#pragma once

#include "engine/nav/NavMeshSettings.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

// Reads the keys of NavMeshSettings from `j` into `settings`. Returns "" or what was wrong
// (unknown keys, non-numbers, values out of range); good keys are taken either way.
[[nodiscard]] std::string readNavMeshSettings(NavMeshSettings& settings, const nlohmann::json& j);

} // namespace engine
