// Animators in scenes: states played by name, unknown ones warned about once, a state
// that does not loop going on by itself, clocks that start when enabled, standing still
// while disabled, characters posed below their root, each target posed exactly as its
// own motions alone pose it, and poses the game changes put back.
#include "engine/anim/Animator.hpp"
#include "engine/anim/detail/AnimationJson.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <map>

using namespace engine;

namespace {

class AnimAnimators : public ::testing::Test {
protected:
    engine::testing::Harness h{[] {
        engine::testing::HarnessOptions o;
        o.loadBuildList = false;
        return o;
    }()};
    void load(const std::string& objects) {
        ASSERT_EQ(h.loadSceneText(R"({"objects": [)" + objects + "]}"), "");
    }
    Animator& animator(std::string_view path) { return *h.component<Animator>(path); }
    Transform& at(std::string_view path) { return h.find(path)->transform(); }
    int warnings(std::string_view text) {
        int n = 0;
        for (const auto& l : h.logs())
            n += l.level == LogLevel::Warning && l.text.find(text) != std::string::npos;
        return n;
    }
    // Gives the disabled animator at `path` the description `json` and enables it.
    Animator& describe(std::string_view path, const char* json) {
        auto parsed = parseAnimationDescription(nlohmann::json::parse(json), "test", "test.json");
        EXPECT_TRUE(parsed.description) << parsed.error;
        Animator& a = animator(path);
        a.controller = AnimationController("test", parsed.description);
        a.setEnabled(true);
        return a;
    }
    // Yaw in degrees about +Y, in (−180, 180].
    static float yaw(const Transform& t) {
        glm::vec3 f = t.rotation() * glm::vec3(0, 0, 1);
        return glm::degrees(std::atan2(f.x, f.z));
    }
};

// A character whose figure has a model, a body and one leg (no arms, no head).
const char* character = R"(
  {"name": "Hero", "position": [5, 0, 0],
   "components": [{"type": "Animator", "controller": "anim:character"}],
   "children": [{"name": "Model", "children": [
       {"name": "Body", "position": [0, 1, 0]}, {"name": "LegL", "position": [-0.2, 0.5, 0]}]}]})";

TEST_F(AnimAnimators, StartsInTheDefaultStateAndPosesOnlyBelowTheRoot) {
    load(character);
    Animator& a = animator("Hero");
    EXPECT_EQ(a.state(), "idle");
    h.runSeconds(0.4);
    EXPECT_GT(at("Hero/Model").localPosition().y, 0.005f); // breathing
    EXPECT_EQ(at("Hero").position(), glm::vec3(5, 0, 0));  // the root is the agent's
    EXPECT_EQ(at("Hero").rotation(), glm::quat(1, 0, 0, 0));
    EXPECT_EQ(warnings("Animator"), 0); // the figure's missing parts are optional
}

TEST_F(AnimAnimators, PlayingTheStatePlayingGoesOnAndAnUnknownStateWarnsOnce) {
    load(character);
    Animator& a = animator("Hero");
    a.play("run");
    h.runSeconds(0.5);
    const float into = a.stateTime();
    EXPECT_NEAR(into, 0.5f, 0.02f);
    a.play("run"); // the chaser asks for it every frame
    h.runFrames(1);
    EXPECT_GT(a.stateTime(), into);

    a.play("fly");
    a.play("fly");
    a.play("dance");
    a.play("fly");
    EXPECT_EQ(a.state(), "run");
    EXPECT_EQ(warnings("no state \"fly\""), 1);
    EXPECT_EQ(warnings("no state \"dance\""), 1);
}

