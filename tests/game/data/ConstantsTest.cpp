// Constants over a fresh in-memory preference store: defaults, limits, the experience
// increment, player levels, level unlocks and stars.
#include "game/data/Constants.hpp"

#include "engine/services/PlayerPrefs.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace {

using engine::PlayerPrefs;
using game::data::Constants;

// Checks Constants from both sides: a setter or payout runs and the raw key is read through
// PlayerPrefs, or a raw key is planted and the getter is read. A test that touches the store
// builds a Harness first, and the expected defaults hold only on the empty store this gives.
// Getters supply a default for an absent key without storing it, so one key can read 100 through
// Constants and 0 directly. Several later tests turn on that gap.
TEST(Constants, FreshStoreReadsTheDefaultsAndWritesNothing) {
    engine::testing::Harness harness;
    EXPECT_EQ(Constants::Cash(), 100);
    EXPECT_EQ(Constants::Coins(), 100);
    EXPECT_TRUE(Constants::IsSound());
    EXPECT_EQ(Constants::playerXP(), 10);
    EXPECT_EQ(Constants::playerLevel(), 1);
    for (int level : {-1, 0, 1, 4, 99}) {
        EXPECT_EQ(Constants::GetLevelStars(level), 0) << "level " << level;
    }
    // Read directly, the keys other components use start at 0: sound on, no tutorial,
    // the first character, never left a match.
    for (const char* key : {"sfx", "tutorial", "skinNum", "firstTime", "Sound", "Coins"}) {
        EXPECT_EQ(PlayerPrefs::getInt(key), 0) << key;
    }
    // Reading a default must not store it.
    for (const char* key : {"Cash", "Coins", "Sound", "playerXP", "star4", "Level4"}) {
        // Runs after the getters above, so a getter that saved its default would show here as a
        // present key.
        EXPECT_FALSE(PlayerPrefs::hasKey(key)) << key;
    }
    // Catches preference events on keys that the loop above does not list.
    EXPECT_TRUE(harness.events("pref").empty());
}

struct BalanceCase {
    int written;
    int stored;
};

TEST(Constants, BalanceSettersNeverStoreBelowZero) {
    struct Balance {
        const char* key;
        std::function<void(int)> set;
        std::function<int()> get;
    };
    const Balance balances[] = {{"Cash", Constants::setCash, Constants::Cash},
                                {"Coins", Constants::setCoins, Constants::Coins}};
    // INT_MIN must become 0 like any other negative, while INT_MAX passes unchanged: the setters
    // have a lower limit only.
    const BalanceCase cases[] = {{-5, 0}, {0, 0}, {7, 7}, {1, 1}, {INT_MIN, 0}, {INT_MAX, INT_MAX}};
    for (const Balance& balance : balances) {
        for (const BalanceCase& c : cases) {
            // A new store per case means a setter that wrote nothing cannot pass on the value left
            // by the case before.
            engine::testing::Harness harness;
            balance.set(c.written);
            // The fallback -999 tells a stored 0 from an absent key, which a plain getInt would
            // also read as 0.
            EXPECT_EQ(PlayerPrefs::getInt(balance.key, -999), c.stored)
                << balance.key << " set to " << c.written;
            EXPECT_EQ(balance.get(), c.stored) << balance.key << " set to " << c.written;
        }
    }
}

