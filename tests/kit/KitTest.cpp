// The character-controller kit on a real physics body: steering only while the touch
// controls are shown, keyboard and on-screen controls side by side, run raising the
// speed, each part able to be disabled, outside forces still throwing the character,
// and the follow camera.
#include "engine/anim/Animator.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/input/Input.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/kit/TouchButton.hpp"
#include "engine/kit/TouchControlsRig.hpp"
#include "engine/kit/TouchJoystick.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/RectTransform.hpp"
#include "engine/ui/UiSystem.hpp"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// A floating character (no gravity, so no ground friction muddles the speeds), a camera
// behind it looking along +Z, and the touch controls, hidden.
constexpr const char* scene = R"({"objects": [
  {"name": "Main Camera", "tag": "MainCamera", "position": [0, 9, -9], "components": [
    {"type": "Camera"},
    {"type": "FollowCamera", "target": "Player", "smoothTime": 0}]},
  {"name": "Player", "position": [0, 1, 0], "components": [
    {"type": "Rigidbody", "mass": 1, "useGravity": false, "constraints": "FreezeRotation"},
    {"type": "CapsuleCollider"},
    {"type": "MovementController", "walkSpeed": 5, "runSpeed": 8.5, "acceleration": 40,
     "braking": 25},
    {"type": "CharacterInput"},
    {"type": "Animator", "controller": "anim:character"}],
   "children": [{"name": "Model"}]},
  {"name": "EventSystem", "components": [{"type": "EventSystem"}]},
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Controls", "active": false, "components": [
      {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [1, 1], "sizeDelta": [0, 0]},
      {"type": "TouchControlsRig"}], "children": [
      {"name": "Joystick", "components": [
        {"type": "RectTransform", "anchorMin": [0, 0], "anchorMax": [0, 0],
         "anchoredPosition": [250, 250], "sizeDelta": [300, 300]},
        {"type": "Image", "shape": "circle"},
        {"type": "TouchJoystick", "knob": "Canvas/Controls/Joystick/Knob"}], "children": [
        {"name": "Knob", "components": [
          {"type": "RectTransform", "sizeDelta": [120, 120]},
          {"type": "Image", "shape": "circle", "raycastTarget": false}]}]},
      {"name": "Run", "components": [
        {"type": "RectTransform", "anchorMin": [1, 0], "anchorMax": [1, 0],
         "anchoredPosition": [-200, 250], "sizeDelta": [200, 200]},
        {"type": "Image"},
        {"type": "TouchButton"}]}]}]}
]})";

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(h.loadSceneText(scene), "");
        player = h.find("Player");
        ASSERT_NE(player, nullptr);
        body = player->getComponent<Rigidbody>();
        controller = player->getComponent<MovementController>();
        input = player->getComponent<CharacterInput>();
        rig = h.component<TouchControlsRig>("Canvas/Controls");
        ASSERT_TRUE(body && controller && input && rig);
        h.runFrames(1);
    }
    void showRig(bool on = true) { h.find("Canvas/Controls")->setActive(on); }
    // Shows the rig and pushes the joystick fully right with a touch, which stays down.
    void holdStickRight() {
        showRig();
        h.runFrames(1);
        const glm::vec2 centre = screenPointOf("Canvas/Controls/Joystick");
        Input::simulateTouchDown(0, centre);
        h.runFrames(1);
        Input::simulateTouchMove(0, centre + glm::vec2(75, 0));
        h.runFrames(2);
    }
    glm::vec3 position() const { return player->transform().position(); }
    glm::vec3 flatVelocity() const { return {body->velocity.x, 0, body->velocity.z}; }
    glm::vec2 screenPointOf(const char* path) {
        auto p = UiSystem::screenPointOf(*h.find(path));
        EXPECT_TRUE(p.has_value()) << path;
        return p.value_or(glm::vec2(0));
    }

    engine::testing::Harness h;
    GameObject* player = nullptr;
    Rigidbody* body = nullptr;
    MovementController* controller = nullptr;
    CharacterInput* input = nullptr;
    TouchControlsRig* rig = nullptr;
};

