/*
 * Reads the machine's clocks: steady seconds for measuring time, and system time with the zone
 * offset for dates.
 */
#include "engine/time/Clock.hpp"

#include <chrono>
#include <ctime>

namespace engine {

double SystemClock::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// Ticks from 0001-01-01 to the Unix epoch.
static constexpr std::int64_t unixEpochTicks = 621'355'968'000'000'000;

std::int64_t SystemWallClock::utcTicks() const {
    using namespace std::chrono;
    auto since = duration_cast<nanoseconds>(system_clock::now().time_since_epoch()).count();
    // A tick is 100 ns, so one second, 1,000,000,000 ns, adds 10,000,000 ticks.
    return unixEpochTicks + since / 100;
}

std::int64_t SystemWallClock::localOffsetTicks() const {
    std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    // tm_gmtoff is in seconds east of UTC: one hour ahead, 3600, gives 36,000,000,000 ticks.
    return std::int64_t(local.tm_gmtoff) * ticksPerSecond;
}

} // namespace engine
