// The revive offer on the real run scene, reached with the start scene's ad facade: a fall
// off the course pauses the race and opens the offer; a video watched to the end revives
// the player at the last checkpoint and closes the offer; a video closed early, failed or
// not ready leaves the offer counting down into the lose panel, as does no answer at all;
// no-thanks loses at once.
#include "RunSceneSupport.hpp"

#include "game/run/adForRevive.hpp"

#include "engine/adservice/ScriptedAdService.hpp"
#include "engine/ui/Button.hpp"

#include <optional>

namespace {

using namespace runscene_test;
using engine::AdOutcome;

constexpr const char* kPanel = "Canvas/RevivePanel";
constexpr const char* kWatch = "Canvas/RevivePanel/PopUp/ReviveBtn";
constexpr const char* kNoThanks = "Canvas/RevivePanel/PopUp/NoThanksBtn";
constexpr const char* kLose = "Canvas/LosePanel";

// A race whose player has touched the first checkpoint and then fallen off the course.
class Fallen {
public:
    Fallen() : f({.withAds = true}) {
        f.runToTheRace();
        // Into the first checkpoint, walking.
        auto checkpoints = engine::GameObject::findGameObjectsWithTag("checkPoint");
        const engine::GameObject* first = checkpoints.front();
        for (auto* c : checkpoints)
            if (c->transform().position().z < first->transform().position().z)
                first = c;
        const glm::vec3 cp = first->transform().position();
        f.placePlayer({cp.x + 2, cp.y, cp.z - 1.5f});
        engine::Input::simulateStick({0, 1});
        f.h().runSeconds(0.6);
        engine::Input::simulateStick({0, 0});
        f.h().runSeconds(0.3);
        revivePoint = f.manager().playerRevivePoint->position();
        EXPECT_GT(revivePoint.z, cp.z - 1.5f) << "the checkpoint became the revive point";
        // Off the side of the course.
        fallen = f.manager().player->instanceId();
        f.placePlayer({12, 1, cp.z + 4});
        EXPECT_TRUE(f.runUntil([this] { return !f.manager().startGame; }, 3))
            << "the fall reaches a revive zone";
        EXPECT_TRUE(f.runUntil([this] { return f.shown(kPanel); }, 2.5));
        opened = engine::Time::time();
    }

    // Presses the offer's video button, as a person does.
    void watch(AdOutcome outcome) {
        engine::ScriptedAdService::current()->setOutcome(outcome);
        f.click(kWatch);
    }
    [[nodiscard]] std::vector<glm::vec3> runnerPositions() {
        std::vector<glm::vec3> out;
        for (auto* r : f.runners())
            out.push_back(r->transform().position());
        return out;
    }

    RunSceneFixture f;
    glm::vec3 revivePoint{0};
    std::uint64_t fallen = 0; // the character that fell
    double opened = 0;
};

TEST(RunSceneRevive, WatchedVideoRevivesAtTheCheckpointAndClosesTheOffer) {
    Fallen r;
    ASSERT_TRUE(r.f.shown(kPanel));
    const auto standing = r.runnerPositions();
    r.f.h().runSeconds(1);
    const auto stillStanding = r.runnerPositions();
    for (std::size_t i = 0; i < standing.size(); ++i)
        EXPECT_LT(glm::distance(standing[i], stillStanding[i]), 0.05f) << "runners wait";

    r.watch(AdOutcome::Ready);
    EXPECT_EQ(engine::Time::timeScale(), 0.0f) << "the race holds still during the video";
    ASSERT_TRUE(r.f.runUntil([] { return engine::Time::timeScale() == 1.0f; }, 7));
    r.f.h().runFrames(1);

    RunManager& m = r.f.manager();
    EXPECT_TRUE(m.startGame);
    ASSERT_TRUE(m.player);
    EXPECT_NE(m.player->instanceId(), r.fallen) << "a new character";
    EXPECT_LT(glm::distance(m.player->transform().position(), r.revivePoint), 0.3f);
    EXPECT_FALSE(r.f.shown(kPanel)) << "a revive closes the offer";

    // Well past the offer's time: it does not run out behind the race.
    r.f.h().runSeconds(kOffer + 3);
    EXPECT_FALSE(r.f.shown(kLose));
    const auto moved = r.runnerPositions();
    int running = 0;
    for (std::size_t i = 0; i < moved.size(); ++i)
        running += glm::distance(moved[i], stillStanding[i]) > 2;
    EXPECT_GE(running, 3) << "the race runs on";
}

// No revive: the offer stays up with its count-down, and runs out into the lose panel.
TEST(RunSceneRevive, WithoutAWatchedVideoTheOfferRunsOutIntoTheLosePanel) {
    const std::vector<std::pair<const char*, std::optional<AdOutcome>>> cases = {
        {"closed early", AdOutcome::CloseEarly},
        {"failed", AdOutcome::Fail},
        {"not ready", AdOutcome::None},
        {"no answer", std::nullopt},
    };
    for (const auto& [name, outcome] : cases) {
        SCOPED_TRACE(name);
        Fallen r;
        r.f.h().runSeconds(0.5);
        if (outcome) {
            r.watch(*outcome);
            EXPECT_TRUE(r.f.runUntil([] { return engine::Time::timeScale() == 1.0f; }, 7))
                << "the video gives the time back";
            r.f.h().runSeconds(0.5);
        }
        EXPECT_TRUE(r.f.shown(kPanel)) << "the offer is still there to answer";
        EXPECT_TRUE(r.f.shown(kWatch));
        auto* offer = r.f.h().component<game::run::adForRevive>(kPanel);
        ASSERT_NE(offer, nullptr);
        EXPECT_LT(offer->currentTime, kOffer - 0.5) << "and counts down";

        ASSERT_TRUE(r.f.runUntil([&] { return r.f.shown(kLose); }, kOffer + 3));
        EXPECT_NEAR(engine::Time::time(), r.opened + kOffer + 2, 0.05);
        ASSERT_TRUE(r.f.manager().player);
        EXPECT_EQ(r.f.manager().player->instanceId(), r.fallen) << "no revive";
        EXPECT_FALSE(r.f.manager().startGame);
        // The lose panel leaves the run.
        r.f.click("Canvas/LosePanel/Card/HomeBtn");
        EXPECT_TRUE(
            r.f.runUntil([] { return engine::SceneManager::activeScene().name() == "menu"; }, 1));
    }
}

TEST(RunSceneRevive, NoThanksShowsNearTheEndAndLoses) {
    Fallen r;
    EXPECT_FALSE(r.f.shown(kNoThanks));
    ASSERT_TRUE(r.f.runUntil([&] { return r.f.shown(kNoThanks); }, kOffer));
    r.f.click(kNoThanks);
    EXPECT_FALSE(r.f.shown(kPanel));
    EXPECT_TRUE(r.f.manager().finish);
    ASSERT_TRUE(r.f.runUntil([&] { return r.f.shown(kLose); }, 2.5));
}

} // namespace
