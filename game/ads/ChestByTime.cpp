/*
 * Runs a chest that stays locked for a set number of hours and then pays cash. The opening moment
 * is stored in the preferences as a UTC tick count with a marker bit, and turned into local ticks
 * in targetDate, which is what the countdown compares with the local clock. Creation restores or
 * makes that moment and starts Timer, which calls CompairTime until the target has passed and the
 * open view is shown. GetReward pays, stores a new moment and starts the wait again.
 */
#include "game/ads/ChestByTime.hpp"

#include "game/data/Constants.hpp"
#include "game/data/Keys.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <utility>

namespace game::ads {

using engine::Log;
using engine::PlayerPrefs;
using engine::WallClock;

namespace {

constexpr std::uint64_t kLocalKind = std::uint64_t{1} << 63; // bit 63: a local date-time
constexpr std::uint64_t kUtcKind = std::uint64_t{1} << 62;   // bit 62: never written here
constexpr std::uint64_t kTicksMask = kUtcKind - 1;           // bits 0..61

constexpr std::int64_t kTicksPerSecond = WallClock::ticksPerSecond;
constexpr std::int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr std::int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr std::int64_t kTicksPerMillisecond = kTicksPerSecond / 1000;
constexpr double kMillisecondsPerHour = 3'600'000;

} // namespace

// ------------------------------------------------------------------ stored instant

std::string unlockInstant::encode(std::int64_t utcTicks) {
    // Clamping keeps the count clear of the two marker bits. Bit 63 is the sign bit, so the text
    // is a negative number: 5 ticks become "-9223372036854775803".
    const std::int64_t ticks = std::clamp<std::int64_t>(utcTicks, 0, maxTicks);
    return std::to_string(
        static_cast<std::int64_t>(static_cast<std::uint64_t>(ticks) | kLocalKind));
}

// Reverses encode and refuses what it could not have written: an empty text, trailing characters,
// a number without bit 63 (zero or positive), one with bit 62 set, or a count above maxTicks.
std::optional<std::int64_t> unlockInstant::decode(std::string_view text) {
    std::int64_t value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (error != std::errc() || stop != end || text.empty())
        return std::nullopt;
    const auto bits = static_cast<std::uint64_t>(value);
    if ((bits & kLocalKind) == 0 || (bits & kUtcKind) != 0)
        return std::nullopt;
    const auto ticks = static_cast<std::int64_t>(bits & kTicksMask);
    if (ticks > maxTicks)
        return std::nullopt;
    return ticks;
}

// ------------------------------------------------------------------ creation

void ChestByTime::awake() {
    // The wipe covers the whole preference store and has to come before the key is looked up, so
    // that the chest then locks afresh.
    if (clearPrefs && engine::Application::isEditor())
        PlayerPrefs::deleteAll();

    // A missing part is only reported; show and setText skip empty references, so the countdown
    // still runs.
    const std::pair<const char*, bool> parts[] = {{"lockedObject", bool(lockedObject)},
                                                  {"unlockedObject", bool(unlockedObject)},
                                                  {"cashDisplayerText", bool(cashDisplayerText)},
                                                  {"hours", bool(hours)},
                                                  {"min", bool(min)},
                                                  {"sec", bool(sec)},
                                                  {"chestInfo", bool(chestInfo)},
                                                  {"recievedCash", bool(recievedCash)}};
    for (const auto& [field, set] : parts)
        if (!set)
            Log::error("ChestByTime has no " + std::string(field) + "; it is left out.", this);

    std::optional<std::int64_t> stored;
    if (PlayerPrefs::hasKey(data::keys::UnlockChestTime)) {
        const std::string text = PlayerPrefs::getString(data::keys::UnlockChestTime);
        stored = unlockInstant::decode(text);
        // Only this chest writes the key, so anything else is a damaged store: start over
        // rather than leave the chest stuck.
        if (!stored)
            Log::error("The stored \"" + std::string(data::keys::UnlockChestTime) + "\" (\"" +
                           text + "\") is not an unlock instant; the chest locks afresh.",
                       this);
    }
    // The stored value is UTC and needs the offset added, while storeNextUnlock already returns
    // local ticks. Using the present offset keeps the same real moment when the time zone has
    // changed since it was stored.
    targetDate = stored ? *stored + localOffset() : storeNextUnlock();
    // CompairTime only ever switches to the open view, so the locked view has to be set before the
    // countdown starts.
    show(false);
    startCoroutine(Timer());
}

// ------------------------------------------------------------------ ticking

engine::Coroutine ChestByTime::Timer() {
    for (;;) {
        CompairTime();
        // Tests the values CompairTime has just used rather than a new clock reading, so the loop
        // ends exactly when the open view was shown.
        if (targetDate < currentDate)
            co_return; // open: CompairTime has stopped the chest's routines
        co_await engine::waitForSecondsRealtime(1);
    }
}

void ChestByTime::CompairTime() {
    currentDate = localNow();
    // The comparison is strict: at the exact target tick the chest is still locked and shows 0 : 0
    // : 0.
    if (targetDate < currentDate) {
        show(true);
        const std::string n = std::to_string(rewardCash);
        setText(chestInfo, "Get " + n + " cash Now.");
        setText(recievedCash, "Recieve " + n + " cash");
        setText(cashDisplayerText, n + " $");
        stopAllCoroutines();
        return;
    }
    // Integer division drops the unfinished second, and nothing is zero-padded: 7325 seconds left
    // show as 2 : 2 : 5.
    const std::int64_t remaining = targetDate - currentDate;
    const std::string h = std::to_string(remaining / kTicksPerHour % 24);
    const std::string m = std::to_string(remaining / kTicksPerMinute % 60);
    const std::string s = std::to_string(remaining / kTicksPerSecond % 60);
    setText(hours, h);
    setText(min, m);
    setText(sec, s);
    setText(chestInfo,
            "Get " + std::to_string(rewardCash) + " cash in " + h + " : " + m + " : " + s + " .");
}

// ------------------------------------------------------------------ claim

void ChestByTime::GetReward() {
    // Widened: a balance near the limit stays there instead of wrapping.
    const std::int64_t sum = std::int64_t{data::Constants::Cash()} + rewardCash;
    data::Constants::setCash(static_cast<int>(std::clamp<std::int64_t>(
        sum, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
    // The new target must be in place before Timer starts, or its first comparison would use the
    // old one and open the chest again.
    targetDate = storeNextUnlock();
    show(false);
    // Old routines are stopped before the new one starts; in the other order the new countdown
    // would be stopped too.
    stopAllCoroutines();
    startCoroutine(Timer());
}

// ------------------------------------------------------------------ helpers

std::int64_t ChestByTime::localNow() {
    return engine::Time::wallClock().localTicks();
}

std::int64_t ChestByTime::localOffset() {
    return engine::Time::wallClock().localOffsetTicks();
}

std::int64_t ChestByTime::storeNextUnlock() {
    const std::int64_t offset = localOffset();
    const std::int64_t now = localNow();
    // Whole milliseconds, halves away from zero.
    const double ms = std::round(timeInHours * kMillisecondsPerHour);
    // This floating-point sum only serves the range check, which must pass before the cast, since
    // converting a double that does not fit an integer is undefined. Doubles cannot hold every
    // integer above 2^53, so the result itself is added in integers; 1.5 hours give 5400000 ms.
    const double utc = double(now - offset) + ms * double(kTicksPerMillisecond);
    std::int64_t ticks = 0;
    if (std::isfinite(utc) && utc >= 0 && utc <= double(unlockInstant::maxTicks)) {
        // Added in integers, so the instant is exact to the tick.
        ticks = (now - offset) + static_cast<std::int64_t>(ms) * kTicksPerMillisecond;
    } else {
        // Too late a date, or positive infinity, becomes maxTicks; a negative one, or NaN, which
        // fails every comparison, becomes 0.
        ticks = utc > 0 ? unlockInstant::maxTicks : 0;
        Log::error("ChestByTime's timeInHours (" + std::to_string(timeInHours) +
                       ") puts the opening outside the calendar; it is set to the nearest "
                       "date it can hold.",
                   this);
    }
    const std::string text = unlockInstant::encode(ticks);
    PlayerPrefs::setString(data::keys::UnlockChestTime, text);
    Log::info(text);
    return ticks + offset;
}

void ChestByTime::show(bool open) {
    if (lockedObject)
        lockedObject->setActive(!open);
    if (unlockedObject)
        unlockedObject->setActive(open);
}

void ChestByTime::setText(const engine::Ref<engine::Text>& text, std::string value) {
    if (text)
        text->setText(std::move(value));
}

} // namespace game::ads
