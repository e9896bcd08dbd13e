// Input scripts: timed actions played into the input queue, on the frame whose unscaled
// time reaches them.
#include "engine/input/InputScript.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

using namespace engine;
using engine::testing::Harness;

namespace {

// An empty scene leaves the script as the only source of input. Scripts are played right after the
// load, before any frame has run, so their "at" times can be compared directly with Time::time().
struct ScriptTest : ::testing::Test {
    Harness h;
    void SetUp() override { ASSERT_EQ(h.loadSceneText(R"({"objects": []})"), ""); }
    // The second argument only names the source in error messages.
    void play(const char* text) {
        InputSystem::current()->playScript(InputScript::fromText(text, "test"));
    }
    // Runs frames until the predicate holds; returns the game time of that frame.
    double timeWhen(const std::function<bool()>& pred, int maxFrames = 600) {
        // A frame runs before the first check, so an edge that shows already when this is called
        // is missed. The limit of 600 frames is ten seconds at 60 a second; -1 can match no
        // scripted time.
        for (int i = 0; i < maxFrames; ++i) {
            h.runFrames(1);
            if (pred())
                return Time::time();
        }
        return -1;
    }
};

TEST_F(ScriptTest, AKeyPressLandsOnTheFrameItsTimeComesAndLiftsTheNext) {
    play(R"([{"at": 0.5, "key": "Space"}])");
    double t = timeWhen([] { return Input::getKeyDown(KeyCode::Space); });
    // The times used in these tests are whole numbers of sixtieths, here 30 frames, so an action
    // falls exactly on a frame and the tolerance can be this tight.
    EXPECT_NEAR(t, 0.5, 1e-9);
    // Without "for" a key is held for a single frame and its release comes on the next one.
    h.runFrames(1);
    EXPECT_TRUE(Input::getKeyUp(KeyCode::Space));
    EXPECT_FALSE(Input::getKey(KeyCode::Space));
}

TEST_F(ScriptTest, AKeyHeldForATimeIsReleasedAfterIt) {
    play(R"([{"at": 0.25, "key": "RightArrow", "for": 0.5}])");
    double down = timeWhen([] { return Input::getKeyDown(KeyCode::RightArrow); });
    EXPECT_NEAR(down, 0.25, 1e-9);
    // Still on the frame of the press: a scripted key feeds the axis as a real one does, at full
    // value at once.
    EXPECT_EQ(Input::getAxis("Horizontal"), 1);
    double up = timeWhen([] { return Input::getKeyUp(KeyCode::RightArrow); });
    // The hold is counted from the press: 0.25 + 0.5 = 0.75.
    EXPECT_NEAR(up, 0.75, 1e-9);
}

TEST_F(ScriptTest, AJoystickDirectionIsHeldForItsTime) {
    play(R"([{"at": 1, "joystick": [0.5, -1], "for": 1}])");
    double on = timeWhen([] { return Input::getAxis("Horizontal") != 0; });
    EXPECT_NEAR(on, 1.0, 1e-9);
    EXPECT_FLOAT_EQ(Input::getAxis("Horizontal"), 0.5f);
    EXPECT_FLOAT_EQ(Input::getAxis("Vertical"), -1.0f);
    // The stick has no release action; when its time is over, at 1 + 1 = 2, the direction goes
    // back to zero.
    double off = timeWhen([] { return Input::getAxis("Horizontal") == 0; });
    EXPECT_NEAR(off, 2.0, 1e-9);
}

TEST_F(ScriptTest, TouchActionsMakeATouchThatMovesAndEnds) {
    // Finger 2 is the script's name for the touch and ties the three actions together. The reads
    // below use index 0, its place in the list of current touches.
    play(R"([{"at": 0, "touch": "down", "finger": 2, "position": [100, 100]},
             {"at": 0.1, "touch": "move", "finger": 2, "position": [140, 90]},
             {"at": 0.2, "touch": "up", "finger": 2}])");
    h.runFrames(1);
    ASSERT_EQ(Input::touchCount(), 1);
    EXPECT_EQ(Input::getTouch(0).phase, TouchPhase::Began);
    // The frames in between report Stationary, so the wait passes over them and stops at the move.
    double moved = timeWhen([] { return Input::getTouch(0).phase == TouchPhase::Moved; });
    EXPECT_NEAR(moved, 0.1, 1e-9);
    // The change since the previous frame: 140 - 100 = 40 and 90 - 100 = -10.
    EXPECT_EQ(Input::getTouch(0).deltaPosition, glm::vec2(40, -10));
    // The count is checked as well, because an index out of range gives a default touch instead of
    // failing.
    double ended = timeWhen(
        [] { return Input::touchCount() == 1 && Input::getTouch(0).phase == TouchPhase::Ended; });
    EXPECT_NEAR(ended, 0.2, 1e-9);
    EXPECT_EQ(Input::getTouch(0).position, glm::vec2(140, 90)); // up where it was
}

