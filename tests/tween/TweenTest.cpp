// Tweens on live objects: timing on scaled time, delay, zero duration, loops, rotation,
// hidden and destroyed objects, and the placeholder values of scene fields.
#include "engine/tween/Tween.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/Time.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/tween/TweenSystem.hpp"
#include "engine/ui/RectTransform.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Starts a scale tween each time it is shown, with the easing and loop mode of its scene
// fields, the way the game's interface helpers use tweens.
class ScaleOnShow : public Behaviour {
public:
    glm::vec3 target{2, 2, 2};
    float time = 1;
    Ease easeType = Ease::Unset;
    LoopMode loopType = LoopMode::Unset;
    float delay = 0;
    TweenHandle handle;
    void onEnable() override {
        handle = Tween::scale(transform(), target, time).setEase(easeType).setLoop(loopType);
        if (delay > 0)
            handle.setDelay(delay);
    }
};

class TweenTest : public ::testing::Test {
protected:
    void SetUp() override {
        Registry::instance()
            .add<ScaleOnShow>("test.ScaleOnShow")
            .field("target", &ScaleOnShow::target)
            .field("time", &ScaleOnShow::time)
            .field("easeType", &ScaleOnShow::easeType)
            .field("loopType", &ScaleOnShow::loopType)
            .field("delay", &ScaleOnShow::delay);
    }

    GameObject& load(const std::string& component) {
        std::string scene = R"({"objects": [{"name": "Panel", "components": [)" + component +
                            "]}, {\"name\": \"Other\"}]}";
        EXPECT_EQ(h.loadSceneText(scene), "");
        GameObject* o = h.find("Panel");
        EXPECT_NE(o, nullptr);
        return *o;
    }
    float scaleX(GameObject& o) { return o.transform().localScale().x; }

    engine::testing::Harness h;
};

TEST_F(TweenTest, ScaleReachesItsTargetAfterItsDurationOfGameTime) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1})");
    h.runFrames(1); // the frame it starts in: still at the start
    EXPECT_FLOAT_EQ(scaleX(o), 1.0f);
    h.runFrames(30);
    EXPECT_NEAR(scaleX(o), 1.5f, 1e-5f);
    EXPECT_TRUE(Tween::isTweening(o));
    h.runFrames(29);
    EXPECT_NEAR(scaleX(o), 1.0f + 59.0f / 60.0f, 1e-5f);
    h.runFrames(1);
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
    EXPECT_FALSE(Tween::isTweening(o));
    h.runFrames(10);
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
}

TEST_F(TweenTest, PlaceholderEasingAndLoopMeanLinearAndOnce) {
    // 0 is what an unset scene field holds.
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "easeType": 0, "loopType": 0})");
    auto* c = o.getComponent<ScaleOnShow>();
    EXPECT_EQ(c->easeType, Ease::Unset);
    EXPECT_EQ(c->loopType, LoopMode::Unset);
    h.runFrames(1 + 15);
    EXPECT_NEAR(scaleX(o), 1.25f, 1e-5f);
    h.runFrames(100);
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
    EXPECT_FALSE(c->handle.isRunning());
}

TEST_F(TweenTest, EasingShapesTheWay) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 2, "easeType": "easeInQuad"})");
    h.runFrames(1 + 60); // half of the time: a quarter of the way
    EXPECT_NEAR(scaleX(o), 1.25f, 1e-5f);
}

TEST_F(TweenTest, ZeroDurationFinishesAtOnce) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 0, "loopType": "pingPong"})");
    // Already at the end when the scene has loaded, before any frame ran.
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
    EXPECT_FALSE(Tween::isTweening(o));
    h.runFrames(5);
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
}

TEST_F(TweenTest, DelayWaitsAndTakesTheStartValueWhenItBegins) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1, "delay": 0.5})");
    h.runFrames(1 + 15);
    o.transform().setLocalScale({3, 3, 3}); // moved during the delay
    h.runFrames(15);                        // 0.5 s: begins now, from 3
    EXPECT_FLOAT_EQ(scaleX(o), 3.0f);
    h.runFrames(30);
    EXPECT_NEAR(scaleX(o), 2.5f, 1e-5f);
    h.runFrames(30);
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
}

TEST_F(TweenTest, RunsOnScaledTime) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1})");
    h.runFrames(1 + 30);
    Time::setTimeScale(0);
    h.runFrames(120);
    EXPECT_NEAR(scaleX(o), 1.5f, 1e-5f);
    Time::setTimeScale(0.5f);
    h.runFrames(30); // 0.25 s of game time
    EXPECT_NEAR(scaleX(o), 1.75f, 1e-5f);
}

TEST_F(TweenTest, PingPongGoesThereAndBackEndlessly) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1, "loopType": "pingPong"})");
    h.runFrames(1 + 60);
    EXPECT_FLOAT_EQ(scaleX(o), 2.0f);
    h.runFrames(30);
    EXPECT_NEAR(scaleX(o), 1.5f, 1e-5f);
    h.runFrames(30);
    EXPECT_NEAR(scaleX(o), 1.0f, 1e-5f);
    h.runFrames(60 * 10 + 15); // ten legs later: on the way out again
    EXPECT_NEAR(scaleX(o), 1.25f, 1e-4f);
    EXPECT_TRUE(Tween::isTweening(o));
}

TEST_F(TweenTest, RestartJumpsBackToTheStart) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1, "loopType": "restart"})");
    h.runFrames(1 + 45);
    EXPECT_NEAR(scaleX(o), 1.75f, 1e-5f);
    h.runFrames(30);
    EXPECT_NEAR(scaleX(o), 1.25f, 1e-5f);
}

