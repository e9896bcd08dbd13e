// The tutorial scene's make-up, the names its wiring relies on, and the two small scene
// components that go with it: the flickering light and the flat-body mover.
#include "TutorialTestSupport.hpp"

#include "game/match/LightControl.hpp"
#include "game/match/PlayerController.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/input/Input.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Rigidbody2D.hpp"
#include "engine/render/Light.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>
#include <set>
#include <vector>

namespace {

using namespace tutorial_test;
using engine::LogLevel;
using game::match::LightControl;
using game::match::PlayerController;

// ------------------------------------------------------------------ the scene

TEST(TutorialScene, IsBuildIndexTwoWithWhatItsComponentsNeed) {
    engine::testing::Harness h;
    game::registerTypes();
    ASSERT_EQ(h.loadSceneFile("tutorial"), "");
    EXPECT_EQ(h.engine().activeScene().buildIndex(), 2);

    // The player's character, steered like in the match and followed by the camera.
    engine::GameObject* player = h.find(kPlayer);
    // Stops the test here on null, because player is dereferenced right below.
    ASSERT_NE(player, nullptr);
    EXPECT_NE(player->getComponent<engine::MovementController>(), nullptr);
    EXPECT_NE(player->getComponent<engine::CharacterInput>(), nullptr);
    auto* cam = h.component<engine::FollowCamera>("MainCamera");
    ASSERT_NE(cam, nullptr);
    EXPECT_EQ(cam->target.get(), &player->transform());

    auto* runner = h.component<tutorialEnemy>(kRunner);
    ASSERT_NE(runner, nullptr);
    EXPECT_NE(runner->getComponent<engine::CapsuleCollider>(), nullptr);
    EXPECT_NE(runner->getComponent<engine::NavMeshAgent>(), nullptr);
    EXPECT_TRUE(runner->enemyAnimator && runner->target && runner->target2);
    // Two different objects are needed: after a pass the runner's target becomes its second one,
    // and a pass could not be told from no pass if both were the same.
    EXPECT_NE(runner->target.get(), runner->target2.get());
    // All three are dereferenced next, so a missing one has to end the test.
    ASSERT_TRUE(runner->bombon && runner->bomboff && runner->canvas);
    EXPECT_FALSE(runner->bombon->activeSelf());
    EXPECT_TRUE(runner->bomboff->activeSelf()) << "the player starts with the bomb";
    EXPECT_FALSE(runner->canvas->activeSelf());

    auto* lamp = h.component<LightControl>("Lamp");
    ASSERT_NE(lamp, nullptr);
    EXPECT_NE(lamp->getComponent<engine::Light>(), nullptr);
}

// The scene files and the bot name these; a misspelt name silently breaks a wiring.
TEST(TutorialScene, RegisteredNamesAreTheOnesTheScenesUse) {
    game::registerTypes();
    auto& r = engine::Registry::instance();
    struct Entry {
        const char* type;
        std::vector<const char*> fields;
        std::vector<const char*> ops;
    };
    // Strings are matched letter by letter against the registry, so spellings such as
    // disableJostick and hitime must stay as the types register them. An empty list just skips its
    // loop below.
    const std::vector<Entry> entries = {
        {"match.Tutorial", {"tutorialPanel"}, {"onPanel", "finished"}},
        {"match.disableAnimator", {"realJoystick", "fakeJoystick"}, {"disableJostick"}},
        {"match.tutorialEnemy",
         {"enemyAnimator", "agent", "target", "target2", "followingWayPoint", "pointSet", "bombon",
          "bomboff", "canvas", "hitime"},
         {"enableCanvas", "setTarget", "jump"}},
        {"match.LightControl", {"nRand"}, {}},
        {"match.PlayerController", {"Speed"}, {}},
    };
    for (const auto& e : entries) {
        const engine::TypeInfo* t = r.find(e.type);
        // Fatal because t is dereferenced below, so the first missing type ends the test; missing
        // fields and operations are only recorded, so one run lists them all for the types it
        // reaches.
        ASSERT_NE(t, nullptr) << e.type;
        for (const char* f : e.fields)
            EXPECT_NE(t->findField(f), nullptr) << e.type << "." << f;
        for (const char* op : e.ops)
            EXPECT_NE(t->findOperation(op), nullptr) << e.type << "." << op;
    }
}

TEST(TutorialScene, RunnerSetTargetAndJump) {
    TutorialFixture t;
    // The steps below use r.agent without a null check, so it has to be set by the end of this
    // frame.
    t.h().runFrames(1);
    tutorialEnemy& r = t.runner();
    // The agent is stopped and both flags are raised first, the opposite of what setTarget must
    // leave behind, so the checks cannot pass on leftover state.
    r.agent->stop();
    r.pointSet = r.followingWayPoint = true;
    r.setTarget(&t.object("RunOffPoint").transform());
    EXPECT_FALSE(r.pointSet || r.followingWayPoint);
    EXPECT_FALSE(r.agent->isStopped());
    EXPECT_EQ(r.target.get(), &t.object("RunOffPoint").transform());
    // No frame runs between setTarget and these checks, so its effect must be immediate. Only x
    // and z are compared, leaving height out of the distance.
    const glm::vec3 goal = t.object("RunOffPoint").transform().position();
    EXPECT_LT(glm::distance(glm::vec2(r.agent->destination().x, r.agent->destination().z),
                            glm::vec2(goal.x, goal.z)),
              0.05f);
    r.jump();
    EXPECT_EQ(r.enemyAnimator->state(), "jump");
}

// ------------------------------------------------------------------ LightControl

TEST(LightControlFlicker, EveryFrameANewIntensityFromFourToFive) {
    engine::testing::Harness h;
    game::registerTypes();
    // The light starts at 1, outside the 4 to 5 range, so the checks below cannot pass on the
    // loaded value.
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"name": "Lamp", "components": [
                  {"type": "Light", "intensity": 1}, {"type": "match.LightControl"}]}]})"),
              "");
    auto* light = h.component<engine::Light>("Lamp");
    auto* flicker = h.component<LightControl>("Lamp");
    std::set<float> seen;
    // Both start outside the range, so the first draw replaces them.
    float lo = 10, hi = 0;
    for (int i = 0; i < 120; ++i) {
        h.runFrames(1);
        // ASSERT ends the test at the first bad frame instead of reporting up to 120 failures.
        ASSERT_EQ(light->intensity, flicker->nRand) << "frame " << i;
        ASSERT_GE(flicker->nRand, 4.0f);
        ASSERT_LE(flicker->nRand, 5.0f);
        seen.insert(flicker->nRand);
        lo = std::min(lo, flicker->nRand);
        hi = std::max(hi, flicker->nRand);
    }
    // Leaves room for five repeated values among the 120 draws.
    EXPECT_GE(seen.size(), 115u) << "a fresh draw each frame";
    // With even, independent draws, the chance that 120 of them all miss the lowest fifth of the
    // range is 0.8^120, about 2e-12; the same holds for the highest fifth below.
    EXPECT_LT(lo, 4.2f);
    EXPECT_GT(hi, 4.8f);
}