TEST_F(ScriptTest, AMouseClickPressesAndReleasesOnConsecutiveFrames) {
    play(R"([{"at": 0, "mouse": "click", "position": [12, 34]}])");
    h.runFrames(1);
    EXPECT_TRUE(Input::getMouseButtonDown(0));
    EXPECT_EQ(Input::mousePosition(), glm::vec2(12, 34));
    h.runFrames(1);
    EXPECT_TRUE(Input::getMouseButtonUp(0));
}

TEST_F(ScriptTest, ADragMovesEvenlyAndReleasesAfterArriving) {
    play(R"([{"at": 0, "drag": [100, 100], "to": [200, 100], "for": 0.1, "pointer": "touch"}])");
    std::vector<float> xs;
    std::vector<TouchPhase> phases;
    // Collects one sample per frame until the touch has left the list. An empty list of samples
    // lets the first round in, and 12 frames bound the loop if the touch never ends.
    for (int i = 0; i < 12 && (xs.empty() || Input::touchCount() > 0); ++i) {
        h.runFrames(1);
        // Once the touch is gone, index 0 would give a default touch and spoil the last sample.
        if (Input::touchCount() == 0)
            break;
        xs.push_back(Input::getTouch(0).position.x);
        phases.push_back(Input::getTouch(0).phase);
    }
    // 0.1 s is six frames, so the start and six steps of about 16.7 make at least seven samples.
    // Asserted first, because front() and back() need a list that is not empty.
    ASSERT_GE(xs.size(), 7u);
    EXPECT_EQ(phases.front(), TouchPhase::Began);
    EXPECT_EQ(phases.back(), TouchPhase::Ended);
    EXPECT_FLOAT_EQ(xs.front(), 100);
    EXPECT_FLOAT_EQ(xs.back(), 200);
    // Equal neighbours are allowed: the release comes after the arrival and may repeat 200.
    for (std::size_t i = 1; i < xs.size(); ++i)
        EXPECT_GE(xs[i], xs[i - 1]);
}

TEST_F(ScriptTest, BadActionsAreLoggedWithTheirPathAndSkipped) {
    // In order: a misspelt key, no time, no known action, a touch down without a position, and one
    // good action that must survive the others.
    auto script = InputScript::fromText(R"([
        {"at": 0, "key": "Spce"},
        {"key": "Space"},
        {"at": 0, "wiggle": true},
        {"at": 0, "touch": "down"},
        {"at": 0, "key": "Return"}])",
                                        "bad.json");
    EXPECT_EQ(script.actionCount(), 1u);
    ASSERT_EQ(script.errors().size(), 4u);
    // Errors keep the order of the entries, and each path holds the entry's index counted from 0.
    // The unknown key name is quoted too, so that the misspelling can be found.
    EXPECT_NE(script.errors()[0].find("/0"), std::string::npos);
    EXPECT_NE(script.errors()[0].find("Spce"), std::string::npos);
    EXPECT_NE(script.errors()[1].find("/1"), std::string::npos);
    EXPECT_TRUE(h.logged(LogLevel::Error, "bad.json"));
    // The script is moved away here, so its count and errors have to be read before this.
    InputSystem::current()->playScript(std::move(script));
    h.runFrames(1);
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Return));
}

