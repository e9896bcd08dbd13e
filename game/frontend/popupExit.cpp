/*
 * Showing the popup may replace its text with a randomly picked description, and its two buttons
 * either quit the application or hide the popup again.
 */
#include "game/frontend/popupExit.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/Random.hpp"
#include "engine/ui/Text.hpp"

namespace game::frontend {

void popupExit::onEnable() {
    if (!showRandomDescriptions)
        return;
    if (descritions.empty()) {
        engine::Log::error("popupExit is set to show a random description but has none.", this);
        return;
    }
    // The empty list has already been turned away, so there is at least one index to draw.
    const int pick = engine::Random::range(0, int(descritions.size()));
    if (descriptionText)
        descriptionText->setText(descritions[std::size_t(pick)]);
    else
        engine::Log::error("popupExit has no descriptionText to show its description in.", this);
}

void popupExit::btnYes() {
    engine::Application::quit();
}

void popupExit::btnNo() {
    gameObject().setActive(false);
}

} // namespace game::frontend
