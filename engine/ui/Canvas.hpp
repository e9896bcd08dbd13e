// Canvas: the root of a screen-space interface. Its children are laid out in canvas
// units on a reference resolution (1080 x 1920, portrait) scaled to the window: the
// scale blends the width and height ratios by `matchWidthOrHeight` (0 width, 1 height)
// on a logarithmic scale, so a 540 x 960 window halves everything. `Expand` instead fits
// the whole reference inside the window at any shape (the canvas grows along the longer
// side), `Shrink` fills the window with it. The canvas object's own rectangle is the
// screen's safe area (the whole screen where nothing covers its edges, and always for a
// backdrop), whatever RectTransform it has.
//
// A canvas may carry a second arrangement of its panels for wide windows: once its area's
// width over height reaches `landscapeAspect`, each listed object takes the listed anchors,
// pivot and position, and gets its own back when the window narrows again.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/core/object/Listed.hpp"

#include <glm/glm.hpp>

#include <array>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace engine {

class UiSystem;
template <class E> struct EnumNames;
template <class R> class RecordBuilder;
class RectTransform;

enum class ScreenMatchMode { MatchWidthOrHeight, Expand, Shrink };

template <> struct EnumNames<ScreenMatchMode> {
    static constexpr std::array<std::pair<std::string_view, ScreenMatchMode>, 3> values{
        {{"MatchWidthOrHeight", ScreenMatchMode::MatchWidthOrHeight},
         {"Expand", ScreenMatchMode::Expand},
         {"Shrink", ScreenMatchMode::Shrink}}};
};

// Where one object of a canvas goes in an arrangement.
struct CanvasPlacement {
    std::string path; // under the canvas object
    glm::vec2 anchorMin{0.5f}, anchorMax{0.5f}, pivot{0.5f}, anchoredPosition{0};

    static void reflect(RecordBuilder<CanvasPlacement>& b);
};

// Listed with the engine's UiSystem while enabled.
class Canvas : public Listed<Canvas, UiSystem> {
public:
    glm::vec2 referenceResolution{1080, 1920}; // canvas units
    // The default blend keeps every 9:16 window (the reference's own shape) as it was.
    ScreenMatchMode screenMatchMode = ScreenMatchMode::MatchWidthOrHeight;
    float matchWidthOrHeight = 0.5f; // 0 follows the width, 1 the height
    int sortingOrder = 0;            // higher canvases draw over lower ones
    // A backdrop: drawn after the camera's clear and before the 3D shapes, so the scene
    // stands in front of it; below every other canvas, and hit tested after them.
    bool behindScene = false;
    // Width over height at which `landscape` applies; 0 keeps the one arrangement.
    float landscapeAspect = 0;
    std::vector<CanvasPlacement> landscape;

    // The part of the screen the canvas lays out in, in pixels from the bottom-left: the
    // screen less its safe-area insets, or all of it for a backdrop.
    struct Area {
        glm::vec2 min{0}, size{1};
    };
    [[nodiscard]] Area area() const;

    // Screen pixels per canvas unit at the current screen size.
    [[nodiscard]] float scaleFactor() const;
    // The same for any screen size.
    [[nodiscard]] float scaleFactorAt(glm::vec2 screen) const;
    // The canvas's size in canvas units (its area divided by the scale).
    [[nodiscard]] glm::vec2 size() const;
    // Canvas units (origin at the canvas's centre) to screen pixels (from the bottom-left).
    [[nodiscard]] glm::mat4 canvasToScreen() const;

    // Switches to or from the landscape arrangement when the area's shape has crossed
    // `landscapeAspect`; the interface calls it before each layout.
    void arrange();
    [[nodiscard]] bool inLandscape() const { return inLandscape_; }

    // The canvas this object is drawn on: the nearest Canvas on it or its parents whose
    // own parents have none (nested canvases belong to their root), or nullptr.
    [[nodiscard]] static Canvas* rootOf(const GameObject& object);

    ~Canvas() override;

private:
    static CanvasPlacement placementOf(const std::string& path, const RectTransform& rect);
    static void place(RectTransform& rect, const CanvasPlacement& p);

    bool inLandscape_ = false;
    std::vector<CanvasPlacement> portrait_; // what the landscape arrangement replaced
};

extern template class Listed<Canvas, UiSystem>;

} // namespace engine
