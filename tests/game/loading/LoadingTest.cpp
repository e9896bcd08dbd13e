// The loading panel: what showing it resets, when its load starts, the progress it shows,
// its removal once the scene is there, and the game's scene changes handed to it.
#include "game/loading/Loading.hpp"
#include "game/Register.hpp"
#include "game/data/SceneChange.hpp"

#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/input/Input.hpp"
#include "engine/input/InputSystem.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <locale>
#include <string>
#include <vector>

namespace {

using game::loading::counterText;
using game::loading::Loading;

// An assets folder of three small scenes to load, and a broken one.
class SmallScenes {
public:
    SmallScenes() {
        namespace fs = std::filesystem;
        dir_ = fs::temp_directory_path() / ("fusetag-loading-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "scenes");
        for (const char* name : {"home", "beta", "gamma"})
            std::ofstream(dir_ / "scenes" / (std::string(name) + ".json"))
                << R"({ "objects": [ { "name": "In_)" << name << R"(" } ] })";
        std::ofstream(dir_ / "scenes" / "broken.json") << R"({ "objects": [ { "name": )";
        std::ofstream(dir_ / "build.json") << R"({ "scenes": ["home", "beta", "gamma"] })";
    }
    ~SmallScenes() { std::filesystem::remove_all(dir_); }
    [[nodiscard]] const std::filesystem::path& dir() const { return dir_; }

private:
    std::filesystem::path dir_;
};

constexpr int kGamma = 2;

// A scene holding the panel, hidden, with its bar and counter as a scene would give them
// (either left out when asked), and the panel's bar and counter showing something else.
nlohmann::json panelScene(bool withBar = true, bool withCounter = true) {
    nlohmann::json loading = {{"type", "loading.Loading"}};
    if (withBar)
        loading["loadingBar"] = "Panel/Bar";
    if (withCounter)
        loading["LoadingCounter"] = "Panel/Counter";
    return {{"objects",
             {{{"name", "Panel"},
               {"active", false},
               {"components", {{{"type", "Canvas"}}, loading}},
               {"children",
                {{{"name", "Bar"},
                  {"components",
                   {{{"type", "RectTransform"}},
                    {{"type", "Image"},
                     {"imageType", "Filled"},
                     {"fillMethod", "Horizontal"},
                     {"fillAmount", 0.5}}}}},
                 {{"name", "Counter"},
                  {"components",
                   {{{"type", "RectTransform"}}, {{"type", "Text"}, {"text", "50 %"}}}}}}}}}}};
}

class LoadingPanel : public ::testing::Test {
protected:
    void SetUp() override { game::registerTypes(); }

    void load(const nlohmann::json& scene) {
        ASSERT_EQ(h.loadScene(scene, "home"), "");
        panel = h.component<Loading>("Panel");
        ASSERT_NE(panel, nullptr);
    }
    // The panel lives on across the loads it starts, so its own removal shows.
    void keepPanel() { engine::SceneManager::dontDestroyOnLoad(*h.find("Panel")); }

    [[nodiscard]] engine::Image& bar() const { return *h.component<engine::Image>("Panel/Bar"); }
    [[nodiscard]] engine::Text& counter() const {
        return *h.component<engine::Text>("Panel/Counter");
    }
    [[nodiscard]] bool panelShown() const {
        engine::GameObject* o = h.find("Panel");
        return o && o->activeInHierarchy();
    }
    [[nodiscard]] std::vector<std::string> sceneNames() const {
        std::vector<std::string> out;
        for (const auto& e : h.events("scene"))
            out.push_back(e["name"]);
        return out;
    }