TEST_F(KitTest, KeysSteerOnlyWhileTheRigIsShown) {
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1);
    EXPECT_NEAR(position().x, 0.0f, 1e-4f);
    EXPECT_EQ(controller->moveInput(), glm::vec2(0));

    showRig();
    h.runSeconds(1);
    // Right of a camera looking along +Z is +X, at walking speed.
    EXPECT_NEAR(body->velocity.x, 5.0f, 0.05f);
    EXPECT_NEAR(body->velocity.z, 0.0f, 0.05f);
    EXPECT_GT(position().x, 3.0f);

    // Hiding the rig releases the input; the character brakes to a stop.
    showRig(false);
    h.runSeconds(1);
    EXPECT_EQ(controller->moveInput(), glm::vec2(0));
    EXPECT_NEAR(glm::length(flatVelocity()), 0.0f, 1e-3f);
}

TEST_F(KitTest, HoldingRunRaisesTheSpeedWhileHeld) {
    showRig();
    Input::simulateKeyDown(KeyCode::W);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.z, 5.0f, 0.05f);
    Input::simulateKeyDown(KeyCode::LeftShift);
    h.runSeconds(1);
    EXPECT_TRUE(controller->running());
    EXPECT_NEAR(body->velocity.z, 8.5f, 0.05f);
    Input::simulateKeyUp(KeyCode::LeftShift);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.z, 5.0f, 0.05f);
}

TEST_F(KitTest, TheOnScreenRunButtonRunsAheadEvenWithoutTheStick) {
    showRig();
    h.runFrames(1);
    const glm::vec2 button = screenPointOf("Canvas/Controls/Run");
    Input::simulateTouchDown(0, button);
    h.runSeconds(1);
    EXPECT_TRUE(h.component<TouchButton>("Canvas/Controls/Run")->isHeld());
    // The character faces +Z at the start: it runs that way.
    EXPECT_NEAR(body->velocity.z, 8.5f, 0.05f);
    Input::simulateTouchUp(0, button);
    h.runSeconds(1);
    EXPECT_FALSE(controller->running());
    EXPECT_NEAR(glm::length(flatVelocity()), 0.0f, 1e-3f);
}

TEST_F(KitTest, TheJoystickKnobFollowsTheFingerAndSteers) {
    showRig();
    h.runFrames(1);
    auto* stick = h.component<TouchJoystick>("Canvas/Controls/Joystick");
    auto* knob = h.component<RectTransform>("Canvas/Controls/Joystick/Knob");
    const glm::vec2 centre = screenPointOf("Canvas/Controls/Joystick");
    // The stick is 300 canvas units wide on a canvas drawn at half size: its knob
    // travels 150 units, 75 pixels.
    Input::simulateTouchDown(0, centre);
    h.runFrames(1);
    EXPECT_TRUE(stick->isHeld());
    EXPECT_NEAR(glm::length(stick->value()), 0.0f, 1e-4f);
    Input::simulateTouchMove(0, centre + glm::vec2(-5, 0)); // under the drag threshold
    h.runFrames(1);
    EXPECT_NEAR(stick->value().x, 0.0f, 1e-4f);               // inside the dead zone
    Input::simulateTouchMove(0, centre + glm::vec2(-150, 0)); // past the edge
    h.runFrames(1);
    EXPECT_NEAR(stick->value().x, -1.0f, 1e-4f);
    EXPECT_NEAR(knob->anchoredPosition().x, -150.0f, 1e-2f);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.x, -5.0f, 0.05f);
    // Half-way up and right: analogue, and at a diagonal.
    Input::simulateTouchMove(0, centre + glm::vec2(26.5165f, 26.5165f));
    h.runSeconds(1);
    EXPECT_NEAR(glm::length(stick->value()), 0.5f, 1e-3f);
    EXPECT_NEAR(body->velocity.x, 2.5f * 0.70710678f, 0.05f);
    EXPECT_NEAR(body->velocity.z, 2.5f * 0.70710678f, 0.05f);
    Input::simulateTouchUp(0, centre);
    h.runFrames(1);
    EXPECT_FALSE(stick->isHeld());
    EXPECT_EQ(stick->value(), glm::vec2(0));
    EXPECT_NEAR(knob->anchoredPosition().x, 0.0f, 1e-3f);
}

