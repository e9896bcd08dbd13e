// AdOverlayLayout: where the desktop ad service draws its banner strip, its full-screen
// overlay and the overlay's close button, for a screen size in pixels (origin at the
// bottom-left, y up). Shared by drawing and hit testing.
#pragma once

#include "engine/adservice/AdTypes.hpp"

#include <glm/glm.hpp>

#include <string>

namespace engine {

struct ScreenRect {
    glm::vec2 min{0}; // bottom-left corner, pixels
    glm::vec2 max{0}; // top-right corner, pixels
    [[nodiscard]] bool contains(glm::vec2 p) const {
        return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y;
    }
    [[nodiscard]] glm::vec2 size() const { return max - min; }
    [[nodiscard]] glm::vec2 centre() const { return (min + max) * 0.5f; }
};

// One thing the overlay draws: a filled rectangle (rounded by `rounding` pixels) or a
// line of text centred in `rect`.
struct OverlayShape {
    enum class Kind { Rect, Text };
    Kind kind = Kind::Rect;
    ScreenRect rect;
    glm::vec4 colour{1}; // RGBA, 0..1
    float rounding = 0;  // pixels
    std::string text;    // Text only
    float textSize = 0;  // pixels high, Text only
};

struct AdOverlayLayout {
    ScreenRect screen;      // the overlay covers it all
    ScreenRect banner;      // the banner strip, at the top or bottom edge
    ScreenRect closeButton; // top-right corner of the overlay
    ScreenRect panel;       // the "video" area in the middle of the overlay

    [[nodiscard]] static AdOverlayLayout forScreen(glm::vec2 size, BannerPosition banner);
};

} // namespace engine