TEST(LightControlFlicker, WithoutALightItSaysSoOnce) {
    engine::testing::Harness h;
    game::registerTypes();
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"name": "Dark",
                  "components": [{"type": "match.LightControl"}]}]})"),
              "");
    // Thirty frames, so an error logged on each frame would be counted many times rather than
    // once.
    h.runFrames(30);
    int errors = 0;
    for (const auto& l : h.logs())
        errors += l.level == LogLevel::Error && l.text.find("no Light") != std::string::npos;
    EXPECT_EQ(errors, 1);
}

// ------------------------------------------------------------------ PlayerController

struct FlatBody {
    // Owns the scene that `at` points into, so `at` must not be used after this harness is gone.
    engine::testing::Harness h;
    engine::Transform* at = nullptr;
    explicit FlatBody(bool withBody, float speed = 3) {
        game::registerTypes();
        Json mover = {{"name", "Mover"},
                      {"position", {1, 2, 3}},
                      {"components",
                       Json::array({Json{{"type", "match.PlayerController"}, {"Speed", speed}}})}};
        if (withBody)
            mover["components"].push_back(Json{{"type", "Rigidbody2D"}});
        // EXPECT, because the ASSERT macros return from the function they are in, which a
        // constructor does not allow.
        EXPECT_EQ(h.loadScene(Json{{"objects", Json::array({mover})}}), "");
        at = &h.find("Mover")->transform();
    }
};

