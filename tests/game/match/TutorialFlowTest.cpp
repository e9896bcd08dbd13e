// The tutorial scene played through the harness: its timeline (banner, demonstration
// joystick, instruction panel), the pass of the bomb to the runner with its half-second
// guard, touches by anyone else, and the way out into the match.
#include "TutorialTestSupport.hpp"

#include "game/match/Manager.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/ui/RectTransform.hpp"

#include <algorithm>
#include <vector>

namespace {

using namespace tutorial_test;
using engine::LogLevel;

// An ad facade for a scene started on its own: its consent popup is a stand-in object.
Json adsManagerObject() {
    return Json::parse(R"({ "name": "Ads",
        "components": [ { "type": "ads.AdsManager", "adsConcentPopup": "Ads/Consent" } ],
        "children": [ { "name": "Consent", "active": false } ] })");
}

// The runner as it is before any pass: bomb on the player, solid, after its first target.
void expectNoPass(TutorialFixture& t, const char* what) {
    SCOPED_TRACE(what);
    EXPECT_TRUE(t.object("Player (1)/Bomb").activeSelf());
    EXPECT_FALSE(t.object("Runner/Bomb").activeSelf());
    EXPECT_FALSE(t.runner().getComponent<engine::CapsuleCollider>()->isTrigger);
    EXPECT_EQ(t.runner().target.get(), &t.object("Track/Lead").transform());
    EXPECT_FALSE(t.runner().isInvoking("enableCanvas"));
    EXPECT_EQ(t.count("show", kMessage), 0);
}

// Clicks the button at `path` through the input system, at its place on the screen.
void click(TutorialFixture& t, std::string_view path) {
    auto* input = engine::InputSystem::current();
    ASSERT_NE(input, nullptr);
    auto point = input->locate(t.object(path));
    ASSERT_TRUE(point) << path << " is not on the screen";
    engine::Input::simulateMouseMove(*point);
    engine::Input::simulateMouseDown(0, *point);
    t.h().runFrames(1);
    engine::Input::simulateMouseUp(0, *point);
    t.h().runFrames(1);
}

// ------------------------------------------------------------------ timeline

TEST(TutorialTimeline, DemonstrationThenPanelAtTwoThenTheRealJoystickAtThree) {
    TutorialFixture t;
    const std::string demoKnob = "Canvas/Controls/DemoJoystick/Knob";
    t.h().runFrames(1);
    EXPECT_TRUE(t.shown("Canvas/Controls")) << "keys and pad steer from the start";
    EXPECT_TRUE(t.shown("Canvas/Controls/DemoJoystick"));
    EXPECT_FALSE(t.shown("Canvas/Controls/Joystick"));
    EXPECT_FALSE(t.shown(kPanel));
    EXPECT_FALSE(t.shown(kMessage));

    // The demonstration knob goes round while it plays.
    const glm::vec3 knobAt = t.object(demoKnob).transform().localPosition();
    t.h().runSeconds(0.5);
    EXPECT_GT(glm::distance(t.object(demoKnob).transform().localPosition(), knobAt), 30);

    t.h().runSeconds(4);
    auto panel = t.firstTime("show", kPanel);
    ASSERT_TRUE(panel);
    EXPECT_NEAR(*panel, 2, 1e-3);
    auto real = t.firstTime("show", "Canvas/Controls/Joystick");
    auto demo = t.firstTime("hide", "Canvas/Controls/DemoJoystick");
    ASSERT_TRUE(real && demo);
    EXPECT_NEAR(*real, 3, 1e-3);
    EXPECT_NEAR(*demo, 3, 1e-3);
    EXPECT_TRUE(t.shown(kPanel)) << "the panel stays up";
    EXPECT_EQ(t.count("show", "Canvas/Controls/Joystick"), 1);
}

TEST(TutorialTimeline, BannerIsHiddenWhenTheFacadeExistsAndSkippedWithAWarningWhenNot) {
    {
        TutorialFixture t([](Json& s) { s["objects"].push_back(adsManagerObject()); });
        t.h().runFrames(2);
        const auto ads = t.h().events("ad");
        EXPECT_TRUE(std::any_of(ads.begin(), ads.end(),
                                [](const Json& e) { return e.value("op", "") == "hideBanner"; }));
    }
    {
        // Started without the start scene: the panel still comes.
        TutorialFixture t;
        t.h().runSeconds(2.1);
        EXPECT_TRUE(t.h().logged(LogLevel::Warning, "HideBanner_Vumo is skipped"));
        EXPECT_TRUE(t.shown(kPanel));
    }
}

