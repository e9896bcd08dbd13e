/*
 * Each button closes the popup by deactivating its own object, which is not destroyed and can be
 * shown again.
 */
#include "game/frontend/MoreGames.hpp"

#include "game/ads/AdsManager.hpp"

#include "engine/core/object/GameObject.hpp"

namespace game::frontend {

void MoreGames::btnYes() {
    if (!ads::AdsManager::Instance())
        return;
    gameObject().setActive(false);
}

void MoreGames::btnNo() {
    gameObject().setActive(false);
}

} // namespace game::frontend
