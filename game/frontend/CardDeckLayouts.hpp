// The three layouts of the card deck: a curved row, a flat wheel facing the camera and a
// horizontal ring. The wheel and the ring loop and glide by the shortest turn.
#pragma once

#include "game/frontend/CardDeckInterface.hpp"

namespace game::frontend {

// A row of cards bowed along a cosine: the front card nearest the camera.
class SimpleCurvedCardDeck : public CardDeckInterface {
public:
    float curveStrength = 3; // Cosinus Curve strength (world units)

    void Init() override;
    void ReArrangeCards() override;
};

// A flat wheel facing the camera; the front card at its bottom. Loops.
class PieCardDeck : public CardDeckInterface {
public:
    float radius = 5; // Ring card deck radius (world units)

    void Init() override;
    void ReArrangeCards() override;
    void IndexUpdate() override;
};

// A horizontal ring; the front card nearest the camera. Loops.
class RingCardDeck : public CardDeckInterface {
public:
    float radius = 5; // Ring card deck radius (world units)

    void Init() override;
    void ReArrangeCards() override;
    void IndexUpdate() override;
};

} // namespace game::frontend
