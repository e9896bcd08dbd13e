// A scene document that comes from somewhere other than assets/scenes/ (an asset bundle),
// provided to the scene loader under its name.
#pragma once

#include <nlohmann/json.hpp>

#include <functional>
#include <string>

namespace engine {

struct SceneDocument {
    std::string name;     // loads by this name, like a scene of the build list
    std::string file;     // where it came from, for error messages ("<address>#<path>")
    nlohmann::json value; // {"settings": ..., "objects": [...]}
    // When set, makes the document at each load in place of `value`: a bundle keeps its
    // scenes as text until one is loaded.
    std::function<nlohmann::json()> make;
};

} // namespace engine
