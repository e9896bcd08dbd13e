// Reading a scene's "render" settings object (private to the render module).
#pragma once

#include "engine/render/RenderSettings.hpp"

#include <nlohmann/json.hpp>

#include <string>

namespace engine {

// Sets `out` from a scene's "render" object, starting from the defaults. Returns an
// empty string or the reason a key could not be read (the other keys still apply).
std::string readRenderSettings(const nlohmann::json& render, RenderSettingsData& out);

} // namespace engine
