/*
 * Both buttons deactivate the popup's own object, so showing it again takes a setActive(true) from
 * elsewhere.
 */
#include "game/frontend/_MoreGames.hpp"

#include "game/ads/AdsManager.hpp"

#include "engine/core/GameObject.hpp"

namespace game::frontend {

void _MoreGames::btnYes() {
    if (!ads::AdsManager::Instance())
        return;
    gameObject().setActive(false);
}

void _MoreGames::btnNo() {
    gameObject().setActive(false);
}

} // namespace game::frontend