TEST_F(KitTest, HidingTheJoystickLetsGoOfIt) {
    holdStickRight();
    EXPECT_NEAR(rig->stick().x, 1.0f, 1e-4f);
    h.find("Canvas/Controls/Joystick")->setActive(false);
    EXPECT_EQ(rig->stick(), glm::vec2(0));
    h.find("Canvas/Controls/Joystick")->setActive(true);
    EXPECT_FALSE(h.component<TouchJoystick>("Canvas/Controls/Joystick")->isHeld());
}

TEST_F(KitTest, TheRigCountsControlsAddedMovedOrRemovedUnderIt) {
    holdStickRight();
    ASSERT_NEAR(rig->stick().x, 1.0f, 1e-4f);
    EXPECT_FALSE(rig->runHeld());

    // A run button made under the rig at run time, and one added to the rig's own object.
    GameObject& extra = createGameObject("Run2");
    extra.transform().setParent(&h.find("Canvas/Controls")->transform(), false);
    TouchButton& made = extra.addComponent<TouchButton>();
    made.onPointerDown(PointerEvent{});
    EXPECT_TRUE(rig->runHeld());
    made.onPointerUp(PointerEvent{});
    EXPECT_FALSE(rig->runHeld());
    auto& added = h.find("Canvas/Controls")->addComponent<TouchButton>();
    added.onPointerDown(PointerEvent{});
    EXPECT_TRUE(rig->runHeld());
    destroy(added);
    EXPECT_FALSE(rig->runHeld());
    h.runFrames(1);
    EXPECT_FALSE(rig->runHeld());

    // The stick taken out of the rig no longer steers.
    h.find("Canvas/Controls/Joystick")->transform().setParent(&h.find("Canvas")->transform());
    EXPECT_EQ(rig->stick(), glm::vec2(0));
}

TEST_F(KitTest, TheCharacterTurnsToFaceWhereItGoes) {
    showRig();
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1);
    glm::vec3 f = player->transform().forward();
    EXPECT_NEAR(f.x, 1.0f, 1e-3f);
    EXPECT_NEAR(f.y, 0.0f, 1e-3f);
}

TEST_F(KitTest, TheCharacterRunsItsAnimationWhileMovingAndIdlesWhenStill) {
    auto* animator = player->getComponent<Animator>();
    showRig();
    h.runFrames(2);
    EXPECT_EQ(animator->state(), "idle");
    Input::simulateKeyDown(KeyCode::D);
    h.runFrames(10);
    EXPECT_EQ(animator->state(), "run");
    Input::simulateKeyUp(KeyCode::D);
    h.runFrames(10);
    EXPECT_EQ(animator->state(), "idle");
}

TEST_F(KitTest, DisablingTheInputComponentReleasesTheSteering) {
    showRig();
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1);
    input->setEnabled(false);
    EXPECT_EQ(controller->moveInput(), glm::vec2(0));
    h.runSeconds(1);
    EXPECT_NEAR(glm::length(flatVelocity()), 0.0f, 1e-3f);
    input->setEnabled(true);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.x, 5.0f, 0.05f);
}

TEST_F(KitTest, DisablingTheControllerLeavesTheBodyToPhysics) {
    showRig();
    Input::simulateKeyDown(KeyCode::D);
    controller->setEnabled(false);
    body->velocity = {0, 0, 3};
    h.runSeconds(1);
    // Neither steered towards +X nor braked: it drifts on as it was thrown.
    EXPECT_NEAR(body->velocity.x, 0.0f, 1e-3f);
    EXPECT_NEAR(body->velocity.z, 3.0f, 0.05f);
    controller->setEnabled(true);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.x, 5.0f, 0.05f);
    EXPECT_NEAR(body->velocity.z, 0.0f, 0.05f);
}

TEST_F(KitTest, OutsideForcesStillThrowTheCharacter) {
    showRig();
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1);
    const float zBefore = position().z;
    // A bump sideways while the player steers: 20 units/s at once.
    body->addForce({0, 0, 20}, ForceMode::Impulse);
    h.runFrames(6); // 0.1 s
    // The controller takes the push back out at no more than its acceleration.
    EXPECT_GT(body->velocity.z, 20.0f - 40.0f * 0.12f);
    EXPECT_LT(body->velocity.z, 20.0f - 40.0f * 0.06f);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.z, 0.0f, 0.05f);
    EXPECT_GT(position().z - zBefore, 4.0f); // thrown about 20² / (2 × 40) = 5 units
}

