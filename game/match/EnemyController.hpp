// EnemyController: the chaser that moves one computer-driven character on the navigation
// mesh — wandering its way points while free, running after the target its carrier gives
// it while holding a bomb.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <vector>

namespace engine {
class Animator;
class NavMeshAgent;
class Transform;
} // namespace engine

namespace game::match {

class BombController;

class EnemyController final : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> enemyAnimator;                 // states "idle", "run", "jump"
    engine::Ref<engine::NavMeshAgent> agent;                     // found on the first frame
    engine::Ref<BombController> player;                          // the carrier on this object
    std::vector<engine::Ref<engine::Transform>> wanderingPoints; // the last is never a destination
    engine::Ref<engine::Transform> target;                       // the character chased
    bool followingWayPoint = false;                              // heading for a way point
    int pointNumber = 0;                                         // next way point to head for
    float pointHit = 0;    // way point markers count from 1.5 up
    bool pointSet = false; // a way point is given and not reached

    void start() override;
    void update() override;
    void onTriggerEnter(engine::Collider& other) override;

    void setTarget(engine::Ref<engine::Transform> t);
    void removeTarget();
    void jump();
    void resumeAgents();

private:
    // wanderingPoints[pointNumber], or nullptr (logged once) when the list cannot serve.
    [[nodiscard]] engine::Transform* currentWayPoint();
    // pointNumber + 1, back to 0 at the list's last entry.
    void advancePoint();

    bool wayPointsReported_ = false;
};

} // namespace game::match
