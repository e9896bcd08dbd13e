/*
 * Resolves asset locations through the running engine on each call, so both functions need an
 * engine to be current.
 */
#include "engine/services/Assets.hpp"
#include "engine/assets/AssetFiles.hpp"

#include "engine/core/frame/Engine.hpp"

namespace engine {

const std::filesystem::path& assetsDir() {
    return Engine::current().assetsDir();
}

std::filesystem::path assetPath(std::string_view folder, std::string_view name) {
    return assetFile(Engine::current().assetsDir(), folder, name);
}

} // namespace engine
