// Assets: the running engine's asset files (and the file reading of engine/assets).
#pragma once

#include "engine/assets/AssetFiles.hpp"

#include <filesystem>
#include <string_view>

namespace engine {

// assets/<folder>/<name>.json of the running engine.
[[nodiscard]] std::filesystem::path assetPath(std::string_view folder, std::string_view name);

} // namespace engine
