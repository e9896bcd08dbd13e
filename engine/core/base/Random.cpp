#include "engine/core/base/Random.hpp"

namespace engine {

int RandomGenerator::range(int min, int max) {
    if (max <= min)
        return min;
    auto span = std::uint64_t(std::int64_t(max) - std::int64_t(min));
    // Multiply-shift keeps the draw uniform without a modulo's bias worth mentioning.
    auto r = std::uint64_t((static_cast<unsigned __int128>(engine()) * span) >> 64);
    return int(std::int64_t(min) + std::int64_t(r));
}

float RandomGenerator::range(float min, float max) {
    if (!(max > min))
        return min;
    // 24 random bits over 2^24 - 1 steps: both ends can come up.
    double u = double(engine() >> 40) / double((1u << 24) - 1);
    return float(double(min) + (double(max) - double(min)) * u);
}

} // namespace engine
