/*
 * Draws from the running engine's one generator, so each draw here advances the same sequence.
 */
#include "engine/services/Random.hpp"

#include "engine/core/frame/Engine.hpp"

#include <cmath>

namespace engine {

int Random::range(int min, int max) {
    return Engine::current().random().range(min, max);
}

float Random::range(float min, float max) {
    return Engine::current().random().range(min, max);
}

float Random::value() {
    return range(0.0f, 1.0f);
}

glm::vec3 Random::insideUnitSphere() {
    for (;;) {
        // Points outside the sphere are drawn again, which keeps the spread even but makes the
        // number of draws vary.
        glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f)
            return p;
    }
}

void Random::seed(std::uint64_t seed) {
    Engine::current().random().engine.seed(seed);
}

} // namespace engine
