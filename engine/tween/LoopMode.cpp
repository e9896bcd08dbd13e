#include "engine/tween/LoopMode.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
// Matches the engine's rule for due times: a point within 1e-6 s of a boundary is on it.
constexpr double epsilon = 1e-6;
} // namespace

LoopPoint loopPoint(LoopMode mode, int cycles, double elapsed, double duration) {
    elapsed = std::max(0.0, elapsed);
    if (mode == LoopMode::Unset || mode == LoopMode::Once) {
        if (elapsed >= duration - epsilon)
            return {1.0f, true};
        return {float(elapsed / duration), false};
    }
    // Whole legs done so far, snapping to a boundary within epsilon.
    double legs = std::floor((elapsed + epsilon) / duration);
    double within = std::max(0.0, elapsed - legs * duration) / duration;
    if (mode == LoopMode::Restart) {
        if (cycles > 0 && legs >= cycles)
            return {1.0f, true};
        return {float(within), false};
    }
    // Ping-pong: even legs go forward, odd legs come back.
    if (cycles > 0 && legs >= 2.0 * cycles)
        return {0.0f, true};
    bool back = std::fmod(legs, 2.0) >= 1.0;
    return {float(back ? 1.0 - within : within), false};
}

} // namespace engine
