// Random: the engine's one seedable uniform generator.
#pragma once

#include <cstdint>
#include <random>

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

    // The generator behind the static calls (one per engine).
    struct Generator {
        std::mt19937_64 engine{1};
        int range(int min, int max);
        float range(float min, float max);
    };
};

} // namespace engine