TEST_F(AnimAnimators, JumpDoesNotLoopAndGoesOnToRun) {
    load(character);
    Animator& a = animator("Hero");
    a.play("run");
    h.runSeconds(0.25);
    a.play("jump");
    EXPECT_EQ(a.state(), "jump");
    h.runSeconds(0.3);
    EXPECT_EQ(a.state(), "jump");
    EXPECT_GT(at("Hero/Model").localPosition().y, 0.5f); // up in the air
    h.runSeconds(0.35);
    EXPECT_EQ(a.state(), "run");
    EXPECT_LT(a.stateTime(), 0.1f);
    h.runSeconds(0.3);
    EXPECT_LT(at("Hero/Model").localPosition().y, 0.1f); // back to the running bounce
}

TEST_F(AnimAnimators, StatesFadeIntoEachOtherAndBackToRest) {
    load(character);
    Animator& a = animator("Hero");
    a.play("run");
    h.runSeconds(0.5);
    glm::quat leaning = at("Hero/Model").localRotation();
    EXPECT_GT(glm::angle(leaning), glm::radians(8.0f)); // runs leaning forward
    a.play("idle");
    h.runFrames(3); // part way through the fade
    float partway = glm::angle(at("Hero/Model").localRotation());
    EXPECT_GT(partway, 0.01f);
    EXPECT_LT(partway, glm::angle(leaning));
    h.runSeconds(0.5);
    EXPECT_LT(glm::angle(at("Hero/Model").localRotation()), 1e-3f); // idle does not lean
    EXPECT_NEAR(glm::angle(at("Hero/Model/LegL").localRotation()), 0, 1e-3f);
}

const char* twoSpinners = R"(
  {"name": "A", "components": [{"type": "Animator", "controller": "anim:spinner", "enabled": false}]},
  {"name": "B", "components": [{"type": "Animator", "controller": "anim:spinner", "enabled": false}]})";

TEST_F(AnimAnimators, ClockStartsWhenEnabledSoStaggeredObstaclesAreOutOfStep) {
    load(twoSpinners);
    h.runSeconds(1);
    EXPECT_EQ(yaw(at("A")), 0); // disabled in the scene: still
    animator("A").setEnabled(true);
    h.runSeconds(0.5);
    animator("B").setEnabled(true);
    h.runSeconds(0.5);
    // A has turned for a second, B for half: 90° and 45°.
    EXPECT_NEAR(yaw(at("A")), 90, 2.0f);
    EXPECT_NEAR(yaw(at("B")), 45, 2.0f);
    EXPECT_NEAR(animator("A").clock() - animator("B").clock(), 0.5, 0.02);
}

TEST_F(AnimAnimators, DisabledAnimatorStandsStillWhereItIs) {
    load(twoSpinners);
    animator("A").setEnabled(true);
    h.runSeconds(0.5);
    animator("A").setEnabled(false);
    const glm::quat held = at("A").localRotation();
    h.runSeconds(1);
    EXPECT_EQ(at("A").localRotation(), held);
    // The game may set the pose meanwhile (the clock display's flat scale).
    at("A").setLocalScale({1, 1, 0});
    h.runFrames(5);
    EXPECT_EQ(at("A").localScale(), glm::vec3(1, 1, 0));
    // Enabled again, its clock starts afresh.
    animator("A").setEnabled(true);
    h.runFrames(1);
    EXPECT_LT(animator("A").clock(), 0.02);
}

TEST_F(AnimAnimators, AnimatorsStandStillAtTimeScaleZero) {
    load(R"({"name": "A", "components": [{"type": "Animator", "controller": "anim:spinner"}]})");
    h.runSeconds(0.5);
    Time::setTimeScale(0);
    const glm::quat held = at("A").localRotation();
    h.runSeconds(1);
    EXPECT_EQ(at("A").localRotation(), held);
    Time::setTimeScale(1);
    h.runSeconds(0.1);
    EXPECT_NE(at("A").localRotation(), held);
}

