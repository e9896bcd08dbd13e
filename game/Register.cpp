#include "game/Register.hpp"

#include "game/data/Constants.hpp"

// Each subsystem folder that has components lists them in its Types.hpp.
#if __has_include("game/match/Types.hpp")
#include "game/match/Types.hpp"
#define FUSETAG_GAME_MATCH 1
#endif
#if __has_include("game/ads/Types.hpp")
#include "game/ads/Types.hpp"
#define FUSETAG_GAME_ADS 1
#endif
#if __has_include("game/frontend/Types.hpp")
#include "game/frontend/Types.hpp"
#define FUSETAG_GAME_FRONTEND 1
#endif
#include "game/run/Registration.hpp"

namespace game {

void registerTypes() {
    // Ads and the front end first: the match wires calls to them.
#ifdef FUSETAG_GAME_ADS
    ads::registerTypes();
#endif
#ifdef FUSETAG_GAME_FRONTEND
    frontend::registerTypes();
#endif
#ifdef FUSETAG_GAME_MATCH
    match::registerTypes();
#endif
    run::registerComponents();
}

} // namespace game
