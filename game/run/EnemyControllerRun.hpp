// EnemyControllerRun: one computer-driven runner. Waits while the race is paused, runs
// while it is on, takes its destinations from setNewDestination volumes, and idles once
// it has crossed the finish.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <vector>

namespace engine {
class Animator;
class NavMeshAgent;
class Transform;
} // namespace engine

namespace game::run {

class EnemyControllerRun final : public engine::Behaviour {
public:
    engine::Ref<engine::Animator> enemyAnimator; // "idle", "enemy_idle", "run"; found at start
    engine::Ref<engine::NavMeshAgent> agent;     // found at start
    // Entry 0 is the first destination; the patrol of removeTarget cycles entries 0 .. N-2.
    std::vector<engine::Ref<engine::Transform>> wanderingPoints;
    engine::Ref<engine::Transform> currentTarget; // where a bumped runner heads again
    bool followingWayPoint = false;               // patrolling wanderingPoints
    int pointNumber = 0;                          // next patrol point
    bool pointSet = false;                        // a patrol point is set and not reached
    bool resumed = false;                         // set going since the race last (re)started
    bool finished = false;                        // crossed the finish line

    void start() override;
    void update() override;

    // Makes `t` the destination and sets the runner going.
    void setTarget(engine::Ref<engine::Transform> t);
    // Heads for currentTarget again (after a bump).
    void ResetTarget();
    // Starts or continues the patrol of wanderingPoints.
    void removeTarget();

private:
    // Whether `point` exists; when it does not, logs once what is missing.
    [[nodiscard]] bool usable(const engine::Ref<engine::Transform>& point, const char* what);

    bool reported_ = false; // a missing point or manager has been logged
};

} // namespace game::run
