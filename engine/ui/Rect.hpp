// Rect: an axis-aligned rectangle — x, y of its lower-left corner, width and height.
// Scene files write it as [x, y, width, height] or {"x":..,"y":..,"width":..,"height":..}
// (the codec is in UiFields.hpp).
#pragma once

#include <glm/glm.hpp>

namespace engine {

struct Rect {
    float x = 0, y = 0, width = 0, height = 0;

    [[nodiscard]] glm::vec2 min() const { return {x, y}; }
    [[nodiscard]] glm::vec2 max() const { return {x + width, y + height}; }
    [[nodiscard]] glm::vec2 size() const { return {width, height}; }
    [[nodiscard]] glm::vec2 center() const { return {x + width / 2, y + height / 2}; }
    [[nodiscard]] bool contains(glm::vec2 p) const {
        return p.x >= x && p.y >= y && p.x <= x + width && p.y <= y + height;
    }
    bool operator==(const Rect&) const = default;
};

} // namespace engine