TEST_F(AnimAnimators, MissingDescriptionIsLoggedAndTheSceneStillRuns) {
    load(
        R"({"name": "A", "components": [{"type": "Animator", "controller": "anim:no_such_motion"}]})");
    bool logged = false;
    for (const auto& l : h.logs())
        logged = logged || (l.level == LogLevel::Error &&
                            l.text.find("anim:no_such_motion") != std::string::npos);
    EXPECT_TRUE(logged);
    Animator& a = animator("A");
    EXPECT_EQ(a.state(), "");
    a.play("run");
    a.play("run");
    EXPECT_EQ(warnings("no animation description"), 1);
    h.runFrames(5);
}

TEST_F(AnimAnimators, CameraPathFliesOverAndHoldsAtItsEnd) {
    load(R"({"name": "CutSceneCamera",
             "components": [{"type": "Animator", "controller": "anim:cutscene_camera"}]})");
    Animator& a = animator("CutSceneCamera");
    EXPECT_EQ(a.state(), "flyover");
    h.runFrames(1);
    EXPECT_NEAR(glm::distance(at("CutSceneCamera").localPosition(), glm::vec3(0, 18, -12)), 0,
                0.3f);
    h.runSeconds(7);
    EXPECT_EQ(a.state(), "hold");
    EXPECT_NEAR(glm::distance(at("CutSceneCamera").localPosition(), glm::vec3(0, 5, -8)), 0, 1e-3f);
}

TEST_F(AnimAnimators, DemonstrationJoystickCirclesRoundWhereItRests) {
    load(R"({"name": "Knob", "position": [100, 200, 0],
             "components": [{"type": "Animator", "controller": "anim:demo_joystick"}]})");
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < 120; ++i) {
        h.runFrames(1);
        glm::vec3 p = at("Knob").localPosition();
        EXPECT_NEAR(glm::distance(p, glm::vec3(100, 200, 0)), 90, 0.01f);
        lo = std::min(lo, p.x);
        hi = std::max(hi, p.x);
    }
    EXPECT_NEAR(hi - lo, 180, 2); // all the way round in two seconds
}

// Limbs that move in step, a missing one among them, and two turns on one target with
// another target's motion between them.
const char* limbs = R"({"states": {"walk": {"motions": [
    {"type": "swing", "target": "Gone", "axis": [1, 0, 0], "amplitude": 30, "speed": 1.5, "optional": true},
    {"type": "tilt", "target": "Hip", "axis": [1, 0, 0], "amplitude": 90},
    {"type": "swing", "target": "ArmL", "axis": [1, 0, 0], "amplitude": 40, "speed": 1.5},
    {"type": "swing", "target": "ArmR", "axis": [1, 0, 0], "amplitude": 40, "speed": 1.5, "phase": 0.5},
    {"type": "swing", "target": "LegL", "axis": [0, 0, 1], "amplitude": 35, "speed": 1.5, "phase": 0.5},
    {"type": "bob", "target": "Body", "amplitude": 0.1, "speed": 1.5},
    {"type": "swing", "target": "Hip", "axis": [0, 1, 0], "amplitude": 20, "speed": 1.5},
    {"type": "swing", "target": "Head", "axis": [0, 1, 0], "amplitude": 10, "speed": 0.75}]}}})";

TEST_F(AnimAnimators, EveryTargetIsPosedExactlyAsItsOwnMotionsPoseIt) {
    load(R"({"name": "W", "components": [{"type": "Animator", "enabled": false}],
             "children": [{"name": "Hip", "rotation": [0, 45, 0]}, {"name": "ArmL", "position": [-1, 1, 0]},
                          {"name": "ArmR", "position": [1, 1, 0]}, {"name": "LegL"},
                          {"name": "Body", "position": [0, 1, 0]}, {"name": "Head"}]})");
    Animator& a = describe("W", limbs);
    std::map<std::string, LocalPose> rest;
    for (const char* n : {"Hip", "ArmL", "ArmR", "LegL", "Body", "Head"}) {
        const Transform& t = at(std::string("W/") + n);
        rest[n] = {t.localPosition(), t.localRotation(), t.localScale()};
    }
    h.runFrames(37);
    const AnimationState& walk = *a.controller.description()->find("walk");
    std::map<std::string, LocalPose> expected = rest;
    for (const Motion& m : walk.motions)
        if (m.target != "Gone")
            AnimationDescription::apply(m, a.stateTime(), rest[m.target], expected[m.target]);
    for (const auto& [name, pose] : expected) {
        const Transform& t = at("W/" + name);
        EXPECT_EQ(t.localPosition(), pose.position) << name;
        // Written normalised, or left as it was when it already held the pose.
        const glm::quat r = t.localRotation();
        EXPECT_TRUE(r == pose.rotation || r == glm::normalize(pose.rotation)) << name;
    }
    EXPECT_NE(at("W/ArmL").localRotation(), at("W/ArmR").localRotation()); // out of step
}

