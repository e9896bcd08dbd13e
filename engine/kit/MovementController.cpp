/*
 * Turns a stored two-axis input into movement over the ground. setMoveInput and setRun only store
 * values; fixedUpdate reads them through desiredVelocity, then pushes the body or moves the
 * transform, turns the object and picks the animation. The input lasts until replaced, so whoever
 * steers must send zero to stop the character.
 */
#include "engine/kit/MovementController.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/base/Math.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/render/Camera.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr float inputDeadZone = 0.05f; // shorter inputs count as none

// A direction on the ground plane, or 0 when `v` points (nearly) straight up or down.
glm::vec3 flat(glm::vec3 v) {
    v.y = 0;
    float len = glm::length(v);
    return len > 1e-4f ? v / len : glm::vec3(0);
}

} // namespace

void MovementController::setMoveInput(glm::vec2 input) {
    float len = glm::length(input);
    // Only longer inputs are shortened: (1, 1) becomes about (0.71, 0.71), so diagonals are no
    // faster, while a half push stays half.
    input_ = len > 1 ? input / len : input;
}

void MovementController::awake() {
    body_ = getComponent<Rigidbody>();
}

Rigidbody* MovementController::body() {
    // Looks again while the reference is empty, so a body added after awake is still found.
    if (!body_)
        body_ = getComponent<Rigidbody>();
    return body_.get();
}

glm::vec3 MovementController::desiredVelocity() const {
    const bool steering = glm::length(input_) > inputDeadZone;
    if (!steering && !run_)
        return glm::vec3(0);
    glm::vec3 direction(0);
    float amount = 1;
    if (steering) {
        const Transform* view = viewFrom.get();
        if (!view)
            if (Camera* cam = Camera::main())
                view = &cam->transform();
        glm::vec3 forward = view ? flat(view->forward()) : glm::vec3(0, 0, 1);
        glm::vec3 right = view ? flat(view->right()) : glm::vec3(1, 0, 0);
        // A camera looking straight down: its up vector points away from it on the ground.
        if (forward == glm::vec3(0) && view)
            forward = flat(view->up());
        // flat returns a unit direction, so the push's strength comes back through amount: an
        // input of length 0.5 at walkSpeed 5 gives 2.5 units per second.
        direction = flat(right * input_.x + forward * input_.y);
        amount = glm::length(input_);
    } else {
        // Run held with no steering: run the way the character faces.
        direction = flat(transform().forward());
    }
    return direction * amount * (run_ ? runSpeed : walkSpeed);
}

void MovementController::face(glm::vec3 direction, float dt, Rigidbody* rb) {
    glm::vec3 current = flat(transform().forward());
    if (direction == glm::vec3(0) || current == glm::vec3(0))
        return;
    // Signed angle about the y axis: facing (0, 0, 1) and heading for (1, 0, 0), the cross
    // product's y is 1 and the dot product 0, giving +90 degrees.
    float want =
        glm::degrees(std::atan2(glm::cross(current, direction).y, glm::dot(current, direction)));
    // At 720 degrees per second and a 0.02 s step, the turn is at most 14.4 degrees.
    float step = std::clamp(want, -turnSpeed * dt, turnSpeed * dt);
    if (std::abs(step) < 1e-3f)
        return;
    glm::quat turned = angleAxis(step, {0, 1, 0}) * transform().rotation();
    if (rb && !rb->isMovedByTransform())
        rb->moveRotation(turned);
    else
        transform().setRotation(turned);
}

void MovementController::playState(bool moving) {
    int state = moving ? 1 : 0;
    if (state == animState_)
        return;
    // Recorded before the name and animator are checked, so those lookups happen once per change
    // of state, not every step.
    animState_ = state;
    const std::string& name = moving ? runState : idleState;
    if (name.empty())
        return;
    if (Animator* a = gameObject().getComponentInChildren<Animator>(); a && a->hasState(name))
        a->play(name);
}

void MovementController::fixedUpdate() {
    const float dt = Time::deltaTime();
    Rigidbody* rb = body();
    const glm::vec3 desired = desiredVelocity();
    const bool steering = desired != glm::vec3(0);
    if (!rb || rb->isMovedByTransform()) {
        // Nothing to push: move the object itself.
        if (!rb && !warnedNoBody_) {
            warnedNoBody_ = true;
            Log::warning(describe() + " has no Rigidbody; it moves its Transform instead.", this);
        }
        transform().translate(desired * dt, Space::World);
    } else {
        const glm::vec3 v = rb->velocity;
        // The body's vertical speed is left out, so falling and jumping are not braked by
        // steering.
        glm::vec3 change = desired - glm::vec3(v.x, 0, v.z);
        const float limit = (steering ? acceleration : braking) * dt;
        const float len = glm::length(change);
        // Scales the whole change, keeping its direction. With acceleration 40 and a 0.02 s step
        // the limit is 0.8, so reaching 5 from rest takes seven steps.
        if (len > limit)
            change *= limit / len;
        // Only the change: whatever else acts on the body this step still does.
        rb->addForce(change, ForceMode::VelocityChange);
    }
    face(flat(desired), dt, rb);
    playState(glm::length(desired) > 0.1f);
}

void MovementController::onDisable() {
    // Matches neither 0 nor 1, so the first fixedUpdate after enabling again plays its state
    // afresh.
    animState_ = -1;
}

} // namespace engine
