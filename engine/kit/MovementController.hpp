// MovementController: moves a character's rigid body over the ground, steered by a
// two-axis input relative to the main camera's view (up on the stick runs away from the
// camera), turning the character to face where it goes. It steers by changing the body's
// velocity with a limited acceleration, so forces from outside (push-backs, bumps)
// still throw the character. Holding run raises the speed; run alone runs ahead.
// Disabled, it leaves the body to the physics.
#pragma once

#include "engine/core/object/Behaviour.hpp"

#include <glm/glm.hpp>

#include <string>

namespace engine {

class Rigidbody;
class Transform;

class MovementController final : public Behaviour {
public:
    float walkSpeed = 5;            // world units per second at full input
    float runSpeed = 8.5f;          // world units per second while run is held
    float acceleration = 40;        // world units per second², while steering
    float braking = 25;             // world units per second², with no input
    float turnSpeed = 720;          // degrees per second
    Ref<Transform> viewFrom;        // whose view steering follows; empty: the main camera
    std::string idleState = "idle"; // animator state while standing; empty: none
    std::string runState = "run";   // animator state while moving; empty: none

    // The steering input: x to the right of the view, y away from it; clamped to length
    // 1. Stays until changed.
    void setMoveInput(glm::vec2 input);
    [[nodiscard]] glm::vec2 moveInput() const { return input_; }
    void setRun(bool held) { run_ = held; }
    [[nodiscard]] bool running() const { return run_; }

    // The horizontal velocity the controller is steering towards (world units/s).
    [[nodiscard]] glm::vec3 desiredVelocity() const;

    void awake() override;
    void fixedUpdate() override;
    void onDisable() override;

private:
    [[nodiscard]] Rigidbody* body();
    void face(glm::vec3 direction, float dt, Rigidbody* rb);
    void playState(bool moving);

    glm::vec2 input_{0};
    bool run_ = false;
    Ref<Rigidbody> body_;
    bool warnedNoBody_ = false;
    int animState_ = -1; // -1 unknown, 0 idle, 1 moving
};

} // namespace engine
