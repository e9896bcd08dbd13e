// Keys: the name of every value the game keeps in the preference store, in one place,
// so that no folder spells a key of its own. Numbered keys ("Level" + n) are formed by
// Constants; the unlock counters are named by the selection screen's scene values.
#pragma once

#include <string_view>

namespace game::data::keys {

inline constexpr std::string_view sfx = "sfx";                   // 0 = sound on, else off
inline constexpr std::string_view Sound = "Sound";               // second sound flag, 1 = on
inline constexpr std::string_view skinNum = "skinNum";           // index of the selected character
inline constexpr std::string_view tutorial = "tutorial";         // 1 = tutorial completed
inline constexpr std::string_view firstTime = "firstTime";       // 1 = left a match by home/retry
inline constexpr std::string_view isRated = "isRated";           // 1 = the player chose to rate
inline constexpr std::string_view isConsentYes = "isConsentYes"; // consent answer, 1 = yes
inline constexpr std::string_view IsFirstTime = "IsFirstTime";   // first-launch marker
inline constexpr std::string_view IsFirstTimePlayed = "IsFirstTimePlayed"; // second marker
inline constexpr std::string_view UnlockChestTime = "UnlockChestTime";     // chest opening instant
inline constexpr std::string_view unlockKey = "unlockKey";         // counter key of the last unlock
inline constexpr std::string_view Coins = "Coins";                 // coin balance
inline constexpr std::string_view Cash = "Cash";                   // cash balance
inline constexpr std::string_view playerXP = "playerXP";           // experience points
inline constexpr std::string_view musicVolume = "musicVolume";     // music bus, 0..100 percent
inline constexpr std::string_view effectsVolume = "effectsVolume"; // effects bus, 0..100 percent

} // namespace game::data::keys
