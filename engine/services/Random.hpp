// Random: random numbers as game code draws them, from the running engine's generator.
#pragma once

#include "engine/core/base/Random.hpp"

#include <cstdint>

#include <glm/glm.hpp>

namespace engine {

class Random {
public:
    // An integer in [min, max); min when max <= min.
    [[nodiscard]] static int range(int min, int max);
    // A float in [min, max], both ends included; min when max <= min.
    [[nodiscard]] static float range(float min, float max);
    // A float in [0, 1].
    [[nodiscard]] static float value();
    // A point inside the sphere of radius 1.
    [[nodiscard]] static glm::vec3 insideUnitSphere();
    static void seed(std::uint64_t seed);

    using Generator = RandomGenerator;
};

} // namespace engine
