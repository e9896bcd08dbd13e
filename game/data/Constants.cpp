#include "game/data/Constants.hpp"

#include "game/data/Keys.hpp"

#include "engine/services/PlayerPrefs.hpp"

#include <algorithm>
#include <string>

namespace game::data {

namespace {

using engine::PlayerPrefs;

constexpr int kDefaultPlayerXP = 10;

// A numbered key: the prefix followed directly by the number ("Level4", "star-1").
std::string numberedKey(std::string_view prefix, long long number) {
    return std::string(prefix) + std::to_string(number);
}

} // namespace

int Constants::Cash() {
    return PlayerPrefs::getInt(keys::Cash, defaultCcash);
}

void Constants::setCash(int value) {
    PlayerPrefs::setInt(keys::Cash, std::max(value, 0));
}

void Constants::addCash(int amount) {
    setCash(saturatingAdd(Cash(), amount));
}

int Constants::Coins() {
    return PlayerPrefs::getInt(keys::Coins, defaultCoins);
}

void Constants::setCoins(int value) {
    PlayerPrefs::setInt(keys::Coins, std::max(value, 0));
}

void Constants::addCoins(int amount) {
    setCoins(saturatingAdd(PlayerPrefs::getInt(keys::Coins, 0), amount));
}

bool Constants::IsSound() {
    return PlayerPrefs::getInt(keys::Sound, isSound) != 0;
}

void Constants::setIsSound(bool on) {
    PlayerPrefs::setInt(keys::Sound, on ? 1 : 0);
}

int Constants::playerXP() {
    return PlayerPrefs::getInt(keys::playerXP, kDefaultPlayerXP);
}

void Constants::setPlayerXP(int amount) {
    // The store holds 32 bits: a sum beyond them stays at the limit instead of wrapping.
    PlayerPrefs::setInt(keys::playerXP,
                        saturatingAdd(PlayerPrefs::getInt(keys::playerXP, 0), amount));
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
