// The pause panel in the real match, run and tutorial scenes: the corner button or Escape
// stops the game clock and every character, RESUME lets them go on, the sound switch
// flips "sfx" and its icon, and HOME goes where the scene goes home.
#include "game/Register.hpp"
#include "game/match/Manager.hpp"
#include "game/ui/PausePanel.hpp"

#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/input/Input.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/pause/Pause.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Pause;
using engine::PlayerPrefs;

// Runs each test below once per scene name given at the end of the file. GoogleTest builds a new
// fixture for each run, so every run has its own harness and loads its scene afresh.
class PauseScene : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        game::registerTypes();
        // The preferences are written before the load so that the scene starts from known values.
        // The tests change them: the switch flips "sfx" and the match's way home sets "firstTime"
        // to 1.
        PlayerPrefs::setInt("tutorial", 1);
        PlayerPrefs::setInt("sfx", 0);
        PlayerPrefs::setInt("firstTime", 0);
        ASSERT_EQ(h.loadSceneFile(GetParam()), "");
        h.runSeconds(6); // past the countdown: the clock runs, everyone moves
    }

    // A missing object counts as not shown, so a false answer alone does not prove that the path
    // exists.
    bool shown(const char* path) const {
        engine::GameObject* o = h.find(path);
        return o && o->activeInHierarchy();
    }
    // Calls the button directly, without a pointer or hit test, then runs one frame so that the
    // effects are in place when it returns. A missing button ends only this helper.
    void press(const char* path) {
        auto* button = h.component<engine::Button>(path);
        ASSERT_NE(button, nullptr) << path;
        button->press();
        h.runFrames(1);
    }
    // Press and release get a frame each, and the toggle must act on the press alone: acting on
    // both would pause and resume within one tap. The release leaves the key up, ready for the
    // next tap.
    void tapEscape() {
        engine::Input::simulateKeyDown(engine::KeyCode::Escape);
        h.runFrames(1);
        engine::Input::simulateKeyUp(engine::KeyCode::Escape);
        h.runFrames(1);
    }
    // Where every character stands: the agents and the bodies.
    std::vector<glm::vec3> characters() {
        std::vector<glm::vec3> out;
        // Positions come in the engine's visiting order, so two lists are equal only if the same
        // active characters stand in exactly the same places.
        h.engine().forEachObject([&](engine::GameObject& o) {
            if (o.activeInHierarchy() &&
                (o.getComponent<engine::NavMeshAgent>() || o.getComponent<engine::Rigidbody>()))
                out.push_back(o.transform().position());
        });
        return out;
    }
    // Gives 0 where the scene has no such manager, so comparing two readings then holds trivially.
    float matchClock() {
        auto* m = h.component<game::match::Manager>("Manager");
        return m ? m->currentTime : 0.0f;
    }

    engine::testing::Harness h;
};

TEST_P(PauseScene, TheButtonStopsTheGameAndResumeLetsItGoOn) {
    ASSERT_TRUE(shown("PauseUI/BtnPause"));
    EXPECT_FALSE(shown("PauseUI/Panel"));
    const auto before = characters();
    // With no characters the later "nobody moves" comparison would pass without testing anything.
    ASSERT_FALSE(before.empty());

    press("PauseUI/BtnPause");
    EXPECT_TRUE(Pause::isPaused());
    EXPECT_TRUE(shown("PauseUI/Panel"));
    EXPECT_FALSE(shown("PauseUI/BtnPause"));
    // The readings are taken after press has run its frame, so the pause has already taken hold
    // and exact equality can be asked two seconds later.
    const double time = engine::Time::time();
    const float clock = matchClock();
    const auto paused = characters();
    h.runSeconds(2);
    EXPECT_EQ(engine::Time::time(), time);
    EXPECT_EQ(matchClock(), clock);
    EXPECT_EQ(characters(), paused) << "nobody moves while paused";
    auto pauses = h.events("pause");
    // One press makes one event; the paused frames add none.
    ASSERT_EQ(pauses.size(), 1u);
    EXPECT_EQ(pauses[0].value("why", ""), "button");
    EXPECT_TRUE(pauses[0].value("paused", false));

    press("PauseUI/Panel/Box/BtnResume");
    EXPECT_FALSE(Pause::isPaused());
    EXPECT_FALSE(shown("PauseUI/Panel"));
    EXPECT_TRUE(shown("PauseUI/BtnPause"));
    h.runSeconds(1);
    EXPECT_GT(engine::Time::time(), time);
    EXPECT_NE(characters(), paused) << "the characters go on";
    // The match clock counts down, so going on means a smaller value. The other scenes are left
    // out of this check.
    if (std::string(GetParam()) == "match") {
        EXPECT_LT(matchClock(), clock);
    }
}

