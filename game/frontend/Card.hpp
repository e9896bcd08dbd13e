// Card: one card of a carousel deck. The object also carries a collider, so a ray from
// the camera can pick it.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <string>

namespace game::frontend {

class Card : public engine::Behaviour {
public:
    // The card's description, shown by the hover tooltip and the selection screen.
    std::string tooltipMessage = "this is a tooltip message";
    // The index of the card's template in its deck's template list; set by the deck when
    // it deals the card, never in the scene.
    int id = 0;

    // Orders cards by id, ascending: negative, 0 or positive. Anything that is not a card
    // compares equal.
    [[nodiscard]] int CompareTo(const engine::Object* other) const;
};

} // namespace game::frontend
