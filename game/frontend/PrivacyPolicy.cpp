/*
 * Yes opens the address in privacyPolicyUrl and then deactivates the popup's own object; no
 * deactivates it without opening anything.
 */
#include "game/frontend/PrivacyPolicy.hpp"

#include "game/ads/AdsManager.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/services/Application.hpp"

namespace game::frontend {

void PrivacyPolicy::btnYes() {
    if (!ads::AdsManager::Instance())
        return;
    engine::Application::openURL(privacyPolicyUrl);
    gameObject().setActive(false);
}

void PrivacyPolicy::btnNo() {
    gameObject().setActive(false);
}

} // namespace game::frontend