TEST_F(KitTest, SteeringFollowsTheCameraView) {
    // A camera looking along +X: up on the keys runs along +X, right along -Z.
    auto* cam = h.component<FollowCamera>("Main Camera");
    cam->offset = {-9, 9, 0};
    cam->snap();
    showRig();
    Input::simulateKeyDown(KeyCode::W);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.x, 5.0f, 0.05f);
    EXPECT_NEAR(body->velocity.z, 0.0f, 0.05f);
    Input::simulateKeyUp(KeyCode::W);
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1);
    EXPECT_NEAR(body->velocity.z, -5.0f, 0.05f);
}

TEST_F(KitTest, FollowCameraKeepsItsOffsetAndJoinsANewTargetAtOnce) {
    auto* cam = h.component<FollowCamera>("Main Camera");
    Transform& camera = h.find("Main Camera")->transform();
    EXPECT_NEAR(glm::distance(camera.position(), position() + cam->offset), 0.0f, 1e-4f);
    // Looking at the character.
    glm::vec3 toTarget = glm::normalize(position() + cam->lookOffset - camera.position());
    EXPECT_NEAR(glm::dot(camera.forward(), toTarget), 1.0f, 1e-4f);

    showRig();
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1);
    EXPECT_NEAR(glm::distance(camera.position(), position() + cam->offset), 0.0f, 1e-3f);

    // Eased: it trails a moving target, then closes in once the target stops.
    cam->smoothTime = 0.3f;
    h.runFrames(10);
    EXPECT_GT(glm::distance(camera.position(), position() + cam->offset), 0.2f);
    input->setEnabled(false);
    h.runSeconds(4);
    EXPECT_NEAR(glm::distance(camera.position(), position() + cam->offset), 0.0f, 1e-2f);

    GameObject& other = createGameObject("Other");
    other.transform().setPosition({50, 0, 50});
    cam->target = &other.transform();
    h.runFrames(1);
    EXPECT_NEAR(glm::distance(camera.position(), glm::vec3(50, 0, 50) + cam->offset), 0.0f, 1e-4f);
}

TEST_F(KitTest, BoundedFollowCameraStopsAtTheBoxEdgeKeepingItsDirection) {
    auto* cam = h.component<FollowCamera>("Main Camera");
    Transform& camera = h.find("Main Camera")->transform();
    const glm::vec3 forward = camera.forward();
    cam->bounded = true;
    cam->boundsMin = {-2, -10, -3};
    cam->boundsMax = {2, 10, 3};

    showRig();
    Input::simulateKeyDown(KeyCode::D);
    h.runSeconds(1.5); // five units along +X, past the box
    ASSERT_GT(position().x, 4.0f);
    const glm::vec3 edge{2, position().y, position().z};
    EXPECT_NEAR(glm::distance(camera.position(), edge + cam->offset), 0.0f, 1e-3f);
    EXPECT_NEAR(glm::dot(camera.forward(), forward), 1.0f, 1e-4f) << "no turning to the target";

    // Back inside the box it follows the target itself again.
    Input::simulateKeyUp(KeyCode::D);
    Input::simulateKeyDown(KeyCode::A);
    ASSERT_TRUE(h.runUntil([&] { return position().x < 0.5f; }, 3));
    Input::simulateKeyUp(KeyCode::A);
    input->setEnabled(false);
    h.runSeconds(1);
    ASSERT_LT(std::abs(position().x), 2.0f);
    EXPECT_NEAR(glm::distance(camera.position(), position() + cam->offset), 0.0f, 1e-3f);
}

TEST_F(KitTest, ACharacterWithoutARigWarnsOnce) {
    engine::testing::Harness bare;
    ASSERT_EQ(bare.loadSceneText(R"({"objects": [{"name": "P", "components": [
        {"type": "Rigidbody", "useGravity": false}, {"type": "CapsuleCollider"},
        {"type": "MovementController"}, {"type": "CharacterInput"}]}]})"),
              "");
    Input::simulateKeyDown(KeyCode::D);
    bare.runSeconds(2);
    int warnings = 0;
    for (const auto& l : bare.logs())
        warnings += l.text.find("no touch-controls rig") != std::string::npos;
    EXPECT_EQ(warnings, 1);
    EXPECT_NEAR(bare.find("P")->transform().position().x, 0.0f, 1e-4f);
}

} // namespace
