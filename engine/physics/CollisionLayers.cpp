/*
 * Keeps named collision layers and which of them meet, and fills both from a scene's JSON
 * settings. The two vectors run in parallel: a layer's index picks its name, its mask and its bit
 * in the other masks. The reader resets to the defaults, adds the listed layers and only then
 * clears bits for ignored pairs, since a pair can name only layers already added. Bad entries are
 * skipped and noted, while the good ones still take effect.
 */
#include "engine/physics/CollisionLayers.hpp"

#include "engine/physics/detail/CollisionLayersJson.hpp"

namespace engine {

CollisionLayers::CollisionLayers() : names{"Default"}, masks{~std::uint32_t(0)} {}

int CollisionLayers::index(std::string_view name) const {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return int(i);
    return -1;
}

int CollisionLayers::add(std::string_view name) {
    if (int i = index(name); i >= 0)
        return i;
    if (int(names.size()) >= maxLayers)
        return -1;
    names.emplace_back(name);
    // Older masks need no update: they start with all bits set, so they already meet the new
    // layer.
    masks.push_back(~std::uint32_t(0));
    return int(names.size()) - 1;
}

void CollisionLayers::ignore(int a, int b) {
    // Clearing both sides keeps meet() symmetric; with a equal to b the layer stops meeting
    // itself. Both indices must be valid, as -1 would index outside the vector.
    masks[std::size_t(a)] &= ~bit(b);
    masks[std::size_t(b)] &= ~bit(a);
}

std::string readCollisionLayers(CollisionLayers& layers, const nlohmann::json& j) {
    layers = CollisionLayers{};
    if (j.is_null())
        return {};
    if (!j.is_object())
        return "settings.physics must be an object";
    std::string problems;
    auto note = [&](const std::string& p) { problems += (problems.empty() ? "" : "; ") + p; };
    for (const auto& [key, value] : j.items())
        if (key != "layers" && key != "ignore")
            note("unknown key \"" + key + "\"");
    if (auto it = j.find("layers"); it != j.end()) {
        if (!it->is_array()) {
            note("\"layers\" must be a list of names");
        } else {
            for (const auto& name : *it) {
                if (!name.is_string() || name.get_ref<const std::string&>().empty()) {
                    note("\"layers\" holds " + name.dump() + ", not a name");
                    continue;
                }
                const auto& n = name.get_ref<const std::string&>();
                // The reset already put "Default" at index 0, so listing it is no duplicate and
                // add() just returns 0.
                if (layers.index(n) >= 0 && n != "Default")
                    note("layer \"" + n + "\" is listed twice");
                else if (layers.add(n) < 0)
                    note("layer \"" + n + "\" is one too many (at most " +
                         std::to_string(CollisionLayers::maxLayers) + ")");
            }
        }
    }
    if (auto it = j.find("ignore"); it != j.end()) {
        if (!it->is_array()) {
            note("\"ignore\" must be a list of pairs of layers");
        } else {
            for (const auto& pair : *it) {
                if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() ||
                    !pair[1].is_string()) {
                    note("\"ignore\" holds " + pair.dump() + ", not a pair of layer names");
                    continue;
                }
                int a = layers.index(pair[0].get_ref<const std::string&>());
                int b = layers.index(pair[1].get_ref<const std::string&>());
                if (a < 0 || b < 0) {
                    note("\"ignore\" names a layer not listed: " + pair.dump());
                    continue;
                }
                layers.ignore(a, b);
            }
        }
    }
    return problems;
}

} // namespace engine
