#include "engine/assets/AssetFiles.hpp"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace engine {

JsonFile readJsonFile(const std::filesystem::path& file) {
    JsonFile out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.error = "cannot open file";
        return out;
    }
    std::stringstream text;
    text << in.rdbuf();
    try {
        out.value = nlohmann::json::parse(text.str());
    } catch (const nlohmann::json::parse_error& e) {
        out.error = std::string("bad JSON: ") + e.what();
    }
    return out;
}

std::filesystem::path assetFile(const std::filesystem::path& assetsDir, std::string_view folder,
                                std::string_view name) {
    return assetsDir / std::string(folder) / (std::string(name) + ".json");
}

std::filesystem::path defaultAssetsDir() {
    if (const char* env = std::getenv("FUSETAG_ASSETS"); env && *env)
        return env;
    std::error_code ec;
    auto exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (auto dir = exe.parent_path(); !dir.empty() && dir != dir.root_path();
             dir = dir.parent_path()) {
            if (std::filesystem::exists(dir / "assets" / "build.json", ec))
                return dir / "assets";
            if (std::filesystem::exists(dir / "share" / "fusetag" / "assets" / "build.json", ec))
                return dir / "share" / "fusetag" / "assets";
        }
    }
#ifdef FUSETAG_SOURCE_ASSETS
    return FUSETAG_SOURCE_ASSETS;
#else
    return "assets";
#endif
}

} // namespace engine
