#include "game/ads/AdsManager.hpp"

#include "game/data/Constants.hpp"
#include "game/data/Keys.hpp"
#include "game/data/Rewards.hpp"

#include "engine/adservice/AdService.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/platform/Screen.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"

#include <array>

namespace game::ads {

using data::Rewards;
using engine::AdEvent;
using engine::AdService;
using engine::Log;
using engine::PlayerPrefs;
namespace rewardTypes = data::rewardTypes;

engine::Ref<AdsManager> AdsManager::instance;
std::optional<std::string> AdsManager::rewardType;
int AdsManager::reward = 0;

namespace {

constexpr float kConsentAnsweredDelay = 1; // seconds from the answer to the next scene

// A debug line of the facade: the service's tag, a space, the text.
void line(std::string_view text) {
    Log::info(std::string(AdService::tag) + " " + std::string(text));
}

// The first line of every event report: "<tag> <Delegate>:<event>\n<error>".
void eventLine(std::string_view delegate, AdEvent event, const std::string& error) {
    line(std::string(delegate) + ":" + std::string(engine::adEventName(event)) + "\n" + error);
}

// The reward types that another folder grants, with who grants them: when that folder has
// filled no row (it is not in this build), the facade says so instead of granting.
struct ForeignReward {
    std::string_view type;
    std::string_view target;
};
constexpr std::array kForeignRewards = {
    ForeignReward{rewardTypes::unlockSkin, "the character selection screen"},
    ForeignReward{rewardTypes::time, "the match's manager"},
    ForeignReward{rewardTypes::run, "the match's manager"},
    ForeignReward{rewardTypes::pass, "the match's manager"},
    ForeignReward{rewardTypes::runRevive, "the run's manager"},
};

void warnNoTarget(std::string_view type) {
    for (const ForeignReward& r : kForeignRewards)
        if (r.type == type) {
            Log::warning(std::string(AdService::tag) + " The \"" + std::string(type) +
                         "\" reward has no target: " + std::string(r.target) +
                         " is not in this build; nothing is granted.");
            return;
        }
}

} // namespace

// ------------------------------------------------------------------ instance

engine::Ref<AdsManager> AdsManager::Instance() {
    if (!instance)
        instance = engine::findObjectOfType<AdsManager>();
    return instance;
}

engine::Ref<AdsManager> AdsManager::instanceOrWarn(std::string_view call) {
    engine::Ref<AdsManager> ads = Instance();
    if (!ads)
        Log::warning("No AdsManager is loaded (the scene was started without the start "
                     "scene); " +
                     std::string(call) + " is skipped.");
    return ads;
}

void AdsManager::resetClassState() {
    instance.reset();
    rewardType.reset();
    reward = 0;
}

// ------------------------------------------------------------------ start of a launch

void AdsManager::awake() {
    if (!PlayerPrefs::hasKey(data::keys::IsFirstTime))
        PlayerPrefs::setInt(data::keys::IsFirstTime, 1);
    if (!PlayerPrefs::hasKey(data::keys::IsFirstTimePlayed))
        PlayerPrefs::setInt(data::keys::IsFirstTimePlayed, 1);
    engine::SceneManager::dontDestroyOnLoad(gameObject());
    engine::Screen::setSleepTimeout(engine::Screen::NeverSleep);

    // Its presence alone means the question was answered, whatever the answer.
    const bool answered = PlayerPrefs::hasKey(data::keys::isConsentYes);
    if (adsConcentPopup)
        adsConcentPopup->setActive(!answered);
    else if (!answered)
        Log::error("AdsManager has no consent popup to ask with; the game waits for an answer "
                   "that cannot be given.",
                   this);
    if (answered)
        invoke("LoadNextScene", timeToLoadNextScene);
}

void AdsManager::start() {
    AdService& service = AdService::current();
    service.setConsent(true);
    // Read before the player can answer: a first-launch answer reaches the service only at
    // the next launch.
    service.setConsent(PlayerPrefs::getInt(data::keys::isConsentYes) == 1);
    service.setUnderAgeOfConsent(false);
    service.setLogging(true);
    service.initialize();
    service.setBannerHandler(&AdsManager::onBannerEvent);
    service.setInterstitialHandler(&AdsManager::onInterstitialEvent);
    engine::Ref<AdsManager> self(this);
    service.setRewardedVideoHandler([self](AdEvent event, const std::string& error) {
        if (AdsManager* ads = self.get())
            ads->onRewardedVideoEvent(event, error);
    });
}

void AdsManager::AcceptConsent() {
    answerConsent(1);
}

void AdsManager::RejectConsent() {
    answerConsent(0);
}

void AdsManager::answerConsent(int answer) {
    if (adsConcentPopup)
        adsConcentPopup->setActive(false);
    PlayerPrefs::setInt(data::keys::isConsentYes, answer);
    invoke("LoadNextScene", kConsentAnsweredDelay);
}

void AdsManager::changeConsent(bool consent) {
    PlayerPrefs::setInt(data::keys::isConsentYes, consent ? 1 : 0);
    AdService::current().setConsent(consent);
}

void AdsManager::LoadNextScene() {
    engine::SceneManager::loadScene(nextSceneName);
}

// ------------------------------------------------------------------ requests

bool AdsManager::IsRewardedAd() {
    return AdService::current().isRewardedVideoReady();
}

void AdsManager::ShowRewardedAdd(std::string type, int amount) {
    rewardType = std::move(type);
    reward = amount;
    AdService& service = AdService::current();
    if (!service.isRewardedVideoReady()) {
        line("Reward video ad has not been cached.");
        return;
    }
    engine::Time::setTimeScale(0);
    Rewards::stopMusic();
    service.showRewardedVideo();
}

bool AdsManager::ShowRewardedAd(std::string _rewardType, int _reward) {
    rewardType = std::move(_rewardType);
    reward = _reward;
    return RewardVideo_Vumo();
}

bool AdsManager::RewardVideo_Vumo() {
    AdService& service = AdService::current();
    if (!service.isRewardedVideoReady()) {
        line("Reward video ad has not been cached.");
        return false;
    }
    service.showRewardedVideo("Levels");
    return true;
}

void AdsManager::HideBanner_Vumo() {
    AdService::current().hideBanner();
}

void AdsManager::ShowBanner_Vumo() {
    AdService::current().showBanner();
}

void AdsManager::ShowAdds() {
    // Deliberately empty: results and the exit button ask for an ad, and none is shown.
}

void AdsManager::ShowInterstitial_Vumo() {
    AdService& service = AdService::current();
    if (!service.isInterstitialReady()) {
        line("Interstitial ad has not been cached.");
        return;
    }
    engine::Time::setTimeScale(0);
    Rewards::stopMusic();
    service.showInterstitial();
}

void AdsManager::ShowBannerDelay() {
    AdService::current().setBannerPosition(engine::BannerPosition::Bottom);
    ShowBanner_Vumo();
}

void AdsManager::privacyPolicy() {
    engine::Application::openURL(privacyPolicyUrl);
}

void AdsManager::LogEvent(std::string /*Information*/) {
    Log::info("LogSentByolvex");
}

// ------------------------------------------------------------------ events

void AdsManager::onBannerEvent(AdEvent event, const std::string& error) {
    eventLine("BannerdDelegate", event, error);
    switch (event) {
    case AdEvent::Closed:
        line("Banner advertising has been closed.");
        break;
    case AdEvent::Clicked:
        line("Banner advertising has been clicked.");
        break;
    case AdEvent::Shown:
        line("Banner advertising has been shown.");
        break;
    case AdEvent::ShowFailed:
        line("Banner advertising show failed, the error message:" + error);
        break;
    default:
        break;
    }
}

void AdsManager::onInterstitialEvent(AdEvent event, const std::string& error) {
    eventLine("InterstitialAdDelegate", event, error);
    switch (event) {
    case AdEvent::Closed:
        engine::Time::setTimeScale(1);
        Rewards::startMusic();
        line("Interstital advertising has been closed.");
        break;
    case AdEvent::ShowFailed:
        engine::Time::setTimeScale(1);
        Rewards::startMusic();
        line("Interstital advertising show failed, the error message:" + error);
        break;
    case AdEvent::Clicked:
        line("Interstital advertising has been clicked.");
        break;
    case AdEvent::Shown:
        line("Interstital advertising has been shown.");
        break;
    default:
        break;
    }
}

void AdsManager::onRewardedVideoEvent(AdEvent event, const std::string& error) {
    eventLine("RewardVideoDelegate", event, error);
    switch (event) {
    case AdEvent::Closed:
        // Closed before its end: time resumes, the music stopped by the request stays off.
        line("Reward video advertising has been closed.");
        engine::Time::setTimeScale(1);
        break;
    case AdEvent::Finished:
        line("Reward video advertising has been played finish, give rewards to the player.");
        engine::Time::setTimeScale(1);
        Rewards::startMusic();
        dispatchReward(rewardType);
        break;
    case AdEvent::Clicked:
        line("Reward video advertising has been clicked.");
        break;
    case AdEvent::Shown:
        line("Reward video advertising has shown successful.");
        break;
    case AdEvent::ShowFailed:
        line("Reward video advertising show failed, the error message:" + error);
        engine::Time::setTimeScale(1);
        break;
    default:
        break;
    }
}

// ------------------------------------------------------------------ reward dispatch

void AdsManager::registerRewards() {
    // The free-cash offer shows the amount it asked for; this is where it is paid.
    Rewards::setGrant(rewardTypes::cash, [] { data::Constants::addCash(reward); });
    // Coins read directly (absent is 0, not the accessor's 100); cash through its accessor
    // (absent is 100).
    Rewards::setGrant(rewardTypes::cashandgold, [] {
        data::Constants::addCoins(50);
        data::Constants::addCash(300);
    });
    // "gold" and "continue" are reward types without an effect: no row.
}

void AdsManager::dispatchReward(const std::optional<std::string>& type) {
    if (!type)
        return;
    const std::string& t = *type;
    // The facade's own part of an unlock: the counter goes up before the selection screen
    // is told to show it.
    if (t == rewardTypes::unlockSkin) {
        const std::string counter = PlayerPrefs::getString(data::keys::unlockKey);
        PlayerPrefs::setInt(counter, data::saturatingAdd(PlayerPrefs::getInt(counter), 1));
    }
    // The targets are called without testing their instances: each type is requested only
    // while its target's scene is loaded. A dead instance throws, and the service logs it.
    if (const Rewards::Grant grant = Rewards::grant(t))
        grant();
    else
        warnNoTarget(t);
}

} // namespace game::ads