TEST(Constants, SaturatingAddStopsAtTheLimitsOfInt) {
    struct Case {
        int a, b, sum;
    };
    // Only operands of the same sign can overflow, and those sums stay at the nearer limit. Mixed
    // signs give the exact sum even at the extremes: INT_MIN + INT_MAX is -1.
    const Case cases[] = {{1, 2, 3},
                          {INT_MAX - 1, 1, INT_MAX},
                          {INT_MAX, 300, INT_MAX},
                          {INT_MAX, INT_MAX, INT_MAX},
                          {INT_MAX, -1, INT_MAX - 1},
                          {INT_MIN, -1, INT_MIN},
                          {INT_MIN, INT_MAX, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(game::data::saturatingAdd(c.a, c.b), c.sum) << c.a << " + " << c.b;
}

TEST(Constants, PayoutsAtTheTopOfTheRangeKeepTheBalance) {
    engine::testing::Harness harness;
    // Cash has room for 10 more, so adding 300 would overflow a plain int sum; the payout stops at
    // INT_MAX instead of turning the balance negative.
    PlayerPrefs::setInt("Cash", INT_MAX - 10);
    PlayerPrefs::setInt("Coins", INT_MAX);
    Constants::addCash(300);
    Constants::addCoins(50);
    EXPECT_EQ(Constants::Cash(), INT_MAX);
    EXPECT_EQ(Constants::Coins(), INT_MAX);
    // The limit is an ordinary balance, not a stuck state: a negative payout still takes off
    // exactly 5.
    Constants::addCash(-5);
    EXPECT_EQ(Constants::Cash(), INT_MAX - 5);
}

TEST(Constants, PayoutsStartCashFromItsDefaultAndCoinsFromZero) {
    engine::testing::Harness harness;
    Constants::addCash(7);
    Constants::addCoins(7);
    // With no key stored, addCash builds on the getter's default, 100 + 7. addCoins builds on 0,
    // so the first payout moves the coins shown from 100 to 7.
    EXPECT_EQ(Constants::Cash(), 107);
    EXPECT_EQ(Constants::Coins(), 7);
}

TEST(Constants, BalancesAreKeptApart) {
    engine::testing::Harness harness;
    Constants::setCash(7);
    EXPECT_EQ(Constants::Coins(), 100);
    Constants::setCoins(3);
    EXPECT_EQ(Constants::Cash(), 7);
}

TEST(Constants, DirectCoinRewardStartsFromZeroNotTheDefault) {
    engine::testing::Harness harness;
    EXPECT_EQ(Constants::Coins(), 100);
    // The raw read gives 0 although the getter has just returned 100, so 50 is stored, not 150.
    // Once the key exists, the getter's default no longer plays a part.
    PlayerPrefs::setInt("Coins", PlayerPrefs::getInt("Coins") + 50);
    EXPECT_EQ(PlayerPrefs::getInt("Coins"), 50);
    EXPECT_EQ(Constants::Coins(), 50);
}

TEST(Constants, SoundFlagIsStoredAsOneOrZeroAndAnyNonZeroReadsOn) {
    engine::testing::Harness harness;
    Constants::setIsSound(false);
    // The fallback -1 proves that 0 was really written; an absent key would read as sound on.
    EXPECT_EQ(PlayerPrefs::getInt("Sound", -1), 0);
    EXPECT_FALSE(Constants::IsSound());
    Constants::setIsSound(true);
    EXPECT_EQ(PlayerPrefs::getInt("Sound", -1), 1);
    EXPECT_TRUE(Constants::IsSound());
    PlayerPrefs::setInt("Sound", 5);
    EXPECT_TRUE(Constants::IsSound());
    PlayerPrefs::setInt("Sound", -1);
    EXPECT_TRUE(Constants::IsSound());
}

TEST(Constants, PlayerXPSetterAddsToTheStoredValueReadAsZeroWhenAbsent) {
    engine::testing::Harness harness;
    // This setter is an increment. With the key absent it adds to 0, not to the getter's default
    // of 10, so a first gain of 5 moves the level from 1 to 0.
    Constants::setPlayerXP(5);
    EXPECT_EQ(PlayerPrefs::getInt("playerXP"), 5) << "5, not 10 + 5";
    EXPECT_EQ(Constants::playerXP(), 5);
    EXPECT_EQ(Constants::playerLevel(), 0);

    Constants::setPlayerXP(105);
    EXPECT_EQ(Constants::playerXP(), 110);
    EXPECT_EQ(Constants::playerLevel(), 2);
    Constants::setPlayerXP(0);
    EXPECT_EQ(Constants::playerXP(), 110);
    // Experience has no floor at 0: 110 - 111 is stored as -1, and any negative total reads as
    // level -1.
    Constants::setPlayerXP(-111);
    EXPECT_EQ(Constants::playerXP(), -1);
    EXPECT_EQ(Constants::playerLevel(), -1);
}

TEST(Constants, PlayerXPSumStopsAtTheLimitsOfTheStore) {
    engine::testing::Harness harness;
    // INT_MAX - 1 + 5 would overflow, so the sum stays at INT_MAX; the same holds downward at
    // INT_MIN.
    PlayerPrefs::setInt("playerXP", INT_MAX - 1);
    Constants::setPlayerXP(5);
    EXPECT_EQ(Constants::playerXP(), INT_MAX);
    EXPECT_EQ(Constants::playerLevel(), 11);
    PlayerPrefs::setInt("playerXP", INT_MIN + 1);
    Constants::setPlayerXP(-5);
    EXPECT_EQ(Constants::playerXP(), INT_MIN);
}

TEST(Constants, PlayerLevelIsTheLastThresholdReached) {
    struct Case {
        int xp;
        int level;
    };
    // Thresholds are inclusive, so each is tested with the value just below it: 109 is still level
    // 1 and 110 is level 2. Past 5000000 the level stays 11.
    const Case cases[] = {
        {INT_MIN, -1}, {-1, -1},      {0, 0},     {9, 0},     {10, 1},     {109, 1},
        {110, 2},      {309, 2},      {310, 3},   {499, 3},   {500, 4},    {999, 4},
        {1000, 5},     {1999, 5},     {2000, 6},  {4999, 6},  {5000, 7},   {9999, 7},
        {10000, 8},    {14999, 8},    {15000, 9}, {19999, 9}, {20000, 10}, {4999999, 10},
        {5000000, 11}, {INT_MAX, 11},
    };
    engine::testing::Harness harness;
    for (const Case& c : cases) {
        PlayerPrefs::setInt("playerXP", c.xp);
        EXPECT_EQ(Constants::playerLevel(), c.level) << "xp " << c.xp;
    }
}

TEST(Constants, UnlockNextLevelStoresOneUnderTheNextLevelOnce) {
    engine::testing::Harness harness;
    // The argument is the level just finished: 3 writes Level4 and leaves Level3 alone. The result
    // says whether this call did the unlocking, so a repeat returns false.
    EXPECT_TRUE(Constants::UnlockNextLevel(3));
    EXPECT_EQ(PlayerPrefs::getInt("Level4"), 1);
    EXPECT_FALSE(PlayerPrefs::hasKey("Level3"));
    EXPECT_FALSE(Constants::UnlockNextLevel(3));
    EXPECT_EQ(PlayerPrefs::getInt("Level4"), 1);
}

TEST(Constants, UnlockNextLevelKeysAndExistingValues) {
    engine::testing::Harness harness;
    // Any value but 0 counts as unlocked and is left alone.
    PlayerPrefs::setInt("Level7", 2);
    EXPECT_FALSE(Constants::UnlockNextLevel(6));
    EXPECT_EQ(PlayerPrefs::getInt("Level7"), 2);
    // 0 stored counts as locked.
    PlayerPrefs::setInt("Level8", 0);
    EXPECT_TRUE(Constants::UnlockNextLevel(7));
    EXPECT_EQ(PlayerPrefs::getInt("Level8"), 1);
    // Plain decimal digits, a minus sign for negatives, no separator.
    EXPECT_TRUE(Constants::UnlockNextLevel(-2));
    EXPECT_EQ(PlayerPrefs::getInt("Level-1"), 1);
    EXPECT_TRUE(Constants::UnlockNextLevel(-1));
    EXPECT_EQ(PlayerPrefs::getInt("Level0"), 1);
    // The next level is worked out in a type wider than int, so INT_MAX gives 2147483648 in the
    // key rather than an overflow.
    EXPECT_TRUE(Constants::UnlockNextLevel(INT_MAX));
    EXPECT_EQ(PlayerPrefs::getInt("Level2147483648"), 1);
}

TEST(Constants, LevelStarsAreLimitedToTotalStarsAndReplaced) {
    struct Case {
        int stars;
        int stored;
    };
    const Case cases[] = {{INT_MIN, 0}, {-1, 0}, {0, 0},   {1, 1},      {2, 2},
                          {3, 3},       {4, 3},  {100, 3}, {INT_MAX, 3}};
    engine::testing::Harness harness;
    for (const Case& c : cases) {
        // The setter returns the value it stored after limiting it to 0..3, so asking for 100
        // returns 3. All cases use level 7, so each write replaces the last.
        EXPECT_EQ(Constants::setLevelStars(7, c.stars), c.stored) << "stars " << c.stars;
        EXPECT_EQ(PlayerPrefs::getInt("star7", -999), c.stored) << "stars " << c.stars;
        EXPECT_EQ(Constants::GetLevelStars(7), c.stored) << "stars " << c.stars;
    }
    EXPECT_EQ(Constants::GetLevelStars(6), 0) << "other levels untouched";
    Constants::setLevelStars(-2, 2);
    EXPECT_EQ(PlayerPrefs::getInt("star-2"), 2);
    EXPECT_EQ(Constants::GetLevelStars(-2), 2);
}

TEST(Constants, GetLevelStarsReadsWhateverIsStored) {
    engine::testing::Harness harness;
    PlayerPrefs::setInt("star5", 9);
    // The limit of 3 is applied on writing only, so a 9 put directly in the store comes back as 9.
    EXPECT_EQ(Constants::GetLevelStars(5), 9) << "the getter does not limit";
}

} // namespace
