// RewardHooks: how the ad facade reaches scene controllers of folders that register
// themselves later (the run's manager, the character selection screen). Each of those
// folders fills its hooks from its registerTypes(); an empty hook means the folder is not
// in the build, and the facade then warns instead of granting the reward.
#pragma once

#include <functional>

namespace game::ads {

class RewardHooks {
public:
    RewardHooks() = delete;

    // A scene controller with background music, as the facade stops and restarts it
    // around a video.
    struct Music {
        std::function<bool()> exists;     // whether its shared instance still exists
        std::function<void()> stopSound;  // stops its music
        std::function<void()> startSound; // starts its music
        [[nodiscard]] bool live() const { return exists && exists(); }
    };

    // The run's manager (second in the order menu, run, match).
    static Music run;
    // "runRevive": revivePlayer of the run's manager.
    static std::function<void()> revivePlayer;
    // "unlockSkin": afterAdsStatus of the character selection screen.
    static std::function<void()> afterAdsStatus;
};

} // namespace game::ads