TEST_P(PauseScene, EscapeTogglesThePause) {
    tapEscape();
    EXPECT_TRUE(Pause::isPaused());
    EXPECT_TRUE(shown("PauseUI/Panel"));
    tapEscape();
    EXPECT_FALSE(Pause::isPaused());
    EXPECT_FALSE(shown("PauseUI/Panel"));
    auto pauses = h.events("pause");
    ASSERT_EQ(pauses.size(), 2u);
    EXPECT_EQ(pauses[0].value("why", ""), "key");
    // The default is the opposite of what is expected, so an event without the "paused" field
    // fails here.
    EXPECT_FALSE(pauses[1].value("paused", true));
}

TEST_P(PauseScene, TheSoundSwitchFlipsTheKeyAndItsIcon) {
    press("PauseUI/BtnPause");
    auto* icon = h.component<engine::Image>("PauseUI/Panel/Box/BtnSound/Icon");
    ASSERT_NE(icon, nullptr);
    // The stored value runs against the icon: "sfx" 0 is sound on and 1 is sound off.
    EXPECT_EQ(icon->sprite, "sound_on");
    press("PauseUI/Panel/Box/BtnSound");
    EXPECT_EQ(PlayerPrefs::getInt("sfx"), 1);
    EXPECT_EQ(icon->sprite, "sound_off");
    press("PauseUI/Panel/Box/BtnSound");
    EXPECT_EQ(PlayerPrefs::getInt("sfx"), 0);
    EXPECT_EQ(icon->sprite, "sound_on");
}

TEST_P(PauseScene, HomeLeavesForTheMenuTheScenesOwnWay) {
    press("PauseUI/BtnPause");
    press("PauseUI/Panel/Box/BtnHome");
    EXPECT_TRUE(h.runUntil([&] { return h.engine().activeScene().buildIndex() == 1; }, 10))
        << "the menu loads";
    // The pause must not outlive the scene it was made in, or the menu would start with its clock
    // stopped.
    EXPECT_FALSE(Pause::isPaused());
    // Only the match's own way home stores "firstTime".
    EXPECT_EQ(PlayerPrefs::getInt("firstTime"), std::string(GetParam()) == "match" ? 1 : 0);
}

TEST_P(PauseScene, ARefusedPauseShowsNothing) {
    auto* panel = h.component<game::ui::PausePanel>("PauseUI");
    ASSERT_NE(panel, nullptr);
    engine::SceneManager::loadScene(1); // the change is under way until the frame ends
    // Called directly and not through press(), because press() runs a frame and the scene change
    // would then no longer be under way.
    panel->pauseClick();
    EXPECT_FALSE(Pause::isPaused());
    EXPECT_FALSE(shown("PauseUI/Panel"));
    EXPECT_TRUE(shown("PauseUI/BtnPause"));
    // A refused pause must not be reported either: no event, not even one with "paused" false.
    EXPECT_TRUE(h.events("pause").empty());
}

// Names each run after its scene instead of an index. GoogleTest accepts only letters, digits and
// underscores in such names.
INSTANTIATE_TEST_SUITE_P(Scenes, PauseScene, ::testing::Values("match", "run", "tutorial"),
                         [](const auto& info) { return std::string(info.param); });

} // namespace
