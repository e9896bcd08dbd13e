// A guard for tests that change rows of the reward table.
#pragma once

#include "game/data/Rewards.hpp"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rewardtest {

// Reward-table rows changed for one test: the registered rows are put back at its end, as
// they outlive test engines.
class RewardRows {
public:
    RewardRows() = default;
    RewardRows(const RewardRows&) = delete;
    RewardRows& operator=(const RewardRows&) = delete;
    ~RewardRows() {
        for (auto it = grants_.rbegin(); it != grants_.rend(); ++it)
            game::data::Rewards::setGrant(it->first, it->second);
        for (auto it = music_.rbegin(); it != music_.rend(); ++it)
            game::data::Rewards::setMusic(it->first, it->second);
    }
    // `type` grants `grant` (or, given {}, has no row) until the end of the test.
    void grant(std::string_view type, game::data::Rewards::Grant grant) {
        grants_.emplace_back(std::string(type), game::data::Rewards::grant(type));
        game::data::Rewards::setGrant(type, std::move(grant));
    }
    void music(game::data::Rewards::Controller controller, game::data::Rewards::Music music) {
        music_.emplace_back(controller, game::data::Rewards::music(controller));
        game::data::Rewards::setMusic(controller, std::move(music));
    }

private:
    std::vector<std::pair<std::string, game::data::Rewards::Grant>> grants_;
    std::vector<std::pair<game::data::Rewards::Controller, game::data::Rewards::Music>> music_;
};

} // namespace rewardtest
