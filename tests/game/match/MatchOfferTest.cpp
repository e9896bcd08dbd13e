// The reward offer through its buttons on the real match scene, for every way a video can
// end: a watched video grants its reward and the match goes on; a video closed early or
// that failed to show grants nothing and leaves the music off, but the offer comes back so
// the player can try again or decline; with no video ready the loss panel is shown.
#include "MatchTestSupport.hpp"

#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Button.hpp"

namespace {

using namespace match_test;
using engine::AdOutcome;

constexpr const char* kOffer = "Canvas/RewardPanel";
constexpr const char* kDecline = "Canvas/RewardPanel/NoThanksBtn";
constexpr const char* kLoss = "Canvas/LosePanel";
constexpr const char* kMusic = "Audio/Music";

// A match past its countdown whose clock runs out on the player holding the only bomb,
// with the offer open.
class MatchOffer : public ::testing::Test {
protected:
    MatchOffer() : m(MatchOptions{.withAds = true}) {
        m.h().runSeconds(5.5); // countdown done, music on
        m.freezePasses();
        m.setBombs({0});
        m.manager().currentTime = 0.1f;
        m.runUntil([this] { return shown(kOffer); }, 3, "the offer");
    }

    bool shown(std::string_view path) { return m.h().find(path)->activeInHierarchy(); }
    void press(engine::GameObject& obj) {
        auto* button = obj.getComponent<engine::Button>();
        ASSERT_NE(button, nullptr) << obj.path();
        button->press();
        m.h().runFrames(1);
    }
    // The one offer button shown.
    engine::GameObject& offered() {
        for (auto& b : m.manager().rewardedBtns)
            if (b->activeSelf())
                return *b;
        throw std::runtime_error("no offer button shown");
    }
    int adCalls(std::string_view op) {
        int n = 0;
        for (const auto& e : m.h().events("ad"))
            n += e.value("op", "") == op ? 1 : 0;
        return n;
    }
    int music(std::string_view mode) const {
        int n = 0;
        for (const auto& s : m.sounds(kMusic))
            n += s.rfind(std::string(mode) + ":", 0) == 0 ? 1 : 0;
        return n;
    }

    MatchFixture m;
};

TEST_F(MatchOffer, AWatchedVideoGrantsItsRewardAndTheOfferStaysClosed) {
    engine::ScriptedAdService::current()->setOutcome(AdOutcome::Ready);
    press(offered());
    EXPECT_FALSE(shown(kOffer)) << "the button's wiring closes the offer";
    EXPECT_EQ(engine::Time::timeScale(), 0.0f);
    const int plays = music("play");

    m.h().runSeconds(6); // five seconds of video, then the match plays on
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
    EXPECT_GT(m.manager().currentTime, 0) << "the clock got its extra time";
    EXPECT_FALSE(m.manager().panelOperationFinished);
    EXPECT_EQ(music("play"), plays + 1);
    EXPECT_FALSE(shown(kOffer));
    EXPECT_FALSE(shown(kLoss));
}

TEST_F(MatchOffer, AVideoClosedEarlyOrFailedBringsTheOfferBack) {
    for (AdOutcome outcome : {AdOutcome::CloseEarly, AdOutcome::Fail}) {
        SCOPED_TRACE(engine::adOutcomeName(outcome));
        engine::ScriptedAdService::current()->setOutcome(outcome);
        engine::GameObject& button = offered();
        const int requests = adCalls("showRewardedVideo");
        const int plays = music("play");
        const int stops = music("stop");

        press(button);
        EXPECT_EQ(adCalls("showRewardedVideo"), requests + 1);
        EXPECT_EQ(music("stop"), stops + 1);
        m.runUntil([this] { return shown(kOffer); }, 4, "the offer to come back");

        EXPECT_EQ(engine::Time::timeScale(), 1.0f);
        EXPECT_TRUE(button.activeInHierarchy()) << "the same offer, ready to press again";
        EXPECT_LE(m.manager().currentTime, 0) << "no reward";
        EXPECT_TRUE(m.manager().panelOperationFinished);
        EXPECT_EQ(music("play"), plays) << "the music stays off";
        EXPECT_FALSE(shown(kLoss));
        m.runUntil([this] { return shown(kDecline); }, 3.1, "the decline button");
    }

    // The player is never stuck: declining ends the match with the loss.
    press(*m.h().find(kDecline));
    EXPECT_TRUE(shown(kLoss));
    EXPECT_FALSE(shown(kOffer));
}

TEST_F(MatchOffer, NoVideoReadyShowsTheLossInsteadOfTheOffer) {
    engine::ScriptedAdService::current()->setOutcome(AdOutcome::None);
    press(offered());
    EXPECT_TRUE(shown(kLoss));
    EXPECT_EQ(music("stop"), 0);
    m.h().runSeconds(3);
    EXPECT_FALSE(shown(kOffer)) << "the loss stands";
    EXPECT_EQ(engine::Time::timeScale(), 1.0f);
}

} // namespace