TEST_F(ScriptTest, ButtonAndFingerOutsideTheirRangeAreRefusedNotNarrowed) {
    // 4294967296 and 4294967298 are 0 and 2 once cut to 32 bits.
    auto script = InputScript::fromText(R"([
        {"at": 0, "mouse": "click", "position": [1, 1], "button": 4294967296},
        {"at": 0, "mouse": "click", "position": [1, 1], "button": 4294967298},
        {"at": 0, "mouse": "click", "position": [1, 1], "button": -1},
        {"at": 0, "mouse": "click", "position": [1, 1], "button": 18446744073709551615},
        {"at": 0, "touch": "down", "position": [1, 1], "finger": 4294967296},
        {"at": 0, "touch": "down", "position": [1, 1], "finger": -1},
        {"at": 0, "mouse": "click", "position": [1, 1], "button": 2}])",
                                        "wide.json");
    // Only the last action, button 2, is in range. The other six must be compared at full width:
    // 18446744073709551615 would turn into -1 as a signed 64-bit number, and finger 4294967296
    // into 0 at 32 bits.
    EXPECT_EQ(script.actionCount(), 1u);
    EXPECT_EQ(script.errors().size(), 6u);
}

TEST_F(ScriptTest, NumbersBeyondDoubleRangeAreAnErrorNotAnAbort) {
    // Well-formed JSON, but the largest double is about 1.8e308, so the number has no finite
    // value.
    auto script = InputScript::fromText(R"([{"at": 1e999, "key": "A"}])", "huge.json");
    EXPECT_EQ(script.actionCount(), 0u);
    EXPECT_EQ(script.errors().size(), 1u);
    EXPECT_TRUE(h.logged(LogLevel::Error, "huge.json"));
}

TEST_F(ScriptTest, TextThatIsNotJsonIsLoggedAndGivesNoActions) {
    // Only the closing bracket is missing. The complete action before it is not rescued: text that
    // does not parse gives nothing.
    auto script = InputScript::fromText(R"([{"at": 0, "key": "A"})", "cut.json");
    EXPECT_EQ(script.actionCount(), 0u);
    ASSERT_EQ(script.errors().size(), 1u);
    // A script without actions is finished from the start, so nothing waits for it.
    EXPECT_TRUE(script.finished());
    EXPECT_TRUE(h.logged(LogLevel::Error, "cut.json"));
}

TEST_F(ScriptTest, AnActionsObjectAndAScriptFileAreRead) {
    std::string path = ::testing::TempDir() + "fusetag_input_script.json";
    {
        // The inner block closes the stream, which flushes the text to disk before load() reads
        // it.
        std::ofstream f(path);
        // The other accepted form: an object with the list under "actions" in place of a bare
        // array.
        f << R"({"actions": [{"at": 0, "keyDown": "Z"}, {"at": 0.1, "keyUp": "Z"}]})";
    }
    auto script = InputScript::load(path);
    ASSERT_TRUE(script.has_value());
    EXPECT_EQ(script->actionCount(), 2u);
    InputSystem::current()->playScript(std::move(*script));
    h.runFrames(1);
    EXPECT_TRUE(Input::getKeyDown(KeyCode::Z));
    // Unlike "key", "keyDown" has no release of its own; Z stays down until the "keyUp" at 0.1.
    double up = timeWhen([] { return Input::getKeyUp(KeyCode::Z); });
    EXPECT_NEAR(up, 0.1, 1e-9);
    std::remove(path.c_str());

    // A missing file gives an empty result as well as a log line, so the caller has to test the
    // result before using it.
    EXPECT_FALSE(InputScript::load(::testing::TempDir() + "no_such_script.json").has_value());
    EXPECT_TRUE(h.logged(LogLevel::Error, "no_such_script.json"));
}