TEST_F(TweenTest, KeepsRunningWhileHiddenAndAgainOnEachShowing) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1})");
    h.runFrames(1 + 30);
    o.setActive(false);
    h.runFrames(15);
    EXPECT_NEAR(scaleX(o), 1.75f, 1e-5f);
    // Showing again starts a second tween beside the first, from where the object is.
    o.setActive(true);
    EXPECT_EQ(TweenSystem::current()->runningCount(), 2u);
}

TEST_F(TweenTest, EndsWhenItsObjectIsDestroyed) {
    GameObject& o = load(R"({"type": "test.ScaleOnShow", "time": 1})");
    h.runFrames(1 + 10);
    destroy(o);
    h.runFrames(1);
    EXPECT_EQ(h.find("Panel"), nullptr);
    EXPECT_EQ(TweenSystem::current()->runningCount(), 0u);
    h.runFrames(60);
    for (const auto& line : h.logs())
        EXPECT_NE(line.level, LogLevel::Error) << line.text;
}

TEST_F(TweenTest, RotateAroundTurnsByTheAngleOnTopOfOtherTurning) {
    GameObject& o = load("");
    Tween::rotateAround(o.transform(), {0, 1, 0}, 90, 1).setLoop(LoopMode::Once);
    h.runFrames(1 + 30);
    EXPECT_NEAR(o.transform().eulerAngles().y, 45.0f, 1e-3f);
    o.transform().rotate({1, 0, 0}, 30, Space::World); // someone else turns it meanwhile
    h.runFrames(30);
    // Each step turns about the world axis, so the other turn stays in between.
    glm::quat expected =
        angleAxis(45, {0, 1, 0}) * angleAxis(30, {1, 0, 0}) * angleAxis(45, {0, 1, 0});
    // Up to the sign both quaternions name the same rotation.
    EXPECT_NEAR(std::abs(glm::dot(o.transform().rotation(), expected)), 1.0f, 1e-5f);
}

TEST_F(TweenTest, EndlessSpinRestartsWithoutAPause) {
    GameObject& o = load("");
    Tween::rotateAround(o.transform(), {0, 1, 0}, 360, 2).setLoop(LoopMode::Restart);
    float last = 0;
    int turns = 0;
    for (int i = 0; i < 1 + 60 * 4 + 30; ++i) {
        h.runFrames(1);
        float y = o.transform().eulerAngles().y;
        if (y < last - 180)
            ++turns;
        last = y;
    }
    // 2 seconds a turn: two whole turns in 4.5 s, then a quarter of the way round.
    EXPECT_EQ(turns, 2);
    EXPECT_NEAR(o.transform().eulerAngles().y, 90.0f, 1.0f);
}

TEST_F(TweenTest, GenericValuesAndCancelling) {
    GameObject& o = load("");
    float seen = -1;
    TweenHandle t = Tween::value(o, 10, 20, 1, [&](float v) { seen = v; });
    h.runFrames(1 + 30);
    EXPECT_NEAR(seen, 15.0f, 1e-4f);
    t.cancel();
    EXPECT_FALSE(t.isRunning());
    h.runFrames(30);
    EXPECT_NEAR(seen, 15.0f, 1e-4f);
    // Setters on an ended tween change nothing.
    t.setDelay(1).setEase(Ease::OutBounce);
    EXPECT_FALSE(t.isRunning());
}

TEST_F(TweenTest, MoveLocalAndCancelAll) {
    GameObject& o = load("");
    o.transform().setLocalPosition({0, 0, 0});
    Tween::moveLocal(o.transform(), {10, 0, 0}, 1);
    Tween::scale(o.transform(), {3, 3, 3}, 1);
    h.runFrames(1 + 30);
    EXPECT_NEAR(o.transform().localPosition().x, 5.0f, 1e-4f);
    Tween::cancelAll(o);
    EXPECT_FALSE(Tween::isTweening(o));
    h.runFrames(30);
    EXPECT_NEAR(o.transform().localPosition().x, 5.0f, 1e-4f);
    EXPECT_NEAR(scaleX(o), 2.0f, 1e-4f);
}

TEST_F(TweenTest, MoveAnchoredSlidesAnInterfaceRectangle) {
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
        "children": [{"name": "Panel", "components": [
            {"type": "RectTransform", "anchoredPosition": [0, -300], "sizeDelta": [400, 200]}]}]}]})"),
              "");
    auto* rect = h.component<RectTransform>("Canvas/Panel");
    ASSERT_NE(rect, nullptr);
    Tween::moveAnchored(*rect, {200, 100, 0}, 1).setEase(Ease::Linear);
    h.runFrames(1 + 30);
    EXPECT_NEAR(rect->anchoredPosition().x, 100.0f, 1e-3f);
    EXPECT_NEAR(rect->anchoredPosition().y, -100.0f, 1e-3f);
    h.runFrames(30);
    EXPECT_NEAR(rect->anchoredPosition().x, 200.0f, 1e-3f);
    EXPECT_NEAR(rect->anchoredPosition().y, 100.0f, 1e-3f);
}

TEST_F(TweenTest, AScenesEnumNamesAreChecked) {
    std::string err = h.loadSceneText(
        R"({"objects": [{"name": "P", "components": [{"type": "test.ScaleOnShow", "easeType": "wobbly"}]}]})");
    EXPECT_NE(err.find("easeType"), std::string::npos) << err;
    EXPECT_NE(err.find("wobbly"), std::string::npos) << err;
}

} // namespace
