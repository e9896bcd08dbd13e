/*
 * Gives every dealt card its local position, computed by the deckmath function of the layout from
 * its deck position and the shared scroll position. An empty entry is skipped but still takes up
 * its position, so the cards after it do not move up.
 */
#include "game/frontend/CardDeckLayouts.hpp"

#include "game/frontend/CardDeckMath.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"

namespace game::frontend {

void SimpleCurvedCardDeck::Init() {}

void SimpleCurvedCardDeck::ReArrangeCards() {
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (Card* card = cards[i].get())
            card->transform().setLocalPosition(
                deckmath::curvedRow(int(i), offsett, cardSpacing, sizeX, curveStrength));
}

void PieCardDeck::Init() {
    loop = true;
}

void PieCardDeck::IndexUpdate() {
    angularIndexUpdate();
}

void PieCardDeck::ReArrangeCards() {
    // Size() counts the templates, not the copies dealt so far, so the wheel is not divided anew
    // as the intro deals.
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (Card* card = cards[i].get())
            card->transform().setLocalPosition(deckmath::wheel(int(i), offsett, Size(), radius));
}

void RingCardDeck::Init() {
    loop = true;
}

void RingCardDeck::IndexUpdate() {
    angularIndexUpdate();
}

void RingCardDeck::ReArrangeCards() {
    for (std::size_t i = 0; i < cards.size(); ++i)
        if (Card* card = cards[i].get())
            card->transform().setLocalPosition(deckmath::ring(int(i), offsett, Size(), radius));
}

} // namespace game::frontend
