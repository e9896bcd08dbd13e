// The menu's free-cash offer: every opening asks first, the reward popup shows as soon as
// the video starts (the amount is paid when it ends), and without a video or an ad facade
// the no-video popup answers.
#include "../frontend/MenuTestScenes.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Constants.hpp"

#include "engine/services/Time.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

namespace {

using game::data::Constants;
using menutest::press;
using menutest::shown;

constexpr const char* kButton = "Canvas/BtnFreeCash";
constexpr const char* kPopup = "Canvas/PopupFreeCash";
constexpr const char* kQuestion = "Canvas/PopupFreeCash/Question";
constexpr const char* kReward = "Canvas/PopupFreeCash/Reward";
constexpr const char* kNoVideo = "Canvas/PopupFreeCash/NoVideo";
constexpr const char* kWatch = "Canvas/PopupFreeCash/Question/BtnWatch";

void expectOnly(const engine::testing::Harness& h, const char* panel) {
    for (const char* p : {kQuestion, kReward, kNoVideo})
        EXPECT_EQ(shown(h, p), p == panel) << p;
}

TEST(FreeCash, TheRewardShowsWhenTheVideoStartsAndTheCashComesWhenItEnds) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    press(h, kButton);
    ASSERT_TRUE(shown(h, kPopup));
    expectOnly(h, kQuestion);

    h.component<engine::Button>(kWatch)->press();
    h.runFrames(1); // the press; the video has only just started
    expectOnly(h, kReward);
    EXPECT_EQ(h.component<engine::Text>("Canvas/PopupFreeCash/Reward/Amount")->text(), "50");
    ASSERT_EQ(adstest::adOps(h, "showRewardedVideo").size(), 1u);
    EXPECT_EQ(game::ads::AdsManager::rewardType, "cash");
    EXPECT_EQ(Constants::Cash(), 100) << "nothing is paid before the end";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);

    h.runSeconds(5.2);
    EXPECT_EQ(Constants::Cash(), 150);
    press(h, "Canvas/PopupFreeCash/Reward/BtnOk");
    EXPECT_FALSE(shown(h, kPopup));
    press(h, kButton);
    expectOnly(h, kQuestion); // every opening asks again
}

TEST(FreeCash, WithoutAVideoOrWithoutTheFacadeTheNoVideoPopupAnswers) {
    for (const bool facade : {true, false}) {
        SCOPED_TRACE(facade ? "no video ready" : "no AdsManager");
        engine::testing::Harness h(adstest::options());
        if (facade) {
            menutest::enterMenuThroughStart(h);
            adstest::service().setOutcome(engine::AdOutcome::None);
        } else {
            menutest::enterMenuDirectly(h);
        }
        press(h, kButton);
        press(h, kWatch);
        expectOnly(h, kNoVideo);
        h.runSeconds(6);
        EXPECT_FALSE(engine::PlayerPrefs::hasKey("Cash"));
        press(h, "Canvas/PopupFreeCash/NoVideo/BtnOk");
        EXPECT_FALSE(shown(h, kPopup));
        press(h, kButton);
        expectOnly(h, kQuestion);
    }
}

} // namespace
