// Inside the animation module (and its tests): reading animation descriptions from parsed
// JSON into AnimationDescription.
#pragma once

#include "engine/anim/AnimationDescription.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

// Checks a description and builds it; `file` names it in errors.
[[nodiscard]] AnimationDescription::Parsed
parseAnimationDescription(const nlohmann::json& j, std::string name, const std::string& file);

} // namespace engine
