// The menu's popups on the real menu scene: exit, social page (the app when installed,
// else the web page), privacy policy and more games, with and without an AdsManager.
#include "MenuTestScenes.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/frontend/facebook.hpp"
#include "game/frontend/popupExit.hpp"

#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

using menutest::press;
using menutest::shown;
using menutest::urls;

// Presses the real menu's buttons and checks which popup is visible, which links went to the
// system and whether the engine was asked to quit. How a test enters the menu matters: through the
// start scene an AdsManager exists, which the yes buttons of the social, privacy and more games
// popups need, while the direct way leaves it out. Installed packages are fixed when the harness
// is made, so a different list takes a new harness.
constexpr const char* kExit = "Canvas/PopupExit";
constexpr const char* kFacebook = "Canvas/PopupFacebook";
constexpr const char* kPrivacy = "Canvas/PopupPrivacy";
constexpr const char* kMoreGames = "Canvas/PopupMoreGames";

// All four popups keep their buttons at the same place below them, so "Canvas/PopupExit" gives
// "Canvas/PopupExit/Panel/BtnYes".
std::string yes(const char* popup) {
    return std::string(popup) + "/Panel/BtnYes";
}
std::string no(const char* popup) {
    return std::string(popup) + "/Panel/BtnNo";
}

TEST(MenuPopups, EachMenuButtonShowsItsPopupAndNoClosesIt) {
    struct Case {
        const char* button;
        const char* popup;
    };
    // One harness serves all four cases, so each popup has to be closed again before the next
    // button is pressed.
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    for (const Case c :
         {Case{"Canvas/BtnExit", kExit}, Case{"Canvas/BtnFacebook", kFacebook},
          Case{"Canvas/BtnPrivacy", kPrivacy}, Case{"Canvas/BtnMoreGames", kMoreGames}}) {
        SCOPED_TRACE(c.popup);
        EXPECT_FALSE(shown(h, c.popup));
        press(h, c.button);
        EXPECT_TRUE(shown(h, c.popup));
        press(h, no(c.popup));
        EXPECT_FALSE(shown(h, c.popup));
    }
    // Opening and declining has no side effect in any of the popups, the exit popup included.
    EXPECT_TRUE(urls(h).empty());
    EXPECT_FALSE(h.engine().quitRequested());
}

TEST(MenuPopups, ExitShowsOneOfItsDescriptionsAndYesQuits) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    auto* exit = h.component<game::frontend::popupExit>(kExit);
    ASSERT_NE(exit, nullptr);
    ASSERT_TRUE(exit->showRandomDescriptions);
    // With fewer than two texts the loop below could not tell a random pick from a fixed one.
    ASSERT_GE(exit->descritions.size(), 2u);
    std::set<std::string> seen;
    // Thirty openings make a missed text very unlikely: with two equally likely texts it would
    // happen about twice in a billion runs. More texts in the scene raise that chance.
    for (int i = 0; i < 30; ++i) {
        press(h, "Canvas/BtnExit");
        const std::string text = exit->descriptionText->text();
        EXPECT_NE(std::find(exit->descritions.begin(), exit->descritions.end(), text),
                  exit->descritions.end())
            << text;
        seen.insert(text);
        press(h, no(kExit));
    }
    // The set drops repeats, so this also needs the texts in the scene to differ from each other.
    EXPECT_EQ(seen.size(), exit->descritions.size()) << "every description comes up";

    press(h, "Canvas/BtnExit");
    press(h, yes(kExit));
    EXPECT_TRUE(h.engine().quitRequested());
}

TEST(MenuPopups, ExitWithoutDescriptionsToPickLogsAndKeepsTheText) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuDirectly(h);
    auto* exit = h.component<game::frontend::popupExit>(kExit);
    // Taken before the first opening, as an opening is what may replace the text.
    const std::string before = exit->descriptionText->text();
    exit->descritions.clear();
    press(h, "Canvas/BtnExit");
    // An empty list costs only the new text: the popup still opens, with an error in the log.
    EXPECT_TRUE(shown(h, kExit));
    EXPECT_EQ(exit->descriptionText->text(), before);
    EXPECT_TRUE(h.logged(engine::LogLevel::Error, "has none"));

    // Now there is a text to pick but picking is switched off, so the flag alone must keep the old
    // text.
    exit->showRandomDescriptions = false;
    exit->descritions = {"never shown"};
    // Closes the popup so that the next press is a real opening.
    press(h, no(kExit));
    press(h, "Canvas/BtnExit");
    EXPECT_EQ(exit->descriptionText->text(), before);
}

