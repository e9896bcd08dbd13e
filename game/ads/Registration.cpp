/*
 * Makes the ad facade, the timed chest and the free-cash popup known to the engine's registry by
 * name, each with its fields and operations. A single call does the work in order: the three
 * component types, then the facade's reward rows, then its class-state reset. The reset is added
 * once per process, however often the call is repeated.
 */
#include "game/ads/Registration.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/ads/ChestByTime.hpp"
#include "game/ads/FreeCash.hpp"

#include "engine/core/base/ClassState.hpp"
#include "engine/core/object/Reflection.hpp"

namespace game::ads {

// Each chain pairs a text with a member pointer. The compiler checks the pointer but not the text,
// so renaming a member leaves the old text in place and a misspelt one still builds.
void registerComponents() {
    // Requests with a reward type and an amount take two arguments, so they are called
    // from code, not wired.
    engine::Registry::instance()
        .add<AdsManager>("ads.AdsManager")
        .field("adsConcentPopup", &AdsManager::adsConcentPopup)
        .field("nextSceneName", &AdsManager::nextSceneName)
        .field("timeToLoadNextScene", &AdsManager::timeToLoadNextScene)
        .field("privacyPolicyUrl", &AdsManager::privacyPolicyUrl)
        .op("IsRewardedAd", &AdsManager::IsRewardedAd)
        .op("RewardVideo_Vumo", &AdsManager::RewardVideo_Vumo)
        .op("HideBanner_Vumo", &AdsManager::HideBanner_Vumo)
        .op("ShowBanner_Vumo", &AdsManager::ShowBanner_Vumo)
        .op("ShowAdds", &AdsManager::ShowAdds)
        .op("ShowInterstitial_Vumo", &AdsManager::ShowInterstitial_Vumo)
        .op("ShowBannerDelay", &AdsManager::ShowBannerDelay)
        .op("AcceptConsent", &AdsManager::AcceptConsent)
        .op("RejectConsent", &AdsManager::RejectConsent)
        .op("LoadNextScene", &AdsManager::LoadNextScene)
        .op("privacyPolicy", &AdsManager::privacyPolicy)
        .op("LogEvent", &AdsManager::LogEvent);

    // currentDate and targetDate are left out because they are clock readings the chest works out
    // while running, not settings.
    engine::Registry::instance()
        .add<ChestByTime>("ads.ChestByTime")
        .field("rewardCash", &ChestByTime::rewardCash)
        .field("timeInHours", &ChestByTime::timeInHours)
        .field("lockedObject", &ChestByTime::lockedObject)
        .field("unlockedObject", &ChestByTime::unlockedObject)
        .field("cashDisplayerText", &ChestByTime::cashDisplayerText)
        .field("hours", &ChestByTime::hours)
        .field("min", &ChestByTime::min)
        .field("sec", &ChestByTime::sec)
        .field("chestInfo", &ChestByTime::chestInfo)
        .field("recievedCash", &ChestByTime::recievedCash)
        .field("clearPrefs", &ChestByTime::clearPrefs)
        .op("GetReward", &ChestByTime::GetReward)
        .op("CompairTime", &ChestByTime::CompairTime)
        .op("Timer", &ChestByTime::Timer);

    // btnViewAdd takes no argument and passes the "cash" type and `reward` on itself, which is how
    // a wired button reaches the two-argument request.
    engine::Registry::instance()
        .add<FreeCash>("ads.FreeCash")
        .field("reward", &FreeCash::reward)
        .field("popupGetReward", &FreeCash::popupGetReward)
        .field("popupRewardNotAvailble", &FreeCash::popupRewardNotAvailble)
        .field("popupViewAddsConfirmation", &FreeCash::popupViewAddsConfirmation)
        .field("cash", &FreeCash::cash)
        .op("btnViewAdd", &FreeCash::btnViewAdd)
        .op("btnClosePopup", &FreeCash::btnClosePopup);

    // Runs on every call; a row set through Rewards replaces the earlier one, so a repeat adds no
    // second grant.
    AdsManager::registerRewards();

    // The initialiser of a local static runs only once, so a second call does not register the
    // same reset again.
    static const bool resetRegistered = [] {
        engine::testing::registerReset(&AdsManager::resetClassState);
        return true;
    }();
    (void)resetRegistered;
}

} // namespace game::ads
