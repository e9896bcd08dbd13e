// AdsManager: the game's only door to the ad service. Created with the start scene and kept
// across every later load: it stores the first-run markers, asks for consent, sets the
// service up, takes the rewarded-video requests of the offers (pausing the game around the
// pausing kind) and grants the pending reward when a video is watched to the end.
#pragma once

#include "engine/adservice/AdTypes.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace game::ads {

class AdsManager : public engine::Behaviour {
public:
    // The consent popup; its accept button calls AcceptConsent, its reject button
    // RejectConsent.
    engine::Ref<engine::GameObject> adsConcentPopup;
    // The scene that follows the start scene.
    std::string nextSceneName = "LoadNextScene";
    // Seconds before the next scene loads when consent was answered on an earlier launch.
    float timeToLoadNextScene = 3;
    // The page privacyPolicy opens (http or https).
    std::string privacyPolicyUrl = "https://fusetag.example.com/privacy";

    // The object Instance found last.
    static engine::Ref<AdsManager> instance;
    // The pending reward: type and amount of the latest request, through either request
    // operation; none until the first request, never cleared.
    static std::optional<std::string> rewardType;
    static int reward;

    // The cached AdsManager while it exists; otherwise the first one in the loaded scenes
    // (cached), or an empty Ref when there is none.
    [[nodiscard]] static engine::Ref<AdsManager> Instance();
    // Instance for callers that do not test for it: when there is none (a scene started
    // without the start scene), warns that `call` is skipped and returns an empty Ref.
    [[nodiscard]] static engine::Ref<AdsManager> instanceOrWarn(std::string_view call);

    // Creation: first-run markers, kept across loads, screen kept awake, consent popup
    // shown or the next scene scheduled.
    void awake() override;
    // First frame: sets the ad service up and registers the event handlers.
    void start() override;

    // Whether the ad service has a rewarded video ready.
    [[nodiscard]] bool IsRewardedAd();
    // The pausing request: stores the pending reward; when a video is ready, stops game
    // time and the scene music and shows it.
    void ShowRewardedAdd(std::string rewardType, int reward);
    // The non-pausing request: stores the pending reward and shows a video when one is
    // ready; true when it was shown.
    bool ShowRewardedAd(std::string _rewardType, int _reward);
    // Shows a rewarded video with the placement "Levels" when one is ready.
    bool RewardVideo_Vumo();
    void HideBanner_Vumo();
    void ShowBanner_Vumo();
    // Shows no ad: the result panels and the menu's exit button call it.
    void ShowAdds();
    // Shows an interstitial when one is ready, pausing game time and music.
    void ShowInterstitial_Vumo();
    // Aligns the banner to the bottom edge, then shows it.
    void ShowBannerDelay();
    void AcceptConsent();
    void RejectConsent();
    // A consent answer changed later (the menu's settings): stored and passed to the ad
    // service at once; the scene stays where it is.
    static void changeConsent(bool consent);
    // Loads nextSceneName (scheduled by name).
    void LoadNextScene();
    // Opens privacyPolicyUrl.
    void privacyPolicy();
    // Writes a fixed line; the argument is not used.
    void LogEvent(std::string Information);

    // The service's event handlers.
    static void onBannerEvent(engine::AdEvent event, const std::string& error);
    static void onInterstitialEvent(engine::AdEvent event, const std::string& error);
    void onRewardedVideoEvent(engine::AdEvent event, const std::string& error);

    // Grants the reward that `type` selects through the reward table; a type that another
    // folder grants and that has no row is reported, any other type grants nothing.
    static void dispatchReward(const std::optional<std::string>& type);
    // Fills the facade's own rows of the reward table ("cash", "cashandgold").
    static void registerRewards();

    // Clears the class-wide state (a new test engine).
    static void resetClassState();

private:
    void answerConsent(int answer);
};

} // namespace game::ads