TEST(TutorialTimeline, RunnerRunsAfterItsMovingLeadFromTheFirstFrame) {
    TutorialFixture t;
    t.h().runFrames(1);
    tutorialEnemy& r = t.runner();
    EXPECT_EQ(r.enemyAnimator->state(), "run");
    ASSERT_TRUE(r.agent);
    EXPECT_FALSE(r.pointSet);
    EXPECT_FALSE(r.followingWayPoint);
    const glm::vec3 start = r.transform().position();
    t.h().runSeconds(4);
    EXPECT_NEAR(r.hitime, 4 + 1.0 / 60, 1e-3) << "counts from the first frame";
    EXPECT_GT(glm::distance(r.transform().position(), start), 3) << "it runs about";
    // It keeps after the lead as the lead goes round.
    const glm::vec3 lead = t.object("Track/Lead").transform().position();
    EXPECT_LT(glm::distance(glm::vec2(r.transform().position().x, r.transform().position().z),
                            glm::vec2(lead.x, lead.z)),
              2.0f);
}

// ------------------------------------------------------------------ the pass

TEST(TutorialPass, PlayerTouchingTheRunnerHandsOverTheBombOnceAndTheMessageFollows) {
    TutorialFixture t;
    t.h().runSeconds(1);
    t.touchRunner(kPlayer);
    ASSERT_TRUE(t.h().runUntil([&] { return !t.object("Player (1)/Bomb").activeSelf(); }, 0.5))
        << "the touch passes the bomb";
    const double passedAt = *t.firstTime("hide", "Player (1)/Bomb");
    tutorialEnemy& r = t.runner();
    EXPECT_TRUE(t.object("Runner/Bomb").activeSelf());
    EXPECT_TRUE(r.getComponent<engine::CapsuleCollider>()->isTrigger);
    EXPECT_EQ(r.target.get(), &t.object("RunOffPoint").transform());
    EXPECT_LT(r.hitime, 0.05f) << "the clock restarts at the pass";
    EXPECT_FALSE(t.shown(kMessage));

    t.h().runSeconds(0.6);
    auto message = t.firstTime("show", kMessage);
    ASSERT_TRUE(message);
    EXPECT_NEAR(*message - passedAt, 0.5, 1.5 / 60);

    // As a trigger it takes no second touch: nothing is shown or scheduled again.
    t.sendAway(kPlayer);
    t.h().runSeconds(0.7);
    t.touchRunner(kPlayer);
    t.h().runSeconds(0.5);
    EXPECT_GT(r.hitime, 1.5f);
    EXPECT_FALSE(r.isInvoking("enableCanvas"));
    EXPECT_EQ(t.count("show", kMessage), 1);
    EXPECT_EQ(t.count("show", "Runner/Bomb"), 1);

    // And it runs off to its second target.
    t.sendAway(kPlayer);
    ASSERT_TRUE(t.h().runUntil(
        [&] {
            glm::vec3 p = r.transform().position(),
                      q = t.object("RunOffPoint").transform().position();
            return glm::distance(glm::vec2(p.x, p.z), glm::vec2(q.x, q.z)) < 1;
        },
        10))
        << "the runner reaches RunOffPoint";
}

TEST(TutorialPass, TouchInTheFirstHalfSecondDoesNothingAndALaterOneCounts) {
    // The player starts against the runner: the contact begins in the first step.
    TutorialFixture t([](Json& s) {
        rootObject(s, "Player (1)")["position"] = rootObject(s, "Runner")["position"];
        rootObject(s, "Player (1)")["position"][0] =
            double(rootObject(s, "Runner")["position"][0]) - 0.9;
    });
    t.h().runFrames(3);
    t.h().runSeconds(0.4);
    expectNoPass(t, "touching since the first step");

    t.sendAway(kPlayer);
    t.h().runSeconds(0.2);
    ASSERT_GE(t.runner().hitime, 0.5f);
    t.touchRunner(kPlayer);
    EXPECT_TRUE(t.h().runUntil([&] { return t.object("Runner/Bomb").activeSelf(); }, 0.5))
        << "a touch after half a second passes the bomb";
}

