// Clocks: the monotonic clock that frame times and real-time waits read, and the wall
// clock that gives the local date. Tests and headless runs substitute their own.
#pragma once

#include <cmath>
#include <cstdint>
#include <memory>

namespace engine {

// Monotonic seconds since some fixed start.
class Clock {
public:
    virtual ~Clock() = default;
    [[nodiscard]] virtual double now() const = 0;
};

// The machine's steady clock.
class SystemClock final : public Clock {
public:
    [[nodiscard]] double now() const override;
};

// A clock that moves only when told: headless runs step it by the frame time.
class ManualClock final : public Clock {
public:
    [[nodiscard]] double now() const override { return now_; }
    void advance(double seconds) { now_ += seconds; }
    void set(double seconds) { now_ = seconds; }

private:
    double now_ = 0;
};

// Date and time as 100-nanosecond ticks since 0001-01-01 00:00 UTC, and the local offset.
class WallClock {
public:
    static constexpr std::int64_t ticksPerSecond = 10'000'000;
    virtual ~WallClock() = default;
    [[nodiscard]] virtual std::int64_t utcTicks() const = 0;
    // Local time minus UTC, in ticks.
    [[nodiscard]] virtual std::int64_t localOffsetTicks() const = 0;
    [[nodiscard]] std::int64_t localTicks() const { return utcTicks() + localOffsetTicks(); }
};

class SystemWallClock final : public WallClock {
public:
    [[nodiscard]] std::int64_t utcTicks() const override;
    [[nodiscard]] std::int64_t localOffsetTicks() const override;
};

// A wall clock that moves only when told.
class ManualWallClock final : public WallClock {
public:
    explicit ManualWallClock(std::int64_t utcTicks = 0, std::int64_t offsetTicks = 0)
        : utc_(utcTicks), offset_(offsetTicks) {}
    [[nodiscard]] std::int64_t utcTicks() const override { return utc_; }
    [[nodiscard]] std::int64_t localOffsetTicks() const override { return offset_; }
    void set(std::int64_t utcTicks) { utc_ = utcTicks; }
    void advanceSeconds(double seconds) { utc_ += std::int64_t(seconds * ticksPerSecond); }
    void setOffset(std::int64_t offsetTicks) { offset_ = offsetTicks; }

private:
    std::int64_t utc_;
    std::int64_t offset_;
};

// A wall clock that moves with a monotonic clock from a given start: in headless runs and
// replays the date follows the frames played, not how fast the machine plays them.
class ElapsedWallClock final : public WallClock {
public:
    ElapsedWallClock(std::int64_t startUtcTicks, std::int64_t offsetTicks,
                     std::shared_ptr<const Clock> clock)
        : start_(startUtcTicks), offset_(offsetTicks), clock_(std::move(clock)) {}
    [[nodiscard]] std::int64_t utcTicks() const override {
        return start_ + std::llround(clock_->now() * double(ticksPerSecond));
    }
    [[nodiscard]] std::int64_t localOffsetTicks() const override { return offset_; }

private:
    std::int64_t start_, offset_;
    std::shared_ptr<const Clock> clock_;
};

} // namespace engine
