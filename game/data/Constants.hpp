// Constants: the player's balances, sound flag, experience, level unlocks and stars, kept
// in the preference store under fixed keys with their defaults and limits, and the table
// of experience per player level. Everything is static; nothing creates one.
#pragma once

#include "game/data/Scenes.hpp"

#include <array>
#include <limits>
#include <string_view>

namespace game::data {

// a + b held to the range of int: every payout adds through this, so a balance at the top
// stays there instead of wrapping negative.
[[nodiscard]] constexpr int saturatingAdd(int a, int b) noexcept {
    constexpr long long most = std::numeric_limits<int>::max();
    constexpr long long least = std::numeric_limits<int>::min();
    const long long sum = static_cast<long long>(a) + b;
    return static_cast<int>(sum > most ? most : sum < least ? least : sum);
}

class Constants {
public:
    Constants() = delete;

    static constexpr int defaultCcash = 100; // Cash while "Cash" has never been written
    static constexpr int defaultCoins = 100; // Coins while "Coins" has never been written
    static constexpr int isSound = 1;        // "Sound" as IsSound reads it when absent
    static constexpr std::string_view levelPref = "Level";     // + level number: 1 = unlocked
    static constexpr std::string_view levelStarPrefs = "star"; // + level number: stars earned
    static constexpr int totalStars = 3;                       // most stars a level can have

    // Build indices of the first scenes.
    enum Scene { Splash = scenes::start, MainMenu = scenes::menu, Gameplay = scenes::tutorial };

    // Entry i is the least experience of player level i.
    static constexpr std::array<int, 12> playerLevelExperience = {
        0, 10, 110, 310, 500, 1000, 2000, 5000, 10000, 15000, 20000, 5000000};

    // The cash balance ("Cash"), defaultCcash when absent.
    [[nodiscard]] static int Cash();
    // Stores the cash balance; 0 or below is stored as 0.
    static void setCash(int value);
    // Pays `amount` into the cash balance (Cash(), so defaultCcash when absent); never
    // wraps, never below 0.
    static void addCash(int amount);
    // The coin balance ("Coins"), defaultCoins when absent.
    [[nodiscard]] static int Coins();
    // Stores the coin balance; 0 or below is stored as 0.
    static void setCoins(int value);
    // Pays `amount` into "Coins" read as 0 when absent (the reward payouts' reading, not
    // the accessor's default); never wraps, never below 0.
    static void addCoins(int amount);
    // Whether "Sound" (isSound when absent) is not 0.
    [[nodiscard]] static bool IsSound();
    // Stores 1 or 0 under "Sound".
    static void setIsSound(bool on);
    // Experience points ("playerXP"), 10 when absent.
    [[nodiscard]] static int playerXP();
    // Adds `amount` (an increment, not a new total) to "playerXP", read as 0 when absent.
    static void setPlayerXP(int amount);
    // The player level for playerXP(): the last level whose threshold it reaches, -1 below
    // the first.
    [[nodiscard]] static int playerLevel();
    // Unlocks level `levelNum` + 1; false, changing nothing, when it already was unlocked.
    static bool UnlockNextLevel(int levelNum);
    // Stars stored for a level, 0 when absent.
    [[nodiscard]] static int GetLevelStars(int levelNumber);
    // Stores `stars`, limited to 0..totalStars, as the level's star count (replacing what
    // was there) and returns the stored count.
    static int setLevelStars(int levelNumber, int stars);
};

} // namespace game::data
