// Assets: where the running engine's asset files are (reading them is engine/assets).
#pragma once

#include <filesystem>
#include <string_view>

namespace engine {

// The running engine's assets folder (build.json, scenes/, prefabs/, ...).
[[nodiscard]] const std::filesystem::path& assetsDir();

// assets/<folder>/<name>.json of the running engine.
[[nodiscard]] std::filesystem::path assetPath(std::string_view folder, std::string_view name);

} // namespace engine
