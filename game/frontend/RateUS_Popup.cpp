/*
 * Keeps one popup component across scene loads and decides when its question appears.
 * checkRateUSOrWarn hands on to CheckRateUS, which counts a visit; on the visit that shows the
 * popup it hides the later button, schedules its return and resets the count. The rate button
 * stores the flag that stops the counting.
 */
#include "game/frontend/RateUS_Popup.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/PlayerPrefs.hpp"

#include <string>

namespace game::frontend {

using engine::PlayerPrefs;

engine::Ref<RateUS_Popup> RateUS_Popup::instance;

void RateUS_Popup::awake() {
    if (!instance) {
        instance = this;
        engine::SceneManager::dontDestroyOnLoad(gameObject());
    } else if (instance.get() != this) {
        // The copy that comes with a reloaded scene: the first one keeps its count.
        engine::destroy(gameObject());
    }
}

void RateUS_Popup::checkRateUSOrWarn(std::string_view caller) {
    if (instance)
        instance->CheckRateUS();
    else
        engine::Log::warning(std::string(caller) + ": no RateUS_Popup; CheckRateUS skipped");
}

bool RateUS_Popup::CheckRateUS() {
    if (PlayerPrefs::getInt(isRated) != 0)
        return false;
    ++rateUScount;
    // With displayPopupAfter at 3, counts 1 to 3 return false and the fourth call opens the popup.
    if (rateUScount <= displayPopupAfter)
        return false;
    if (BtnLater)
        BtnLater->setActive(false);
    // The delayed call names its method by text, so renaming enableLater means changing this
    // string too.
    invoke("enableLater", laterDelay);
    rateUScount = 0;
    if (popUp)
        popUp->setActive(true);
    return true;
}

void RateUS_Popup::enableLater() {
    if (BtnLater)
        BtnLater->setActive(true);
}

void RateUS_Popup::SetGameAsRated() {
    PlayerPrefs::setInt(isRated, 1);
}

void RateUS_Popup::btnRateClick() {
    engine::Application::openURL(storeUrl());
    SetGameAsRated();
    if (popUp)
        popUp->setActive(false);
}

void RateUS_Popup::btnNoClick() {
    if (popUp)
        popUp->setActive(false);
}

std::string RateUS_Popup::storeUrl() const {
    return "https://" + storeHost + "/store/apps/details?id=" + engine::Application::identifier();
}

} // namespace game::frontend
