#include "engine/ui/Canvas.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/ui/UiSystem.hpp"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace engine {

float Canvas::scaleFactor() const {
    return scaleFactorAt(glm::vec2(float(Screen::width()), float(Screen::height())));
}

float Canvas::scaleFactorAt(glm::vec2 screen) const {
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
    float lw = std::log2(ratio.x), lh = std::log2(ratio.y);
    return std::exp2(lw + (lh - lw) * m);
}

glm::vec2 Canvas::size() const {
    return glm::vec2(float(Screen::width()), float(Screen::height())) / scaleFactor();
}

glm::mat4 Canvas::canvasToScreen() const {
    float s = scaleFactor();
    glm::vec2 half(float(Screen::width()) / 2, float(Screen::height()) / 2);
    return glm::scale(glm::translate(glm::mat4(1), glm::vec3(half, 0)), glm::vec3(s, s, s));
}

Canvas* Canvas::rootOf(const GameObject& object) {
    Canvas* found = nullptr;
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
