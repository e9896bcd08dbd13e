// The camera's conversions between screen points (pixels from the bottom-left, y up)
// and the world, which camera is the main one, and that each engine keeps its own.
#include "engine/render/Camera.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/render/Light.hpp"
#include "engine/render/MeshRenderer.hpp"
#include "engine/render/RenderSettings.hpp"
#include "engine/render/RenderSystem.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;
using engine::testing::Harness;

namespace {

// The three checks are non-fatal, so one call reports every component that is off. A failure shows
// this helper's line and not the caller's, which is why callers with several points pass a label
// in what.
void expectNear(glm::vec3 a, glm::vec3 b, float eps, const std::string& what = "") {
    EXPECT_NEAR(a.x, b.x, eps) << what;
    EXPECT_NEAR(a.y, b.y, eps) << what;
    EXPECT_NEAR(a.z, b.z, eps) << what;
}

// Each test gets a new fixture, so moving the camera or making it orthographic in one test cannot
// reach the next. cam points at a component of the scene held by h, so a test that loaded another
// scene would have to fetch it again.
struct CameraTest : ::testing::Test {
    Harness h;
    Camera* cam = nullptr;
    void SetUp() override {
        // loadSceneText returns the error text, empty on success. A fatal failure in SetUp also
        // keeps the test body from running, so the tests can use cam without a null check.
        ASSERT_EQ(h.loadSceneText(R"({"objects": [
          {"name": "Main", "tag": "MainCamera", "components": [{"type": "Camera"}]}]})"),
                  "");
        cam = Camera::main();
        ASSERT_NE(cam, nullptr);
    }
};

TEST_F(CameraTest, ScreenPointsMapWithXRightYUpAndDepthAlongTheView) {
    // At the origin looking along +Z, 60 degrees high, 540 x 960.
    float t = std::tan(glm::radians(30.0f));
    // At depth d the picture reaches d * t above the centre and d * t * aspect to its right: at
    // depth 10 that is about 5.77 and 3.25.
    float aspect = 540.0f / 960.0f;
    expectNear(cam->screenToWorldPoint({270, 480, 10}), {0, 0, 10}, 1e-4f, "centre");
    expectNear(cam->screenToWorldPoint({270, 960, 10}), {0, 10 * t, 10}, 1e-4f, "top");
    expectNear(cam->screenToWorldPoint({540, 480, 10}), {10 * t * aspect, 0, 10}, 1e-4f, "right");
    // A second depth shows that the offsets scale with it: at depth 2 the bottom-left corner is at
    // about (-0.65, -1.15).
    expectNear(cam->screenToWorldPoint({0, 0, 2}), {-2 * t * aspect, -2 * t, 2}, 1e-4f, "corner");
}

TEST_F(CameraTest, ConversionsRoundTripForAMovedAndTurnedCamera) {
    cam->transform().setPosition({3, 5, -7});
    cam->transform().setEulerAngles({20, -35, 5});
    // Read after the rotation is set, since fwd is a copy and would otherwise hold the old
    // direction.
    glm::vec3 fwd = cam->transform().forward();
    for (glm::vec3 s : {glm::vec3(10, 20, 1), glm::vec3(270, 480, 4), glm::vec3(500, 900, 25)}) {
        glm::vec3 w = cam->screenToWorldPoint(s);
        // The depth is measured along the view axis, not as a distance.
        EXPECT_NEAR(glm::dot(w - cam->transform().position(), fwd), s.z, 1e-3);
        // The tolerance is in pixels for x and y but in world units for z.
        expectNear(cam->worldToScreenPoint(w), s, 2e-3f, "round trip");
    }
    // The camera's own right is the picture's right.
    glm::vec3 right = cam->transform().position() + fwd * 10.0f + cam->transform().right();
    // A mapping mirrored the same way in both directions would still pass the round trip, so this
    // pins the side. One unit right at depth 10 lands near x = 353, where the centre is 270.
    EXPECT_GT(cam->worldToScreenPoint(right).x, 270);
}