TEST(MenuPopups, SocialPageOpensInTheAppWhenItIsInstalled) {
    // The wanted package comes second, so the search has to go past the first entry.
    engine::testing::Harness h(adstest::options({"com.example.other", "com.facebook.katana"}));
    menutest::enterMenuThroughStart(h);
    auto* page = h.component<game::frontend::facebook>(kFacebook);
    ASSERT_NE(page, nullptr);
    press(h, "Canvas/BtnFacebook");
    press(h, yes(kFacebook));
    // Comparing the whole list also proves that the web page was not opened as well.
    EXPECT_EQ(urls(h), (std::vector<std::string>{"fb://page/" + page->pageId}));
    EXPECT_TRUE(shown(h, kFacebook)) << "the popup stays open";
}

TEST(MenuPopups, SocialPageOpensTheWebPageWithoutTheApp) {
    engine::testing::Harness h(adstest::options({"com.example.other"}));
    menutest::enterMenuThroughStart(h);
    auto* page = h.component<game::frontend::facebook>(kFacebook);
    press(h, "Canvas/BtnFacebook");
    press(h, yes(kFacebook));
    // The same page id is used for both ways, here appended to the web address.
    EXPECT_EQ(urls(h), (std::vector<std::string>{page->webPageAddress + page->pageId}));
    // rfind with start position 0 can match only at the beginning, so this is a prefix test.
    EXPECT_EQ(urls(h)[0].rfind("https://", 0), 0u);
}

TEST(MenuPopups, InstalledPackageTestWalksTheWholeList) {
    struct Case {
        std::vector<std::string> installed;
        bool present;
    };
    // The second list holds names that resemble the wanted one, even one that begins with it, so
    // only an exact match may count. In the last list the match is the final entry of four.
    const std::vector<Case> cases = {
        {{}, false},
        {{"com.facebook.orca", "com.facebook.katana.beta"}, false},
        {{"com.facebook.katana"}, true},
        {{"a.b", "c.d", "e.f", "com.facebook.katana"}, true},
    };
    for (const Case& c : cases) {
        engine::testing::Harness h(adstest::options(c.installed));
        menutest::enterMenuDirectly(h);
        auto* page = h.component<game::frontend::facebook>(kFacebook);
        EXPECT_EQ(page->checkPackageAppIsPresent("com.facebook.katana"), c.present)
            << c.installed.size();
    }
}

TEST(MenuPopups, PrivacyPolicyOpensItsOwnPageAndCloses) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    press(h, "Canvas/BtnPrivacy");
    press(h, yes(kPrivacy));
    // Guards the indexing in the next checks.
    ASSERT_EQ(urls(h).size(), 1u);
    EXPECT_EQ(urls(h)[0], "https://fusetag.example.com/privacy-policy");
    // The popup has an address of its own, different from the one the AdsManager holds.
    EXPECT_NE(urls(h)[0], game::ads::AdsManager::Instance()->privacyPolicyUrl);
    EXPECT_FALSE(shown(h, kPrivacy));
}

TEST(MenuPopups, MoreGamesYesCloses) {
    engine::testing::Harness h(adstest::options());
    menutest::enterMenuThroughStart(h);
    press(h, "Canvas/BtnMoreGames");
    press(h, yes(kMoreGames));
    EXPECT_FALSE(shown(h, kMoreGames));
    // Accepting here only closes the popup; no link is opened.
    EXPECT_TRUE(urls(h).empty());
}

TEST(MenuPopups, WithoutAnAdsManagerTheYesButtonsDoNothing) {
    engine::testing::Harness h(adstest::options({"com.facebook.katana"}));
    menutest::enterMenuDirectly(h);
    for (const char* popup : {kFacebook, kPrivacy, kMoreGames}) {
        SCOPED_TRACE(popup);
        // Shown by hand, so that only the yes button is under test.
        h.find(popup)->setActive(true);
        press(h, yes(popup));
        // For the social popup this proves little, since it stays open after a successful yes too;
        // there the empty list of links below is the evidence. The other two would have closed.
        EXPECT_TRUE(shown(h, popup));
    }
    EXPECT_TRUE(urls(h).empty());
    // Exit still works: it tests for the AdsManager before asking it for an ad.
    press(h, "Canvas/BtnExit");
    EXPECT_TRUE(shown(h, kExit));
}

} // namespace