TEST_F(AnimAnimators, PosesTheGameChangesArePutBack) {
    // A steady tilt and a point to stay at: poses that do not change from frame to frame.
    load(R"({"name": "Sign", "components": [{"type": "Animator", "enabled": false}]})");
    describe("Sign", R"({"states": {"shown": {"motions": [
        {"type": "tilt", "axis": [0, 0, 1], "amplitude": 30},
        {"type": "path", "points": [[0, 2, 0]]}]}}})");
    h.runFrames(3);
    const glm::quat tilted = at("Sign").localRotation();
    EXPECT_NEAR(glm::degrees(glm::angle(tilted)), 30, 1e-3f);
    EXPECT_EQ(at("Sign").localPosition(), glm::vec3(0, 2, 0));
    at("Sign").setLocalRotation(glm::quat(1, 0, 0, 0));
    at("Sign").setLocalPosition({5, 5, 5});
    h.runFrames(1);
    EXPECT_EQ(at("Sign").localRotation(), tilted);
    EXPECT_EQ(at("Sign").localPosition(), glm::vec3(0, 2, 0));
}

TEST_F(AnimAnimators, FadeIntoAStillStateEndsExactlyOnIt) {
    load(R"({"name": "Door", "components": [{"type": "Animator", "enabled": false}]})");
    Animator& a = describe("Door", R"({"defaultState": "swinging", "states": {
        "swinging": {"motions": [{"type": "swing", "amplitude": 50, "speed": 0.7}]},
        "shut": {"blend": 0.25, "motions": [{"type": "tilt", "amplitude": 10}]}}})");
    h.runSeconds(0.3);
    a.play("shut");
    h.runFrames(2); // part way
    EXPECT_GT(std::abs(yaw(at("Door")) - 10), 0.5f);
    h.runSeconds(0.5);
    EXPECT_EQ(at("Door").localRotation(), glm::normalize(angleAxis(10, {0, 1, 0})));
}

TEST_F(AnimAnimators, ANewDescriptionPlaysTheStateOfTheSameName) {
    load(R"({"name": "Lamp", "components": [{"type": "Animator", "enabled": false}]})");
    Animator& a = describe("Lamp", R"({"states": {
        "low": {"motions": [{"type": "tilt", "amplitude": 10}]},
        "high": {"motions": [{"type": "tilt", "amplitude": 20}]}}})");
    a.play("high");
    h.runSeconds(0.5);
    EXPECT_NEAR(yaw(at("Lamp")), 20, 1e-3f);
    // The same names in another order.
    auto parsed = parseAnimationDescription(nlohmann::json::parse(R"({"states": {
        "high": {"motions": [{"type": "tilt", "amplitude": 60}]},
        "low": {"motions": [{"type": "tilt", "amplitude": 30}]}}})"),
                                            "other", "other.json");
    a.controller = AnimationController("other", parsed.description);
    h.runFrames(1);
    EXPECT_EQ(a.state(), "high");
    EXPECT_NEAR(yaw(at("Lamp")), 20 + 60, 1e-3f); // on its pose when it changed, its new rest
}

} // namespace
