// The reward table: rows keyed by exact text, music in the fixed order menu, run, match
// whatever the order of filling, and rows that outlive a new test engine.
#include "RewardRows.hpp"

#include "game/data/Rewards.hpp"

#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using game::data::Rewards;
using Controller = Rewards::Controller;

TEST(Rewards, MusicGoesMenuRunMatchAndSkipsControllersThatAreGoneOrUnfilled) {
    rewardtest::RewardRows rows;
    std::vector<std::string> calls;
    bool runLive = false;
    auto row = [&](std::string name, const bool* live) {
        return Rewards::Music{.exists = [live] { return *live; },
                              .stopSound = [&calls, name] { calls.push_back(name + ".stop"); },
                              .startSound = [&calls, name] { calls.push_back(name + ".start"); }};
    };
    const bool yes = true;
    // Filled in reverse: the order is the table's, not the registrations'.
    rows.music(Controller::match, row("match", &yes));
    rows.music(Controller::run, row("run", &runLive));
    rows.music(Controller::menu, row("menu", &yes));

    Rewards::stopMusic();
    EXPECT_EQ(calls, (std::vector<std::string>{"menu.stop", "match.stop"}));

    calls.clear();
    runLive = true;
    rows.music(Controller::menu, {});
    Rewards::startMusic();
    EXPECT_EQ(calls, (std::vector<std::string>{"run.start", "match.start"}));
}

TEST(Rewards, GrantRowsMatchExactTextAndOutliveANewEngine) {
    rewardtest::RewardRows rows;
    int granted = 0;
    rows.grant("time", [&] { ++granted; });
    for (const char* other : {"Time", "time ", "", "tim"})
        EXPECT_FALSE(Rewards::grant(other)) << other;

    {
        // A new engine resets the class-wide state; the rows are registration, not state.
        engine::testing::Harness h;
        Rewards::Grant grant = Rewards::grant("time");
        ASSERT_TRUE(grant);
        grant();
    }
    EXPECT_EQ(granted, 1);

    rows.grant("time", {});
    EXPECT_FALSE(Rewards::grant("time"));
}

} // namespace
