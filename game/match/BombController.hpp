// BombController: the carrier on every character of the match. Holds the bomb state,
// passes the bomb on touching a free character, sends a computer-driven bomb holder after
// a target, and reacts to push-back obstacles and rotating platforms.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

namespace engine {
class GameObject;
class Transform;
} // namespace engine

namespace game::match {

class EnemyController;

class BombController final : public engine::Behaviour {
public:
    engine::Ref<EnemyController> enemyAI;    // the chaser on this object; none for the player
    engine::Ref<engine::GameObject> bomb;    // shown while the character shows a bomb
    bool bomber = false;                     // holds a bomb
    engine::Ref<engine::Transform> target;   // the character chased while holding a bomb
    float hitTime = 5;                       // seconds since the last pass involving this carrier
    float speed = 0;                         // the chaser's base speed, world units per second
    int indexNum = 0;                        // index in the match's players
    int targetNum = -1;                      // indexNum of the current target
    bool SpeedIncremented = false;           // the chase bonus is applied for this target
    engine::Ref<engine::GameObject> canvas2; // hint, hidden when a pass is shown
    engine::Ref<engine::GameObject> canvas;  // when set, passes are only shown (tutorial)

    void start() override;
    void update() override;
    void onCollisionEnter(const engine::Collision& collision) override;
    void onCollisionExit(const engine::Collision& collision) override;

    void removeManagerTarget();
    void removeTarget();
    void stopAgent();
    void resumeAgentAfterAd();
    void enableCanvas();

private:
    void tryPass(BombController& other);
};

} // namespace game::match