TEST(TutorialPass, OnlyTheObjectNamedPlayer1PassesTheBomb) {
    // Characters whose names are near misses, each pushed against the runner in turn.
    const std::vector<std::string> others = {"Player", "Player (2)", "player (1)", "Player (1) ",
                                             "Player(1)"};
    TutorialFixture t([&](Json& s) {
        for (std::size_t i = 0; i < others.size(); ++i)
            s["objects"].push_back(characterBody(others[i], {-7.0f + 2.0f * float(i), 1, -7}));
    });
    t.h().runSeconds(1);
    for (const auto& name : others) {
        t.touchRunner(name);
        t.h().runSeconds(0.3);
        expectNoPass(t, name.c_str());
        t.sendAway(name);
        t.h().runSeconds(0.1);
    }
    EXPECT_GT(t.runner().hitime, 2.0f) << "no touch reset the clock";
    // The same push by the player's character does pass: the touches above were real.
    t.touchRunner(kPlayer);
    EXPECT_TRUE(t.h().runUntil([&] { return t.object("Runner/Bomb").activeSelf(); }, 0.5));
}

// ------------------------------------------------------------------ the way out

TEST(TutorialFinish, StoresTheFlagBeforeTheLoadAndTheMatchStartsWithItsCountdown) {
    TutorialFixture t;
    engine::PlayerPrefs::setInt("tutorial", 0);
    t.h().runSeconds(1);
    t.tutorial().finished();
    EXPECT_EQ(engine::PlayerPrefs::getInt("tutorial"), 1) << "stored at once";
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "tutorial") << "the load waits";

    // Through the scene's loading panel, a few frames on.
    ASSERT_TRUE(
        t.h().runUntil([] { return engine::SceneManager::activeScene().name() == "match"; }, 0.5));
    EXPECT_EQ(engine::SceneManager::activeScene().buildIndex(), 3);
    t.h().runFrames(1); // the match's first frame
    // The store is written in the trace before the match comes in.
    std::optional<std::size_t> pref, scene;
    const auto& trace = t.h().trace();
    for (std::size_t i = 0; i < trace.size(); ++i) {
        if (!pref && trace[i].value("e", "") == "pref" && trace[i].value("key", "") == "tutorial" &&
            trace[i].value("value", 0) == 1)
            pref = i;
        if (!scene && trace[i].value("e", "") == "scene" && trace[i].value("name", "") == "match")
            scene = i;
    }
    ASSERT_TRUE(pref && scene);
    EXPECT_LT(*pref, *scene);

    // Having done the tutorial, the match counts down before it starts.
    auto* manager = t.h().component<game::match::Manager>("Manager");
    ASSERT_NE(manager, nullptr);
    EXPECT_FALSE(manager->startTime);
    EXPECT_TRUE(manager->isInvoking("StartTimer"));
    EXPECT_TRUE(t.h().find("Canvas/Countdown/3")->activeSelf());
}

TEST(TutorialFinish, BothPanelButtonsLeadIntoTheMatch) {
    struct Case {
        const char* button;
        bool afterPass; // the message with its button comes after the pass
    };
    for (const Case& c : {Case{"Canvas/InstructionPanel/BtnSkip", false},
                          Case{"Canvas/WellDone/Panel/BtnPlay", true}}) {
        SCOPED_TRACE(c.button);
        TutorialFixture t;
        t.h().runSeconds(2.2);
        if (c.afterPass) {
            t.touchRunner(kPlayer);
            ASSERT_TRUE(t.h().runUntil([&] { return t.shown(kMessage); }, 1.5));
        }
        click(t, c.button);
        EXPECT_TRUE(t.h().runUntil(
            [] { return engine::SceneManager::activeScene().name() == "match"; }, 0.5));
        EXPECT_EQ(engine::PlayerPrefs::getInt("tutorial"), 1);
    }
}

} // namespace
