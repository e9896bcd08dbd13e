#include "game/data/Constants.hpp"

#include "engine/services/PlayerPrefs.hpp"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

namespace game::data {

namespace {

using engine::PlayerPrefs;

constexpr std::string_view kCash = "Cash";
constexpr std::string_view kCoins = "Coins";
constexpr std::string_view kSound = "Sound";
constexpr std::string_view kPlayerXP = "playerXP";
constexpr int kDefaultPlayerXP = 10;

// A numbered key: the prefix followed directly by the number ("Level4", "star-1").
std::string numberedKey(std::string_view prefix, long long number) {
    return std::string(prefix) + std::to_string(number);
}

} // namespace

int Constants::Cash() {
    return PlayerPrefs::getInt(kCash, defaultCcash);
}

void Constants::setCash(int value) {
    PlayerPrefs::setInt(kCash, std::max(value, 0));
}

int Constants::Coins() {
    return PlayerPrefs::getInt(kCoins, defaultCoins);
}

void Constants::setCoins(int value) {
    PlayerPrefs::setInt(kCoins, std::max(value, 0));
}

bool Constants::IsSound() {
    return PlayerPrefs::getInt(kSound, isSound) != 0;
}

void Constants::setIsSound(bool on) {
    PlayerPrefs::setInt(kSound, on ? 1 : 0);
}

int Constants::playerXP() {
    return PlayerPrefs::getInt(kPlayerXP, kDefaultPlayerXP);
}

void Constants::setPlayerXP(int amount) {
    // The store holds 32 bits: a sum beyond them stays at the limit instead of wrapping.
    std::int64_t sum = std::int64_t{PlayerPrefs::getInt(kPlayerXP, 0)} + amount;
    sum = std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max());
    PlayerPrefs::setInt(kPlayerXP, static_cast<int>(sum));
}

int Constants::playerLevel() {
    const int xp = playerXP();
    for (std::size_t i = 0; i < playerLevelExperience.size(); ++i) {
        if (xp < playerLevelExperience[i]) {
            return static_cast<int>(i) - 1;
        }
    }
    return static_cast<int>(playerLevelExperience.size()) - 1;
}

bool Constants::UnlockNextLevel(int levelNum) {
    // Widened so the level after INT_MAX is "Level2147483648", not an overflow.
    const std::string key = numberedKey(levelPref, static_cast<long long>(levelNum) + 1);
    if (PlayerPrefs::getInt(key, 0) != 0) {
        return false;
    }
    PlayerPrefs::setInt(key, 1);
    return true;
}

int Constants::GetLevelStars(int levelNumber) {
    return PlayerPrefs::getInt(numberedKey(levelStarPrefs, levelNumber), 0);
}

int Constants::setLevelStars(int levelNumber, int stars) {
    // A count below 0 means nothing either, so it is limited on both sides.
    const int stored = std::clamp(stars, 0, totalStars);
    PlayerPrefs::setInt(numberedKey(levelStarPrefs, levelNumber), stored);
    return stored;
}

} // namespace game::data
