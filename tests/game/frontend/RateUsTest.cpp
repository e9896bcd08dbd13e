// The rate-us popup across scene loads: one kept copy whose count runs on, opening after
// more than displayPopupAfter quiet calls (menu starts and result panels alike), the later
// button's delay, the store link, and rating or declining.
#include "MenuTestScenes.hpp"

#include "game/frontend/RateUS_Popup.hpp"

#include "engine/core/frame/Engine.hpp"
#include "engine/services/Application.hpp"
#include "engine/services/Time.hpp"

#include <gtest/gtest.h>

namespace {

using engine::PlayerPrefs;
using game::frontend::RateUS_Popup;
using menutest::press;
using menutest::shown;

constexpr const char* kPopup = "RateUsPopup/Popup";
constexpr const char* kLater = "RateUsPopup/Popup/Panel/BtnLater";

// Walks the engine's objects, those in the kept scene included, and skips the destroyed ones, so a
// surplus copy that has removed itself is not counted even if the walk still reaches it.
int rateUsCopies(engine::testing::Harness& h) {
    int n = 0;
    h.engine().forEachObject([&](engine::GameObject& o) {
        if (!o.isDestroyed() && o.getComponent<RateUS_Popup>())
            ++n;
    });
    return n;
}

// Two frames are enough for the load to happen and for the new menu's start to make its call, so
// the tests can read the count straight after.
void reloadMenu(engine::testing::Harness& h) {
    engine::SceneManager::loadScene("menu");
    h.runFrames(2);
}

// The count is 1 at the first menu and 3 after two reloads; the fourth start opens the popup and
// puts it back to 0.
TEST(RateUs, MenuStartsAreCountedAcrossLoadsByTheOneKeptCopy) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    engine::Ref<RateUS_Popup> first = RateUS_Popup::instance;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->rateUScount, 1);
    // Living in the kept scene is what lets this copy and its count outlast the loads.
    EXPECT_NE(h.engine().keptScene().findPath("RateUsPopup"), nullptr);

    reloadMenu(h);
    reloadMenu(h);
    EXPECT_TRUE(RateUS_Popup::instance == first) << "later copies remove themselves";
    EXPECT_EQ(rateUsCopies(h), 1);
    EXPECT_EQ(first->rateUScount, 3);
    EXPECT_FALSE(shown(h, kPopup));

    reloadMenu(h); // the fourth visit opens it
    EXPECT_TRUE(shown(h, kPopup));
    EXPECT_EQ(first->rateUScount, 0);
}

TEST(RateUs, OpensOnTheFourthCallWithTheLaterButtonHiddenForFourSeconds) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h); // call 1
    RateUS_Popup& rate = *RateUS_Popup::instance;
    EXPECT_FALSE(rate.CheckRateUS()); // 2, a result panel
    EXPECT_FALSE(rate.CheckRateUS()); // 3
    // Active before the opening, so the hidden state below is the opening's doing.
    ASSERT_TRUE(h.find(kLater)->activeSelf());
    EXPECT_TRUE(rate.CheckRateUS()); // 4
    EXPECT_TRUE(shown(h, kPopup));
    EXPECT_FALSE(h.find(kLater)->activeSelf());

    // Checks at 3.9 and then 4.1 seconds bracket the four-second delay.
    h.runSeconds(3.9);
    EXPECT_FALSE(h.find(kLater)->activeSelf());
    h.runSeconds(0.2);
    EXPECT_TRUE(h.find(kLater)->activeSelf()) << "4 s of game time later";

    press(h, kLater); // closes like the decline button
    EXPECT_FALSE(shown(h, kPopup));
    EXPECT_FALSE(PlayerPrefs::hasKey("isRated"));
    // The count starts again: calls 5..7 quiet, the 8th opens it.
    for (int call = 5; call <= 7; ++call)
        EXPECT_FALSE(rate.CheckRateUS()) << call;
    EXPECT_TRUE(rate.CheckRateUS());
}

TEST(RateUs, LaterButtonWaitsForGameTime) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    RateUS_Popup& rate = *RateUS_Popup::instance;
    // Puts the count at the limit, so the very next call opens the popup.
    rate.rateUScount = rate.displayPopupAfter;
    ASSERT_TRUE(rate.CheckRateUS());
    // Six seconds with game time stopped must not count towards the delay; the full four still
    // have to pass once it runs again, hence the 4.1 below.
    engine::Time::setTimeScale(0);
    h.runSeconds(6);
    EXPECT_FALSE(h.find(kLater)->activeSelf());
    engine::Time::setTimeScale(1);
    h.runSeconds(4.1);
    EXPECT_TRUE(h.find(kLater)->activeSelf());
}

TEST(RateUs, RatingOpensTheStorePageAndEndsTheCounting) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    RateUS_Popup& rate = *RateUS_Popup::instance;
    rate.rateUScount = 3;
    ASSERT_TRUE(rate.CheckRateUS());
    press(h, "RateUsPopup/Popup/Panel/BtnRate");
    EXPECT_EQ(menutest::urls(h),
              (std::vector<std::string>{"https://play.google.com/store/apps/details?id=" +
                                        engine::Application::identifier()}));
    // The link above is compared with whatever identifier() returns, so this pins that value
    // itself.
    EXPECT_EQ(engine::Application::identifier(), "com.fusetag.game");
    EXPECT_EQ(PlayerPrefs::getInt("isRated"), 1);
    EXPECT_FALSE(shown(h, kPopup));

    // Ten calls are well past the four that would open the popup for an unrated player.
    for (int i = 0; i < 10; ++i)
        EXPECT_FALSE(rate.CheckRateUS());
    EXPECT_EQ(rate.rateUScount, 0) << "nothing is counted once rated";
    reloadMenu(h);
    EXPECT_FALSE(shown(h, kPopup));
}

TEST(RateUs, DecliningStoresNothingAndANewLaunchCountsFromZero) {
    {
        // The inner block destroys the first harness before the second is built, which is what
        // makes the second a new launch.
        engine::testing::Harness h(adstest::options());
        menutest::enterMenuDirectly(h);
        RateUS_Popup::instance->rateUScount = 3;
        ASSERT_TRUE(RateUS_Popup::instance->CheckRateUS());
        // The menu's own start may store (the chest's first unlock instant); the press not.
        const std::size_t stored = h.events("pref").size();
        press(h, "RateUsPopup/Popup/Panel/BtnNo");
        EXPECT_FALSE(shown(h, kPopup));
        EXPECT_EQ(h.events("pref").size(), stored);
    }
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    // The one is this launch's own menu start.
    EXPECT_EQ(RateUS_Popup::instance->rateUScount, 1);
}

TEST(RateUs, TheMenuRateButtonOpensItAtOnceWithoutCounting) {
    engine::testing::Harness h(adstest::options());
    // Once isRated is set, CheckRateUS returns false and counts nothing, so the button has to open
    // the popup by another route; this is also why the count below is 0.
    PlayerPrefs::setInt("isRated", 1); // a rated player can still open it
    menutest::enterMenuDirectly(h);
    press(h, "Canvas/BtnRate");
    EXPECT_TRUE(shown(h, kPopup));
    EXPECT_TRUE(h.find(kLater)->activeSelf());
    EXPECT_EQ(RateUS_Popup::instance->rateUScount, 0);
    // The later button shows at once on this route, so no delayed enableLater call may be pending.
    EXPECT_FALSE(RateUS_Popup::instance->isInvoking("enableLater"));
}

} // namespace
