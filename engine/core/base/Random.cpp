#include "engine/core/base/Random.hpp"

#include "engine/core/frame/Engine.hpp"

#include <cmath>

namespace engine {

int Random::Generator::range(int min, int max) {
    if (max <= min)
        return min;
    auto span = std::uint64_t(std::int64_t(max) - std::int64_t(min));
    // Multiply-shift keeps the draw uniform without a modulo's bias worth mentioning.
    auto r = std::uint64_t((static_cast<unsigned __int128>(engine()) * span) >> 64);
    return int(std::int64_t(min) + std::int64_t(r));
}

float Random::Generator::range(float min, float max) {
    if (!(max > min))
        return min;
    // 24 random bits over 2^24 - 1 steps: both ends can come up.
    double u = double(engine() >> 40) / double((1u << 24) - 1);
    return float(double(min) + (double(max) - double(min)) * u);
}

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
        glm::vec3 p(range(-1.0f, 1.0f), range(-1.0f, 1.0f), range(-1.0f, 1.0f));
        if (glm::dot(p, p) <= 1.0f)
            return p;
    }
}

void Random::seed(std::uint64_t seed) {
    Engine::current().random().engine.seed(seed);
}

} // namespace engine
