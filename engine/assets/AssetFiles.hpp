// Asset files: reading their JSON, and where the assets folder is.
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

// <assetsDir>/<folder>/<name>.json
[[nodiscard]] std::filesystem::path assetFile(const std::filesystem::path& assetsDir,
                                              std::string_view folder, std::string_view name);

// The repository's assets/ folder: $FUSETAG_ASSETS, else next to the executable's
// install tree, else the source tree the build came from.
[[nodiscard]] std::filesystem::path defaultAssetsDir();

} // namespace engine