TEST_F(ScriptTest, PressingAMissingObjectWarnsAndGoesOn) {
    play(R"([{"at": 0, "press": "Canvas/Nowhere"}, {"at": 0, "key": "A"}])");
    h.runFrames(1);
    EXPECT_TRUE(Input::getKeyDown(KeyCode::A));
    // The failed press must not turn into a click at some default position.
    EXPECT_FALSE(Input::getMouseButtonDown(0));
    EXPECT_TRUE(h.logged(LogLevel::Warning, "Canvas/Nowhere"));
}

// Out of order in the file, played in order of time; a tie keeps the file's order.
TEST_F(ScriptTest, ActionsRunInOrderOfTimeWhateverTheirOrderInTheFile) {
    play(R"([{"at": 0.5, "keyDown": "C"}, {"at": 0.2, "keyDown": "A"},
             {"at": 0.5, "keyUp": "C"}, {"at": 0.2, "keyDown": "B"}])");
    // Stops on the frame at 0.2, so B, which has the same time, can be checked without running
    // another.
    EXPECT_NEAR(timeWhen([] { return Input::getKeyDown(KeyCode::A); }), 0.2, 1e-9);
    EXPECT_TRUE(Input::getKeyDown(KeyCode::B));
    // C comes first in the file but its time is 0.5, so it is not down yet.
    EXPECT_FALSE(Input::getKey(KeyCode::C));
    // Down then up in the same frame: pressed and released by the frame at 0.5.
    EXPECT_NEAR(timeWhen([] { return Input::getKeyUp(KeyCode::C); }), 0.5, 1e-9);
}

TEST_F(ScriptTest, AScriptPastItsBoundIsRefusedWhole) {
    std::string text = "[";
    // The <= writes one action more than the bound, the smallest script that must be refused. A
    // comma goes before every entry but the first.
    for (std::size_t i = 0; i <= InputScript::kMaxActions; ++i)
        text += i ? R"(,{"at":0,"key":"A"})" : R"({"at":0,"key":"A"})";
    auto script = InputScript::fromText(text + "]", "big.json");
    // None are kept, not even those within the bound, so half a script is never played.
    EXPECT_EQ(script.actionCount(), 0u);
    EXPECT_TRUE(script.finished());
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_NE(script.errors()[0].find("100000"), std::string::npos) << script.errors()[0];
}

// A device would be read without end and a fifo would block the run before it starts.
TEST_F(ScriptTest, AScriptFileThatIsNotARegularFileOrTooLargeIsRefused) {
    const std::string dir = ::testing::TempDir() + "fusetag_script_kinds";
    // Clears what an interrupted run may have left: mkfifo and create_symlink both fail if the
    // name is already there.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    ASSERT_EQ(::mkfifo((dir + "/fifo").c_str(), 0600), 0);
    // The link gives the device a name inside the test's directory, which the log check below can
    // look for.
    std::filesystem::create_symlink("/dev/zero", dir + "/zero");
    {
        std::ofstream big(dir + "/big.json");
        // With the brackets the file is two bytes over the limit. It is valid JSON, an empty list,
        // so size is the one reason to refuse it.
        big << "[" << std::string(InputScript::kMaxFileBytes, ' ') << "]";
    }
    // The fifo has no writer, so a plain open for reading would hang the test instead of failing
    // it.
    for (const char* name : {"fifo", "zero", "big.json"}) {
        EXPECT_FALSE(InputScript::load(dir + "/" + name).has_value()) << name;
        EXPECT_TRUE(h.logged(LogLevel::Error, name)) << name;
    }
    std::filesystem::remove_all(dir);
}

// A parse error quotes what it last read: a long text is cut.
TEST_F(ScriptTest, AParseErrorQuotesAShortExcerpt) {
    // The string is never closed, so the parser has read all 100,000 letters as one token when it
    // gives up.
    auto script = InputScript::fromText("[\"" + std::string(100'000, 'x'), "long.json");
    ASSERT_EQ(script.errors().size(), 1u);
    EXPECT_LT(script.errors()[0].size(), 400u) << script.errors()[0].substr(0, 400);
}

} // namespace
