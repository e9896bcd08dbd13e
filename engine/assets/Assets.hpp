// Asset files: where they live and reading their JSON.
#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <string>
#include <string_view>

namespace engine {

struct JsonFile {
    nlohmann::json value;
    std::string error; // empty when it was read and parsed
    [[nodiscard]] bool ok() const { return error.empty(); }
};

// Reads and parses a JSON file; a missing or malformed file gives an error naming it.
[[nodiscard]] JsonFile readJsonFile(const std::filesystem::path& file);

// assets/<folder>/<name>.json of the running engine.
[[nodiscard]] std::filesystem::path assetPath(std::string_view folder, std::string_view name);

// The repository's assets/ folder: $FUSETAG_ASSETS, else next to the executable's
// install tree, else the source tree the build came from.
[[nodiscard]] std::filesystem::path defaultAssetsDir();

} // namespace engine
