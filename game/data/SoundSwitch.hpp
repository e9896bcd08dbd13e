// The player's sound switch as every scene reads it: "sfx" 0 is sound on, any other value
// off, read at each sound decision.
#pragma once

#include "game/data/Keys.hpp"

#include "engine/services/PlayerPrefs.hpp"

namespace game::data {

[[nodiscard]] inline bool soundOn() {
    return engine::PlayerPrefs::getInt(keys::sfx) == 0;
}

} // namespace game::data
