// Scenes: the build indices and names by which the game's folders load one another's
// scenes. The indices are fixed by the build list; scenes the game adds later (a splash,
// test scenes) come after the last of these.
#pragma once

#include <string_view>

namespace game::data::scenes {

inline constexpr int start = 0;    // ad consent, then the menu
inline constexpr int menu = 1;     // main menu and its popups
inline constexpr int tutorial = 2; // the guided first match
inline constexpr int match = 3;    // the bomb-tag match
inline constexpr int run = 4;      // the obstacle run

inline constexpr std::string_view runName = "run"; // the match's next button loads by name

} // namespace game::data::scenes