TEST_F(CameraTest, AScreenRayStartsOnTheNearPlaneAndPassesThroughThePoint) {
    cam->transform().setPosition({0, 2, 0});
    cam->transform().setEulerAngles({30, 0, 0});
    glm::vec2 p(400, 300);
    Ray ray = cam->screenPointToRay(p);
    // The direction has to be of unit length because it is scaled by a distance below.
    EXPECT_NEAR(glm::length(ray.direction), 1, 1e-5);
    glm::vec3 fwd = cam->transform().forward();
    // The point is off centre, so the origin lies farther from the camera than nearClipPlane; only
    // its depth along the view axis equals it.
    EXPECT_NEAR(glm::dot(ray.origin - cam->transform().position(), fwd), cam->nearClipPlane, 1e-4);
    glm::vec3 far = cam->screenToWorldPoint({p, 50});
    glm::vec3 along = ray.origin + ray.direction * glm::length(far - ray.origin);
    expectNear(along, far, 1e-3f, "through the point");
}

TEST_F(CameraTest, OrthographicCamerasMapWithoutPerspective) {
    cam->orthographic = true;
    cam->orthographicSize = 5;
    // orthographicSize is half the picture's height in world units, so the top edge is at y = 5 at
    // depth 1 and, in the next check, at depth 30 too.
    expectNear(cam->screenToWorldPoint({270, 960, 1}), {0, 5, 1}, 1e-4f);
    expectNear(cam->screenToWorldPoint({270, 960, 30}), {0, 5, 30}, 1e-4f);
    // A corner is where a perspective ray would slant most; here it must still run straight along
    // the view.
    Ray ray = cam->screenPointToRay({0, 0});
    expectNear(ray.direction, {0, 0, 1}, 1e-5f);
}

TEST(CameraChoiceTest, MainIsTheFirstEnabledTaggedCameraAndAllDrawByDepth) {
    Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
      {"name": "Untagged", "components": [{"type": "Camera", "depth": 5}]},
      {"name": "Off", "tag": "MainCamera", "components": [{"type": "Camera", "enabled": false}]},
      {"name": "First", "tag": "MainCamera", "components": [{"type": "Camera", "depth": 2}]},
      {"name": "Second", "tag": "MainCamera", "components": [{"type": "Camera", "depth": -1}]}]})"),
              "");
    ASSERT_NE(Camera::main(), nullptr);
    // Off comes earlier but is disabled, and neither Untagged's higher depth nor Second's lower
    // one counts.
    EXPECT_EQ(Camera::main()->name(), "First");
    // Re-enabling an earlier camera makes it the main one again: scene order decides.
    h.find("First")->setActive(false);
    EXPECT_EQ(Camera::main()->name(), "Second");
    // Off's object is active and only its camera component is disabled, so the component is
    // switched here, not the object.
    h.find("Off")->getComponent<Camera>()->setEnabled(true);
    EXPECT_EQ(Camera::main()->name(), "Off");
    h.find("First")->setActive(true);
    // First was activated last yet stays behind Off, so the order of activation does not matter.
    EXPECT_EQ(Camera::main()->name(), "Off");

    std::vector<std::string> order;
    for (Camera* c : Camera::allCameras())
        order.push_back(c->name());
    // Sorted by rising depth: -1, Off's default, 2, 5. Untagged is listed too, since the tag
    // matters only for main().
    EXPECT_EQ(order, (std::vector<std::string>{"Second", "Off", "First", "Untagged"}));

    for (const char* n : {"Off", "First", "Second"})
        h.find(n)->setActive(false);
    // Untagged is still active here, but a camera without the tag is no fallback.
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST(RenderSettingsTest, ASceneSetsItsLookAndTheNextSceneStartsFromDefaults) {
    Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"settings": {"render": {"ambientLight": [0.1, 0.2, 0.3],
        "skyColor": [0, 0, 1], "shadowDistance": 15, "fog": true}}, "objects": []})"),
              "");
    EXPECT_EQ(RenderSettings::current().ambientLight, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(RenderSettings::current().shadowDistance, 15);
    EXPECT_TRUE(RenderSettings::current().fog);
    // An unknown key is logged as an error but does not fail the load, so the result is still
    // empty.
    ASSERT_EQ(h.loadSceneText(R"({"settings": {"render": {"sky": 3}}, "objects": []})", "b"), "");
    // Compared with a fresh RenderSettingsData, so the test survives a change of the default, as
    // long as that is not 15, the first scene's value.
    EXPECT_EQ(RenderSettings::current().shadowDistance, RenderSettingsData().shadowDistance);
    EXPECT_TRUE(h.logged(LogLevel::Error, "unknown key \"sky\""));
}

