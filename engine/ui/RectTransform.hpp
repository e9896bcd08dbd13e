// RectTransform: the rectangle of an interface object, beside its Transform. Anchors
// (parts of the parent's rectangle, 0..1) fix a reference point or area in the parent;
// the pivot (0..1 of this rectangle) is the point that sits at the anchored position
// from that reference; sizeDelta adds to the anchored area's size (with both anchors
// equal it is the size). Units are canvas units.
//
// The anchored position and the Transform's local position are different quantities:
// the local position is measured from the parent's pivot, so it also depends on the
// anchors and the parent's size. The anchored position is what layout keeps when the
// parent changes size; the Transform's local position is rewritten to match. Writing
// the Transform's local position moves the anchored position with it. Rotation and
// scale are the Transform's, about the pivot. In a scene file, "anchoredPosition" places
// the rectangle (the object's "position" then only gives z); without it the object's
// "position" does.
#pragma once

#include "engine/core/object/Component.hpp"
#include "engine/ui/Rect.hpp"

#include <glm/glm.hpp>

#include <array>

namespace engine {

class Canvas;
struct RectFrame;

class RectTransform : public Component {
public:
    glm::vec2 anchorMin{0.5f, 0.5f};
    glm::vec2 anchorMax{0.5f, 0.5f};
    glm::vec2 pivot{0.5f, 0.5f};
    glm::vec2 sizeDelta{100, 100}; // canvas units

    // The pivot's offset from the anchors' reference point (canvas units).
    [[nodiscard]] glm::vec2 anchoredPosition() const;
    void setAnchoredPosition(glm::vec2 p);
    // The anchored position with the Transform's local z.
    [[nodiscard]] glm::vec3 anchoredPosition3D() const;
    void setAnchoredPosition3D(glm::vec3 p);

    // This rectangle relative to its pivot: x, y of the lower-left corner, width, height.
    [[nodiscard]] Rect rect() const;
    // The rectangle's corners on the screen in pixels from the bottom-left: lower-left,
    // upper-left, upper-right, lower-right. All at the canvas centre when not on a canvas.
    [[nodiscard]] std::array<glm::vec2, 4> screenCorners() const;
    // Local coordinates (canvas units, relative to the pivot) to screen pixels.
    [[nodiscard]] glm::mat4 localToScreen() const;
    // The canvas this rectangle is laid out on, or nullptr.
    [[nodiscard]] Canvas* canvas() const;

    // Brings the Transform's local position and the anchored position into agreement
    // (layout does this every frame; the accessors above do it on demand).
    void sync() const;
    // The same, with the parent's frame already known (layout walks top-down).
    void syncWith(const RectFrame& parent) const;
    // Whether syncWith(parent) would leave the Transform and this rectangle as they are.
    [[nodiscard]] bool restsIn(const RectFrame& parent) const;

    void awake() override;

private:
    mutable glm::vec2 anchored_{0};
    mutable glm::vec3 lastWritten_{0};
    mutable bool written_ = false; // the Transform has been placed once
    bool anchoredSet_ = false;     // an anchored position was given
};

// Size and pivot of an object's rectangle as its children see it: its RectTransform's,
// the whole canvas for a root canvas, or its parent's for an object without one.
struct RectFrame {
    glm::vec2 size{0};
    glm::vec2 pivot{0.5f};
    bool onCanvas = false;
};
[[nodiscard]] RectFrame rectFrameOf(const GameObject& object);

} // namespace engine
