#include "game/Register.hpp"

#include "game/ads/Registration.hpp"
#include "game/frontend/Registration.hpp"
#include "game/loading/Registration.hpp"
#include "game/match/Registration.hpp"
#include "game/run/Registration.hpp"
#include "game/ui/Registration.hpp"

namespace game {

void registerTypes() {
    // Ads and the front end first: the match wires calls to them.
    ads::registerComponents();
    frontend::registerComponents();
    match::registerComponents();
    run::registerComponents();
    ui::registerComponents();
    loading::registerComponents();
}

} // namespace game
