// tutorialEnemy: the one computer-driven character of the tutorial. It runs after its
// target on the navigation mesh; when "Player (1)" runs into it, it takes the bomb, turns
// its capsule into a trigger (so the bomb is taken once), runs off to its second target
// and shows the message half a second later.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class Animator;
class GameObject;
class NavMeshAgent;
class Transform;
} // namespace engine

namespace game::match {

class tutorialEnemy final : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> enemyAnimator; // states "run", "jump"
    engine::Ref<engine::NavMeshAgent> agent;     // taken from this object on the first frame
    engine::Ref<engine::Transform> target;       // where it runs; the scene sets the first
    engine::Ref<engine::Transform> target2;      // where it runs once it has the bomb
    bool followingWayPoint = false;              // cleared on the first frame
    bool pointSet = false;                       // cleared on the first frame
    engine::Ref<engine::GameObject> bombon;      // shown when it receives the bomb
    engine::Ref<engine::GameObject> bomboff;     // hidden when it receives the bomb
    engine::Ref<engine::GameObject> canvas;      // message, shown 0.5 s after the bomb
    float hitime = 0; // seconds since the first frame or since the bomb was received

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;

    // Named: shows the message.
    void enableCanvas();
    // Runs after `t` from now on.
    void setTarget(engine::Ref<engine::Transform> t);
    void jump();
};

} // namespace game::match
