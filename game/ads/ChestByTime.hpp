// ChestByTime: the menu's reward chest that opens on the device clock. While locked it
// counts down to its unlock instant once a second of real time (so it keeps going while a
// video holds the time scale at 0); once the instant has passed it shows itself open, and a
// claim pays rewardCash and locks it again for timeInHours. Its state lives only in the
// stored unlock instant "UnlockChestTime".
#pragma once

#include "game/data/CashOffer.hpp"

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Text.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace game::ads {

// The stored unlock instant: the decimal text of a signed 64-bit value with bit 63 set,
// bit 62 clear and the instant in bits 0..61 as 100-ns ticks since 0001-01-01 00:00 UTC.
namespace unlockInstant {
// The last tick of 9999-12-31, the latest instant the format holds.
inline constexpr std::int64_t maxTicks = 3'155'378'975'999'999'999;
// `utcTicks` (0..maxTicks) in the stored format.
[[nodiscard]] std::string encode(std::int64_t utcTicks);
// The UTC ticks of a stored text; none when it is not a decimal 64-bit integer in the
// format above.
[[nodiscard]] std::optional<std::int64_t> decode(std::string_view text);
} // namespace unlockInstant

class ChestByTime : public data::CashOffer {
public:
    // Cash paid by one claim.
    int rewardCash = 100;
    // Hours from a claim (or the first start) to the next opening; fractions allowed.
    double timeInHours = 6;
    // The locked look with the countdown, and the open look carrying the claim button.
    engine::Ref<engine::GameObject> lockedObject;
    engine::Ref<engine::GameObject> unlockedObject;
    // The reward, shown once the chest is open.
    engine::Ref<engine::Text> cashDisplayerText;
    // The remaining time's hours (within the day), minutes and seconds.
    engine::Ref<engine::Text> hours;
    engine::Ref<engine::Text> min;
    engine::Ref<engine::Text> sec;
    // One-line description of the offer.
    engine::Ref<engine::Text> chestInfo;
    // Names the reward once the chest is open.
    engine::Ref<engine::Text> recievedCash;
    // Development switch: erases the whole store at creation, only inside an editor.
    bool clearPrefs = false;
    // Local date-times as 100-ns ticks since 0001-01-01 on the device's clock: the reading
    // of the latest tick, and the unlock instant.
    std::int64_t currentDate = 0;
    std::int64_t targetDate = 0;

    // Creation: the unlock instant (stored now when there is none), the locked look, and
    // the countdown started.
    void awake() override;
    [[nodiscard]] int cashPaid() const override { return rewardCash; }

    // Pays rewardCash, locks the chest for timeInHours and restarts the countdown. The
    // claim button sits on unlockedObject, so it is only reachable while the chest is open.
    void GetReward();
    // One tick: shows the chest open once the unlock instant has passed (and stops
    // ticking), otherwise the remaining time.
    void CompairTime();
    // The countdown: CompairTime now and after every second of real time until stopped.
    engine::Coroutine Timer();

private:
    // The device's local date-time now, and its offset from UTC, in ticks.
    [[nodiscard]] static std::int64_t localNow();
    [[nodiscard]] static std::int64_t localOffset();
    // Now + timeInHours (to the nearest millisecond), stored as the unlock instant.
    std::int64_t storeNextUnlock();
    void show(bool open);
    static void setText(const engine::Ref<engine::Text>& text, std::string value);
};

} // namespace game::ads
