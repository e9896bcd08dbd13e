/*
 * Answers the menu's popup buttons by activating the matching object. Most handlers go through
 * show, which logs an error naming the empty field; the rate-us handler reaches its popup through
 * the shared RateUS_Popup instance and does nothing when that or its object is absent.
 */
#include "game/frontend/MainMenuButton.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/frontend/RateUS_Popup.hpp"

#include "engine/core/base/Log.hpp"

#include <string_view>

namespace game::frontend {

namespace {
void show(const engine::Ref<engine::GameObject>& popup, std::string_view field,
          const engine::Object* owner) {
    if (popup)
        popup->setActive(true);
    else
        engine::Log::error("MainMenuButton has no " + std::string(field) + " to show.", owner);
}
} // namespace

void MainMenuButton::OnClickExit() {
    show(popupExit, "popupExit", this);
    // Comes after show, so the exit question appears with or without an AdsManager.
    if (auto ads = ads::AdsManager::Instance())
        ads->ShowAdds();
}

void MainMenuButton::OnClickRateus() {
    RateUS_Popup* rate = RateUS_Popup::instance.get();
    if (rate && rate->popUp)
        rate->popUp->setActive(true);
}

void MainMenuButton::OnClickMoreGames() {
    show(popupMoreGame, "popupMoreGame", this);
}

void MainMenuButton::OnClickPrivcyPolicy() {
    show(popupPrivcyPolicy, "popupPrivcyPolicy", this);
}

void MainMenuButton::OnclickFacebook() {
    show(popupFacebook, "popupFacebook", this);
}

void MainMenuButton::OnClickbtnFreeCash() {
    show(popupFreeCash, "popupFreeCash", this);
}

} // namespace game::frontend
