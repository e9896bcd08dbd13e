#include "game/frontend/CardTooltip.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/ui/Canvas.hpp"
#include "engine/ui/RectTransform.hpp"

namespace game::frontend {

engine::Ref<CardTooltip> CardTooltip::instance;

void CardTooltip::start() {
    text = gameObject().getComponentInChildren<engine::Text>(true);
    if (!text)
        engine::Log::error("CardTooltip has no text on its object or its children.", this);
    instance = this;
}

void CardTooltip::SetMessage(std::string message) {
    if (text)
        text->setText(std::move(message));
}

void CardTooltip::MoveTo(glm::vec2 screenPoint) {
    // Interface objects are placed in their parent's canvas units, not in pixels: turn
    // the pixel into the parent's frame first.
    engine::Transform* parent = transform().parent();
    if (!parent)
        return;
    glm::mat4 toScreen(0);
    if (const auto* rect = parent->gameObject().getComponent<engine::RectTransform>();
        rect && rect->canvas() && !parent->gameObject().getComponent<engine::Canvas>())
        toScreen = rect->localToScreen();
    else if (const engine::Canvas* canvas = engine::Canvas::rootOf(gameObject()))
        toScreen = canvas->canvasToScreen();
    if (glm::determinant(toScreen) == 0)
        return; // not on a canvas: nowhere to put it
    const glm::vec4 local = glm::inverse(toScreen) * glm::vec4(screenPoint, 0, 1);
    transform().setLocalPosition({local.x, local.y, 0});
}

} // namespace game::frontend
