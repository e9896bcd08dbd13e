/*
 * Pure functions that turn a deck position and the scroll position into a local position, plus the
 * limiting, rounding and wrapping used by glides and drags.
 */
#include "game/frontend/CardDeckMath.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace game::frontend::deckmath {

float glideFactor(float cardMoveSpeed) {
    return std::min(1.0f, std::max(0.0f, cardMoveSpeed * 0.1f));
}

float shortestTurn(float from, float to) {
    // fmod keeps the sign of its first argument: from 350 to 10 gives -340, then 20.
    float d = std::fmod(to - from, 360.0f);
    if (d < 0)
        d += 360.0f;
    if (d > 180.0f)
        d -= 360.0f;
    return d;
}

int roundHalfEven(float value) {
    return static_cast<int>(std::nearbyint(value)); // the default rounding mode: ties to even
}

// With n = 5, -1 becomes 4, and 12 becomes 7, then 2.
int wrapIndex(int index, int n) {
    if (index < 0)
        index += n;
    if (index > n - 1)
        index -= n;
    return index % n;
}

glm::vec3 curvedRow(int i, float offsett, float cardSpacing, float sizeX, float curveStrength) {
    const float x = (offsett - float(i)) * cardSpacing;
    const float b = -sizeX / 2;
    const float w = sizeX / 2 - b;
    // A row of no width has no curve to follow: every card sits at the front.
    const float phase = w != 0 ? (x - b) / w : 0.5f;
    // At the front x is 0 and phase 0.5, so the cosine is -1 and z is -curveStrength; half a sizeX
    // to either side z is +curveStrength.
    const float z = std::cos(phase * std::numbers::pi_v<float> * 2) * curveStrength;
    return {x, 0, z};
}

namespace {
float angle(int i, float offsett, int n) {
    return (float(i) - offsett) / float(n) * 2 * std::numbers::pi_v<float>;
}
} // namespace

glm::vec3 wheel(int i, float offsett, int n, float radius) {
    const float theta = angle(i, offsett, n);
    // The term with i gives each card its own small depth step, so overlapping cards do not share
    // a plane.
    return glm::vec3(std::sin(theta), std::cos(theta), -0.001f * float(i)) * -radius;
}

glm::vec3 ring(int i, float offsett, int n, float radius) {
    const float theta = angle(i, offsett, n);
    return glm::vec3(std::sin(theta), 0, std::cos(theta)) * -radius;
}

} // namespace game::frontend::deckmath