    SmallScenes scenes;
    engine::testing::Harness h{{.assetsDir = scenes.dir()}};
    Loading* panel = nullptr;
};

TEST_F(LoadingPanel, ShowingEmptiesTheBarAndCountsFromZeroEachTime) {
    load(panelScene());
    engine::GameObject& object = panel->gameObject();
    for (int showing = 0; showing < 2; ++showing) {
        SCOPED_TRACE(showing);
        object.setActive(true);
        EXPECT_EQ(bar().fillAmount(), 0.0f);
        EXPECT_EQ(counter().text(), "0 %");
        h.runFrames(1);
        EXPECT_EQ(counter().text(), "0 %") << "no load yet, nothing updates";
        bar().setFillAmount(0.7f);
        counter().setText("70 %");
        object.setActive(false);
    }
    panel->LoadLevel("beta", 5);
    EXPECT_TRUE(panelShown()) << "LoadLevel shows the panel";
    EXPECT_EQ(bar().fillAmount(), 0.0f);
    EXPECT_EQ(counter().text(), "0 %");
}

// A load asked for inside a frame starts in the next one, and the panel shows its progress
// until the new scene replaces the one it is in.
TEST_F(LoadingPanel, ZeroDelayStartsTheLoadOnTheNextFrame) {
    load(panelScene());
    struct Asker : engine::Behaviour {
        Loading* panel = nullptr;
        bool asked = false;
        bool loadAtOnce = true;
        void update() override {
            if (asked)
                return;
            asked = true;
            panel->LoadLevel("beta", 0);
            loadAtOnce = bool(panel->a);
        }
    };
    auto& asker = engine::createGameObject("Asker").addComponent<Asker>();
    asker.panel = panel;
    h.runFrames(1);
    ASSERT_TRUE(asker.asked);
    EXPECT_FALSE(asker.loadAtOnce);
    EXPECT_FALSE(panel->a) << "not within the frame that asked";
    h.runFrames(1);
    ASSERT_TRUE(panel->a);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "home");
    h.runFrames(1);
    EXPECT_EQ(bar().fillAmount(), panel->a->progress());
    EXPECT_EQ(counter().text(), counterText(panel->a->progress()));
    EXPECT_NE(counter().text(), "0 %") << "a frame is drawn with the progress";
    ASSERT_TRUE(h.runUntil([] { return engine::SceneManager::activeScene().name() == "beta"; }, 1));
    EXPECT_EQ(h.find("Panel"), nullptr) << "gone with its scene";
}

TEST_F(LoadingPanel, AMissingBarOrCounterIsSkippedAndThePanelStillGoes) {
    struct Case {
        bool withBar, withCounter;
    };
    for (Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(::testing::Message() << "bar " << c.withBar << ", counter " << c.withCounter);
        SmallScenes assets;
        engine::testing::Harness run({.assetsDir = assets.dir()});
        ASSERT_EQ(run.loadScene(panelScene(c.withBar, c.withCounter), "home"), "");
        auto* shown = run.component<Loading>("Panel");
        ASSERT_NE(shown, nullptr);
        engine::SceneManager::dontDestroyOnLoad(*run.find("Panel"));
        shown->LoadLevel(kGamma, 0);
        run.runFrames(3);
        auto* barImage = run.component<engine::Image>("Panel/Bar");
        auto* counterText = run.component<engine::Text>("Panel/Counter");
        EXPECT_EQ(barImage->fillAmount(), c.withBar ? 0.9f : 0.5f);
        EXPECT_EQ(counterText->text(), c.withCounter ? "90 %" : "50 %");
        ASSERT_TRUE(
            run.runUntil([] { return engine::SceneManager::activeScene().name() == "gamma"; }, 1));
        run.runFrames(2);
        EXPECT_EQ(run.find("Panel"), nullptr) << "the kept panel removed itself";
        for (const auto& l : run.logs())
            EXPECT_NE(l.level, engine::LogLevel::Error) << l.text;
    }
}

// A load that fails leaves the player where they were, with the panel gone, not stuck
// over a bar that never fills.
TEST_F(LoadingPanel, AFailedLoadTakesThePanelAwayAndLeavesTheScene) {
    load(panelScene());
    panel->LoadLevel("broken", 0);
    ASSERT_TRUE(h.runUntil([this] { return h.find("Panel") == nullptr; }, 1));
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "home");
    EXPECT_TRUE(h.logged(engine::LogLevel::Error, "'broken' did not load"));
}

// The second call's routine starts its load first; the first call's, starting later, owns
// `a`, so the panel stays through the first scene change and goes after the second.
TEST_F(LoadingPanel, TwoCallsRunTwoRoutinesAndTheLoadStartedLastOwnsIt) {
    load(panelScene());
    keepPanel();
    const float frame = 1.0f / 60;
    panel->LoadLevel("beta", 2 * frame);
    panel->LoadLevel(kGamma, frame);
    ASSERT_TRUE(
        h.runUntil([] { return engine::SceneManager::activeScene().name() == "gamma"; }, 1));
    h.runFrames(1);
    ASSERT_NE(h.find("Panel"), nullptr) << "its load, the later one, is not done";
    ASSERT_TRUE(h.runUntil([] { return engine::SceneManager::activeScene().name() == "beta"; }, 1));
    h.runFrames(2);
    EXPECT_EQ(h.find("Panel"), nullptr);
    EXPECT_EQ(sceneNames(), (std::vector<std::string>{"home", "gamma", "beta"}));
}

