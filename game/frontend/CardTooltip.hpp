// CardTooltip: the hover tooltip of a card deck, an interface object with a text on it or
// on one of its children. The deck shows it, fills it and moves it to the mouse.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Text.hpp"

#include <glm/glm.hpp>

#include <string>

namespace game::frontend {

class CardTooltip : public engine::Behaviour {
public:
    // The tooltip that started last; empty until one has.
    static engine::Ref<CardTooltip> instance;
    // The text it shows, found on the object or its children when it starts.
    engine::Ref<engine::Text> text;

    // Finds the text and becomes the shared instance.
    void start() override;

    // Sets the text shown.
    void SetMessage(std::string message);
    // Puts the tooltip's pivot at a screen point (pixels from the bottom-left), on its
    // canvas at depth 0.
    void MoveTo(glm::vec2 screenPoint);
};

} // namespace game::frontend
