// CardDeckMath: the arithmetic of the card decks, apart from objects and input, so the
// layouts and glides are checked on plain numbers.
#pragma once

#include <glm/glm.hpp>

namespace game::frontend::deckmath {

// The part of the remaining distance a glide covers in one frame: speed × 0.1, in 0 … 1.
[[nodiscard]] float glideFactor(float cardMoveSpeed);

// The signed shortest turn from `from` to `to` in degrees, in (−180, 180].
[[nodiscard]] float shortestTurn(float from, float to);

// The whole number nearest to `value`, a tie going to the even neighbour.
[[nodiscard]] int roundHalfEven(float value);

// Brings a deck position into 0 … n − 1 the way a drag does: one wrap below, one above,
// then the remainder with the sign of the dividend. n must be above 0.
[[nodiscard]] int wrapIndex(int index, int n);

// The local position of deck position i on a curved row scrolled to `offsett`.
[[nodiscard]] glm::vec3 curvedRow(int i, float offsett, float cardSpacing, float sizeX,
                                  float curveStrength);
// The same on a flat wheel facing the camera and on a horizontal ring, of n cards.
[[nodiscard]] glm::vec3 wheel(int i, float offsett, int n, float radius);
[[nodiscard]] glm::vec3 ring(int i, float offsett, int n, float radius);

} // namespace game::frontend::deckmath
