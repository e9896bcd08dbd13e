// RandomGenerator: the engine's one seedable uniform generator (the static Random front in
// engine/services draws from the running engine's).
#pragma once

#include <cstdint>
#include <random>

namespace engine {

struct RandomGenerator {
    std::mt19937_64 engine{1};
    // An integer in [min, max); min when max <= min.
    int range(int min, int max);
    // A float in [min, max], both ends included; min when max <= min.
    float range(float min, float max);
};

} // namespace engine
