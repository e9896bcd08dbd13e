#include "game/ads/FreeCash.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Rewards.hpp"

#include <string>

namespace game::ads {

namespace {
void setShown(const engine::Ref<engine::GameObject>& popup, bool shown) {
    if (popup)
        popup->setActive(shown);
}
} // namespace

void FreeCash::onEnable() {
    setShown(popupViewAddsConfirmation, true);
    setShown(popupRewardNotAvailble, false);
    setShown(popupGetReward, false);
}

void FreeCash::btnViewAdd() {
    // The reward popup shows as soon as the video starts; the facade pays when it ends.
    AdsManager* ads = AdsManager::Instance().get();
    if (ads && ads->ShowRewardedAd(std::string(data::rewardTypes::cash), reward)) {
        if (cash)
            cash->setText(std::to_string(reward));
        setShown(popupGetReward, true);
    } else {
        setShown(popupRewardNotAvailble, true);
    }
    setShown(popupViewAddsConfirmation, false);
}

void FreeCash::btnClosePopup() {
    gameObject().setActive(false);
}

} // namespace game::ads
