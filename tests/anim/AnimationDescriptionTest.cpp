// Animation descriptions: the game's files parse, broken ones are refused with the file,
// the JSON path and the reason, and each motion moves its target as described.
#include "engine/anim/AnimationDescription.hpp"
#include "engine/anim/detail/AnimationJson.hpp"
#include "engine/core/base/Math.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace engine;
using Json = nlohmann::json;

namespace {

// Feeds JSON to parseAnimationDescription and examines either the description it returns or its
// error text, then samples single motions through AnimationDescription::apply. The first two tests
// read the assets folder, while the tables further down carry their JSON as string literals. Each
// table drives one test body, and its rows supply the test names. Time is passed to apply as a
// plain number, so no scene, clock or frame loop takes part.
Json readAsset(const std::string& name) {
    std::ifstream in(std::filesystem::path(FUSETAG_ASSETS_DIR) / "anim" / (name + ".json"));
    return Json::parse(in);
}

// Walks the folder instead of a list of names, so a description added later is covered without a
// change here. An entry that is not JSON makes Json::parse throw, which fails the test.
TEST(AnimDescriptions, EveryShippedDescriptionParses) {
    for (const auto& entry :
         std::filesystem::directory_iterator(std::filesystem::path(FUSETAG_ASSETS_DIR) / "anim")) {
        std::ifstream in(entry.path());
        // The last argument is the file name that errors start with, so the full path is what a
        // failure prints.
        auto parsed = parseAnimationDescription(Json::parse(in), entry.path().stem().string(),
                                                entry.path().string());
        EXPECT_TRUE(parsed.description) << parsed.error;
    }
}

TEST(AnimDescriptions, CharacterHasTheGamesStatesAndJumpGoesOnToRun) {
    auto parsed = parseAnimationDescription(readAsset("character"), "character", "character.json");
    // ASSERT, because the next line dereferences the description, which is empty when parsing
    // failed.
    ASSERT_TRUE(parsed.description) << parsed.error;
    const AnimationDescription& d = *parsed.description;
    EXPECT_EQ(d.defaultState(), "idle");
    for (const char* s : {"idle", "run", "jump", "enemy_idle"})
        EXPECT_TRUE(d.find(s)) << s;
    const AnimationState* jump = d.find("jump");
    // A state that does not loop must have a duration, and "next" names the state that follows it.
    EXPECT_FALSE(jump->loop);
    EXPECT_EQ(jump->next, "run");
    EXPECT_GT(jump->duration, 0);
    EXPECT_TRUE(d.find("run")->loop);
    // The root is left to the agent and the body: only the model below it is posed.
    for (const std::string& t : d.targets())
        EXPECT_EQ(t.rfind("Model", 0), 0u) << t;
}

// One refused description. The text must be well-formed JSON, since only its content is meant to
// be at fault.
struct Broken {
    const char* name;
    const char* json;
    const char* path; // where the error points
    // Searched for as a part of the message, so the wording around it may change freely.
    const char* reason;
};

class AnimBrokenDescriptions : public ::testing::TestWithParam<Broken> {};

TEST_P(AnimBrokenDescriptions, AreRefusedWithFilePathAndReason) {
    const Broken& b = GetParam();
    // Json::parse runs before the parser under test, and a syntax error in a row would throw here
    // instead of coming back as parsed.error.
    auto parsed = parseAnimationDescription(Json::parse(b.json), "x", "anim/x.json");
    EXPECT_FALSE(parsed.description);
    // rfind from position 0 can match only at the very start, so this is a "starts with" test.
    EXPECT_EQ(parsed.error.rfind("anim/x.json: ", 0), 0u) << parsed.error;
    EXPECT_NE(parsed.error.find(b.path), std::string::npos) << parsed.error;
    EXPECT_NE(parsed.error.find(b.reason), std::string::npos) << parsed.error;
}

// A path names the place where a value was expected, even when the key is absent: NoStates points
// at /states. Motions are counted from 0. Row names become test names through the lambda at the
// end, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, AnimBrokenDescriptions,
    ::testing::Values(
        Broken{"NoStates", R"({"defaultState": "a"})", "/states", "an object of states"},
        Broken{"UnknownMotion", R"({"states": {"a": {"motions": [{"type": "wiggle"}]}}})",
               "/states/a/motions/0/type", "unknown motion \"wiggle\""},
        Broken{"OnceWithoutDuration", R"({"states": {"a": {"loop": false}}})", "/states/a/duration",
               "needs a duration"},
        Broken{"NextUnknown", R"({"states": {"a": {"loop": false, "duration": 1, "next": "b"}}})",
               "/states/a/next", "no state \"b\""},
        Broken{"DefaultUnknown", R"({"defaultState": "z", "states": {"a": {}}})", "/defaultState",
               "no state \"z\""},
        Broken{"ZeroAxis",
               R"({"states": {"a": {"motions": [{"type": "spin", "axis": [0, 0, 0]}]}}})",
               "/states/a/motions/0/axis", "must not be zero"},
        Broken{"SpeedAsText",
               R"({"states": {"a": {"motions": [{"type": "bob", "speed": "fast"}]}}})",
               "/states/a/motions/0/speed", "expected a number"},
        Broken{"MisspeltKey", R"({"states": {"a": {"motions": [{"type": "bob", "amplitud": 2}]}}})",
               "/states/a/motions/0/amplitud", "unknown key"},
        Broken{"PathWithoutPoints", R"({"states": {"a": {"motions": [{"type": "path"}]}}})",
               "/states/a/motions/0/points", "at least one point"}),
    [](const auto& info) { return std::string(info.param.name); });