// Names of the objects holding a system's components, in its order.
template <class T> std::vector<std::string> namesOf(const std::vector<T*>& list) {
    std::vector<std::string> out;
    for (const T* c : list)
        out.push_back(c->gameObject().name());
    return out;
}

TEST(RenderSystemTest, TwoEnginesInOneProcessDrawOnlyTheirOwnComponents) {
    // The tag ends every object name and the shadow distances differ, so a component or setting
    // from the wrong engine shows up by name or number.
    auto scene = [](const std::string& tag, int shadowDistance) {
        return R"({"settings": {"render": {"shadowDistance": )" + std::to_string(shadowDistance) +
               R"(}}, "objects": [
          {"name": "Cam)" +
               tag + R"(", "tag": "MainCamera", "components": [{"type": "Camera"}]},
          {"name": "Sun)" +
               tag + R"(", "components": [{"type": "Light"}]},
          {"name": "Box)" +
               tag + R"(", "components": [{"type": "MeshRenderer"}]}]})";
    };
    using Names = std::vector<std::string>;
    Harness a;
    ASSERT_EQ(a.loadSceneText(scene("A", 15)), "");
    // Kept as a pointer because RenderSystem::current() and the static Camera calls answer for the
    // other engine once b exists.
    RenderSystem* renderA = a.engine().subsystem<RenderSystem>();
    ASSERT_NE(renderA, nullptr);
    {
        Harness b; // the running engine while it lives
        ASSERT_EQ(b.loadSceneText(scene("B", 25)), "");
        ASSERT_NE(Camera::main(), nullptr);
        EXPECT_EQ(Camera::main()->name(), "CamB");
        EXPECT_EQ(namesOf(Camera::allCameras()), Names{"CamB"});
        RenderSystem* renderB = RenderSystem::current();
        ASSERT_NE(renderB, renderA);
        EXPECT_EQ(namesOf(renderB->lights()), Names{"SunB"});
        EXPECT_EQ(namesOf(renderB->meshRenderers()), Names{"BoxB"});
        EXPECT_EQ(RenderSettings::current().shadowDistance, 25);
        b.runFrames(2);
        // Asked of renderA directly, after b has run frames, to show that A's list neither lost
        // its camera nor gained B's.
        EXPECT_EQ(namesOf(renderA->cameras()), Names{"CamA"});
    }
    // B's teardown leaves A's lists whole, and A is the running engine again.
    a.runFrames(2);
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_EQ(Camera::main()->name(), "CamA");
    EXPECT_EQ(namesOf(renderA->lights()), Names{"SunA"});
    EXPECT_EQ(namesOf(renderA->meshRenderers()), Names{"BoxA"});
    EXPECT_EQ(RenderSettings::current().shadowDistance, 15);
    // Disabling leaves the list; enabling again puts it back.
    a.find("SunA")->setActive(false);
    EXPECT_TRUE(renderA->lights().empty());
    a.find("SunA")->setActive(true);
    // Comparing the whole list also catches a light that was added twice.
    EXPECT_EQ(namesOf(renderA->lights()), Names{"SunA"});
}

} // namespace
