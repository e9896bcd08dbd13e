// CollisionLayers: which colliders may meet. Each collider names its layer ("Default"
// unless set); a scene's settings.physics lists its layers and the pairs of layers that
// ignore each other (read by detail/CollisionLayersJson.hpp). Pairs that ignore each
// other are dropped in the broadphase, before any contact or trigger is looked for.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct CollisionLayers {
    static constexpr int maxLayers = 24;

    CollisionLayers();

    // The layer's index, or -1 for a name not listed. "Default" is always layer 0.
    [[nodiscard]] int index(std::string_view name) const;
    [[nodiscard]] std::uint32_t bit(int layer) const { return std::uint32_t(1) << layer; }
    // The layers that `layer` meets, as bits.
    [[nodiscard]] std::uint32_t mask(int layer) const { return masks[std::size_t(layer)]; }
    [[nodiscard]] bool meet(int a, int b) const { return (mask(a) & bit(b)) != 0; }
    // Adds a layer that meets every layer; returns its index, or -1 when full.
    int add(std::string_view name);
    // Both layers stop meeting each other.
    void ignore(int a, int b);

    bool operator==(const CollisionLayers&) const = default;

    std::vector<std::string> names;
    std::vector<std::uint32_t> masks;
};

} // namespace engine