// One motion sampled at one moment. The expected pose is complete, so it also pins the parts that
// the motion must leave at rest.
struct MotionCase {
    const char* name;
    // A single motion object; the test wraps it in a state named "a".
    const char* motion; // JSON
    // Seconds, as passed to apply: a spin of 90 degrees a second has turned 135 at 1.5.
    float t;
    LocalPose expected;
};

class AnimMotions : public ::testing::TestWithParam<MotionCase> {};

TEST_P(AnimMotions, MoveTheirTargetFromRest) {
    const MotionCase& c = GetParam();
    auto parsed = parseAnimationDescription(
        Json::parse(std::string(R"({"states": {"a": {"motions": [)") + c.motion + "]}}}"), "x",
        "x.json");
    ASSERT_TRUE(parsed.description) << parsed.error;
    // at(0) throws if the parsed state holds no motion, which fails the test.
    const Motion& m = parsed.description->find("a")->motions.at(0);
    // A rest other than the identity tells the ways of combining apart: a slide of 3 gives x = 1 +
    // 3 = 4, a pulse of 0.5 gives 2 * 1.5 = 3, and a path replaces the position outright.
    LocalPose rest{{1, 2, 3}, glm::quat(1, 0, 0, 0), {2, 2, 2}};
    LocalPose pose = rest;
    AnimationDescription::apply(m, c.t, rest, pose);
    EXPECT_NEAR(glm::length(pose.position - c.expected.position), 0, 1e-4f) << c.name;
    // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1.
    EXPECT_NEAR(std::abs(glm::dot(pose.rotation, c.expected.rotation)), 1, 1e-5f) << c.name;
    EXPECT_NEAR(glm::length(pose.scale - c.expected.scale), 0, 1e-4f) << c.name;
}

// No rotation; glm::quat takes w first.
const glm::quat still(1, 0, 0, 0);

// Apart from spin, speed counts cycles a second. The slide at 0.25 is a quarter through at 1 s (x
// = 4), half at 2 s (back at 1) and three quarters at 3 s (-2). Phase is in turns: 0.25 gives 90
// degrees at time 0. A hop peaks at half its cycle, 2 * 0.25. The path is 3/4 done at 3 s of 4,
// which is 15 of its 20 units, so halfway along the second leg.
INSTANTIATE_TEST_SUITE_P(
    Table, AnimMotions,
    ::testing::Values(
        MotionCase{"SpinDegreesPerSecond",
                   R"({"type": "spin", "speed": 90})",
                   1.5f,
                   {{1, 2, 3}, angleAxis(135, {0, 1, 0}), {2, 2, 2}}},
        MotionCase{"SpinPhase",
                   R"({"type": "spin", "speed": 90, "phase": 0.25})",
                   0,
                   {{1, 2, 3}, angleAxis(90, {0, 1, 0}), {2, 2, 2}}},
        MotionCase{"SwingAtItsPeak",
                   R"({"type": "swing", "axis": [0, 0, 1], "amplitude": 40, "speed": 0.5})",
                   0.5f,
                   {{1, 2, 3}, angleAxis(40, {0, 0, 1}), {2, 2, 2}}},
        MotionCase{"SlideOut",
                   R"({"type": "slide", "amplitude": 3, "speed": 0.25})",
                   1.0f,
                   {{4, 2, 3}, still, {2, 2, 2}}},
        MotionCase{"SlideBackThroughRest",
                   R"({"type": "slide", "amplitude": 3, "speed": 0.25})",
                   2.0f,
                   {{1, 2, 3}, still, {2, 2, 2}}},
        MotionCase{"SlideOtherEnd",
                   R"({"type": "slide", "amplitude": 3, "speed": 0.25})",
                   3.0f,
                   {{-2, 2, 3}, still, {2, 2, 2}}},
        MotionCase{"BobQuarterCycle",
                   R"({"type": "bob", "amplitude": 0.5, "speed": 0.5})",
                   0.5f,
                   {{1, 2.5f, 3}, still, {2, 2, 2}}},
        MotionCase{"HopTop",
                   R"({"type": "hop", "amplitude": 0.7, "speed": 2})",
                   0.25f,
                   {{1, 2.7f, 3}, still, {2, 2, 2}}},
        MotionCase{"PulseSwells",
                   R"({"type": "pulse", "axis": [1, 1, 0], "amplitude": 0.5, "speed": 1})",
                   0.25f,
                   {{1, 2, 3}, still, {3, 3, 2}}},
        MotionCase{"CircleQuarter",
                   R"({"type": "circle", "amplitude": 2, "speed": 1})",
                   0.25f,
                   {{1, 4, 3}, still, {2, 2, 2}}},
        MotionCase{"TiltHolds",
                   R"({"type": "tilt", "axis": [1, 0, 0], "amplitude": 10})",
                   7.0f,
                   {{1, 2, 3}, angleAxis(10, {1, 0, 0}), {2, 2, 2}}},
        MotionCase{"PathBetweenPoints",
                   R"({"type": "path", "points": [[0, 0, 0], [10, 0, 0], [10, 0, 10]],
                       "duration": 4})",
                   3.0f,
                   {{10, 0, 5}, still, {2, 2, 2}}}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