TEST(PlayerControllerMove, AxesTimesSpeedTimesFrameTimeThroughTheFlatBody) {
    FlatBody f(true);
    // The axes differ in size and sign, so swapped axes or a lost sign would show in the result.
    engine::Input::simulateStick({0.5f, -1});
    f.h.runFrames(1);
    // Each applied move is (h, v) x Speed x 1/60 from where the object stood; a frame
    // without a fixed step has its move replaced by the next frame's, from the same place.
    const glm::vec2 step = glm::vec2(0.5f, -1) * 3.0f / 60.0f;
    glm::vec3 last = f.at->position();
    int moves = 0;
    for (int i = 0; i < 120; ++i) {
        f.h.runFrames(1);
        const glm::vec3 now = f.at->position();
        const glm::vec2 d(now.x - last.x, now.y - last.y);
        // A frame of 1/60 s is shorter than the 0.02 s step, so it holds one fixed step or none.
        // Frames without one leave d at zero and are skipped; the others must move by (0.5, -1) x
        // 3 / 60 = (0.025, -0.05).
        if (glm::length(d) > 1e-6f) {
            ++moves;
            EXPECT_NEAR(d.x, step.x, 1e-4f) << "frame " << i;
            EXPECT_NEAR(d.y, step.y, 1e-4f) << "frame " << i;
        }
        EXPECT_EQ(now.z, 3.0f) << "the plane's depth is kept";
        last = now;
    }
    // 120 frames last 2 s, and 2 / 0.02 = 100 steps, so about 20 frames pass without a move.
    EXPECT_NEAR(moves, 100, 2) << "one move per fixed step of 0.02 s";

    // No input, or time standing still: it stays where it is.
    engine::Input::simulateStick({0, 0});
    // A move requested on the last pushed frame may still wait for its fixed step. Two frames last
    // 0.033 s, longer than one step, so it is applied before the resting place is read.
    f.h.runFrames(2);
    const glm::vec3 still = f.at->position();
    f.h.runFrames(30);
    EXPECT_EQ(f.at->position(), still);
    // The stick is pushed again, so only the stopped time can hold the object in place.
    engine::Input::simulateStick({1, 1});
    engine::Time::setTimeScale(0);
    f.h.runFrames(30);
    EXPECT_EQ(f.at->position(), still);
    // The scale is set by a static call rather than through f, so it is put back for whatever runs
    // next in this process.
    engine::Time::setTimeScale(1);
}

TEST(PlayerControllerMove, WithoutAFlatBodyItWarnsOnceAndNeverMoves) {
    FlatBody f(false);
    // A full push for a whole second, so standing still cannot be put down to missing input.
    engine::Input::simulateStick({1, 1});
    f.h.runFrames(60);
    int warnings = 0;
    for (const auto& l : f.h.logs())
        warnings += l.level == LogLevel::Warning &&
                    l.text == "Error initializing the player.Rigidbody not found!";
    EXPECT_EQ(warnings, 1);
    // The position FlatBody gives the mover, compared exactly because nothing may have moved it.
    EXPECT_EQ(f.at->position(), glm::vec3(1, 2, 3));
    EXPECT_FALSE(f.h.component<PlayerController>("Mover")->body);
}

} // namespace
