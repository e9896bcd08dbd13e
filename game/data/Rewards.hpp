// Rewards: the reward dispatch table. Each folder fills its rows when it registers: what a
// rewarded video watched to the end grants for a reward type, and the scene controllers
// whose music the ad facade stops and restarts around a video. The facade reaches the other
// folders only through this table. Rows are filled at registration and kept for the whole
// process (test engines come and go; the rows stay).
#pragma once

#include <functional>
#include <string_view>

namespace game::data {

// The reward types that code names (a requester, the facade or a target). Scene values
// (the match's offer buttons) carry the same texts.
namespace rewardTypes {
inline constexpr std::string_view unlockSkin = "unlockSkin";   // a locked character's counter
inline constexpr std::string_view cash = "cash";               // the free-cash offer
inline constexpr std::string_view time = "time";               // the match's extra time
inline constexpr std::string_view run = "run";                 // the match's speed run
inline constexpr std::string_view pass = "pass";               // the match passes the bomb on
inline constexpr std::string_view runRevive = "runRevive";     // the run's revive
inline constexpr std::string_view cashandgold = "cashandgold"; // coins and cash
} // namespace rewardTypes

class Rewards {
public:
    Rewards() = delete;

    // What a finished video grants for one reward type.
    using Grant = std::function<void()>;

    // A scene controller with background music.
    struct Music {
        std::function<bool()> exists;     // whether its shared instance still exists
        std::function<void()> stopSound;  // stops its music
        std::function<void()> startSound; // starts its music
    };

    // The controllers with music, in the order the facade stops and starts them.
    enum class Controller { menu, run, match };

    // Fills the row of `type` (exact, case-sensitive text), replacing what was there; an
    // empty grant empties the row.
    static void setGrant(std::string_view type, Grant grant);
    // The grant filled for `type`; empty when no folder filled one.
    [[nodiscard]] static Grant grant(std::string_view type);

    // Fills the music row of `controller`, replacing what was there; {} empties it.
    static void setMusic(Controller controller, Music music);
    [[nodiscard]] static Music music(Controller controller);

    // Stops, or starts, the music of every filled controller whose instance exists, in the
    // order menu, run, match.
    static void stopMusic();
    static void startMusic();
};

} // namespace game::data