TEST(LoadingCounter, ShowsTheFloatPercentCutToFourCharacters) {
    struct Case {
        float progress;
        const char* text;
    };
    for (Case c : {Case{0.0f, "0 %"}, Case{0.9f, "90 %"}, Case{0.1234567f, "12.3 %"},
                   Case{1.0f, "100 %"}, Case{0.012f, "1.2 %"}, Case{0.5f, "50 %"},
                   Case{0.00001f, "0.00 %"}, Case{0.999f, "99.9 %"}})
        EXPECT_EQ(counterText(c.progress), c.text) << c.progress;
}

TEST(LoadingCounter, WritesTheCurrentLocalesDecimalSeparator) {
    struct Comma : std::numpunct<char> {
        char do_decimal_point() const override { return ','; }
    };
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Comma));
    const std::string text = counterText(0.1234567f);
    std::locale::global(before);
    EXPECT_EQ(text, "12,3 %");
}

// The game's scene changes go through the scene's panel, and load directly without one.
TEST_F(LoadingPanel, SceneChangesGoThroughThePanelOfTheSceneWhenItHasOne) {
    load(panelScene());
    game::data::SceneChange::load(kGamma);
    EXPECT_TRUE(panelShown());
    h.runFrames(1);
    ASSERT_TRUE(panel->a);
    ASSERT_TRUE(
        h.runUntil([] { return engine::SceneManager::activeScene().name() == "gamma"; }, 1));

    // The gamma scene has no panel: the change is a plain load at the end of the frame.
    game::data::SceneChange::load("beta");
    h.runFrames(1);
    EXPECT_EQ(engine::SceneManager::activeScene().name(), "beta");
}

// ------------------------------------------------------------------ the game's scenes

// Each scene that changes to a heavy one holds the panel, hidden, with what it updates.
TEST(LoadingScenes, ThePanelWaitsHiddenWithItsBarAndCounter) {
    for (const char* name : {"menu", "tutorial", "match", "run"}) {
        SCOPED_TRACE(name);
        engine::testing::Harness h;
        game::registerTypes();
        ASSERT_EQ(h.loadSceneFile(name), "");
        auto* panel = h.component<Loading>("LoadingPanel");
        ASSERT_NE(panel, nullptr);
        EXPECT_FALSE(panel->gameObject().activeSelf());
        ASSERT_TRUE(panel->loadingBar && panel->LoadingCounter);
        EXPECT_EQ(panel->loadingBar->type, engine::ImageType::Filled);
        EXPECT_EQ(panel->loadingBar->fillMethod, engine::FillMethod::Horizontal);
    }
}

// The menu's play button: the panel covers the menu, so a second tap changes nothing, counts,
// and goes with the menu.
TEST(LoadingScenes, PlayInTheMenuShowsTheProgressUntilTheTutorialIsThere) {
    engine::testing::Harness h;
    game::registerTypes();
    ASSERT_EQ(h.loadSceneFile("menu"), "");
    h.runFrames(1);
    const auto play = engine::InputSystem::current()->locate(*h.find("Canvas/BtnPlay"));
    ASSERT_TRUE(play);
    auto tap = [&] {
        engine::Input::simulateMouseMove(*play);
        engine::Input::simulateMouseDown(0, *play);
        h.runFrames(1);
        engine::Input::simulateMouseUp(0, *play);
    };
    tap();
    h.runFrames(1);
    EXPECT_TRUE(h.find("LoadingPanel")->activeInHierarchy());
    EXPECT_EQ(h.component<engine::Text>("LoadingPanel/Bar/Counter")->text(), "0 %");
    tap(); // lands on the panel
    ASSERT_TRUE(
        h.runUntil([] { return engine::SceneManager::activeScene().name() == "tutorial"; }, 0.5));
    h.runFrames(5);
    EXPECT_EQ(h.events("scene").size(), 2u) << "the menu, then the tutorial once";
    std::vector<std::string> counts;
    for (const auto& e : h.events("text"))
        if (e["obj"] == "LoadingPanel/Bar/Counter")
            counts.push_back(e["text"]);
    EXPECT_EQ(counts, std::vector<std::string>{"90 %"}) << "a frame drawn with the progress";
    EXPECT_FALSE(h.find("LoadingPanel")->activeSelf()) << "the tutorial's own, hidden";
}

} // namespace
