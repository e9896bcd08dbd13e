/*
 * Maps a canvas to the window and swaps its panels between two arrangements. The other measures
 * start from area(), the pixels available: its size gives the scale, and size() and
 * canvasToScreen() combine the two, so both follow the current screen. arrange() tests the same
 * area's shape and, only when the answer changes, moves the listed rectangles, keeping their
 * former placements in portrait_ for the way back.
 */
#include "engine/ui/Canvas.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiSystem.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

Canvas::Area Canvas::area() const {
    // At least one pixel each way, so the area's height can be divided by in arrange().
    glm::vec2 screen(float(std::max(1, Screen::width())), float(std::max(1, Screen::height())));
    if (behindScene)
        return {glm::vec2(0), screen}; // a backdrop runs under the notch too
    SafeAreaInsets in = Screen::safeAreaInsets();
    glm::vec2 lo(float(std::max(0, in.left)), float(std::max(0, in.bottom)));
    glm::vec2 hi(float(std::max(0, in.right)), float(std::max(0, in.top)));
    // Insets that leave nothing are nonsense from the platform: keep the whole screen.
    glm::vec2 size = screen - lo - hi;
    if (size.x < 1 || size.y < 1)
        return {glm::vec2(0), screen};
    return {lo, size};
}

float Canvas::scaleFactor() const {
    return scaleFactorAt(area().size);
}

float Canvas::scaleFactorAt(glm::vec2 screen) const {
    // Both sides are held to at least 1, which keeps the ratios positive and their logarithms
    // finite.
    glm::vec2 ref = glm::max(referenceResolution, glm::vec2(1));
    glm::vec2 ratio = glm::max(screen, glm::vec2(1)) / ref;
    switch (screenMatchMode) {
    case ScreenMatchMode::Expand:
        return std::min(ratio.x, ratio.y);
    case ScreenMatchMode::Shrink:
        return std::max(ratio.x, ratio.y);
    case ScreenMatchMode::MatchWidthOrHeight:
        break;
    }
    // A log-weighted blend: halfway between doubling the width and doubling the height
    // is the same scale either way round.
    float m = std::clamp(matchWidthOrHeight, 0.0f, 1.0f);
    // With a 1080 x 1920 reference, a 2160 x 1920 area has ratios 2 and 1, so logarithms 1 and 0;
    // a blend of 0.5 gives 2^0.5, about 1.41.
    float lw = std::log2(ratio.x), lh = std::log2(ratio.y);
    return std::exp2(lw + (lh - lw) * m);
}

glm::vec2 Canvas::size() const {
    const Area a = area();
    return a.size / scaleFactorAt(a.size);
}

glm::mat4 Canvas::canvasToScreen() const {
    const Area a = area();
    const float s = scaleFactorAt(a.size);
    glm::vec2 centre = a.min + a.size / 2.0f;
    // Points are scaled first, then moved, so the canvas origin lands on the area's centre, not
    // the screen's, when insets are uneven.
    return glm::scale(glm::translate(glm::mat4(1), glm::vec3(centre, 0)), glm::vec3(s, s, s));
}

void CanvasPlacement::reflect(RecordBuilder<CanvasPlacement>& b) {
    b.field("path", &CanvasPlacement::path)
        .field("anchorMin", &CanvasPlacement::anchorMin)
        .field("anchorMax", &CanvasPlacement::anchorMax)
        .field("pivot", &CanvasPlacement::pivot)
        .field("anchoredPosition", &CanvasPlacement::anchoredPosition);
}

CanvasPlacement Canvas::placementOf(const std::string& path, const RectTransform& rect) {
    return {path, rect.anchorMin, rect.anchorMax, rect.pivot, rect.anchoredPosition()};
}

void Canvas::place(RectTransform& rect, const CanvasPlacement& p) {
    rect.anchorMin = p.anchorMin;
    rect.anchorMax = p.anchorMax;
    rect.pivot = p.pivot;
    // Goes last: it syncs the Transform from the anchors and pivot, which must already be the new
    // ones.
    rect.setAnchoredPosition(p.anchoredPosition);
}

void Canvas::arrange() {
    bool wide = false;
    // With the aspect at 0 or the list empty, `wide` stays false, so a canvas now in landscape
    // gets its portrait placements back.
    if (landscapeAspect > 0 && !landscape.empty()) {
        Area a = area();
        wide = a.size.x / a.size.y >= landscapeAspect;
    }
    if (wide == inLandscape_)
        return;
    inLandscape_ = wide;
    auto rectAt = [this](const std::string& path) -> RectTransform* {
        Transform* t = transform().find(path);
        return t ? t->gameObject().getComponent<RectTransform>() : nullptr;
    };
    if (wide) {
        portrait_.clear();
        for (const CanvasPlacement& p : landscape) {
            RectTransform* r = rectAt(p.path);
            if (!r) {
                Log::error("Canvas " + gameObject().name() + ": no RectTransform at \"" + p.path +
                           "\" to arrange for landscape");
                continue;
            }
            // Saved before the move. A path listed twice saves its original placement first and
            // its first landscape one second.
            portrait_.push_back(placementOf(p.path, *r));
            place(*r, p);
        }
    } else {
        // Back in the reverse order, so an object listed twice ends where it began.
        for (auto it = portrait_.rbegin(); it != portrait_.rend(); ++it)
            if (RectTransform* r = rectAt(it->path))
                place(*r, *it);
        portrait_.clear();
    }
}

Canvas* Canvas::rootOf(const GameObject& object) {
    Canvas* found = nullptr;
    // The walk goes on to the top and overwrites each find, so the outermost canvas wins.
    for (const Transform* t = &object.transform(); t; t = t->parent())
        if (Canvas* c = t->gameObject().getComponent<Canvas>())
            found = c;
    return found;
}

template class Listed<Canvas, UiSystem>;

Canvas::~Canvas() {
    // A subclass's onDisable may not have reached ours.
    leave();
}

} // namespace engine
