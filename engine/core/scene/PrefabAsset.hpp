// The document behind a Prefab: core-internal, so code that keeps Prefab fields does not
// see the JSON library.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>

namespace engine {

// A parsed, checked template: the JSON of one object tree (nested prefabs inlined).
struct PrefabAsset {
    std::string name;
    std::string file;
    nlohmann::json root;
    std::size_t objectCount = 0; // objects one instance makes, nested prefabs included
};

} // namespace engine
