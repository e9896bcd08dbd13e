// Bumps, checkpoints and revive zones: the throw and the one-second recovery of the
// player and of an AI runner, the hit sound, a hazard's contact, the revive point moved by
// checkpoints, the revive offer opened by a fall, and the loose spinning objects.
#include "RunTestSupport.hpp"

#include "game/run/TossingObject.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/Time.hpp"

#include <glm/gtc/quaternion.hpp>

namespace {

using namespace run_test;
using engine::RigidbodyConstraints;

// The run with one AI runner heading for a far point, two checkpoints and a revive zone
// off the course, a hammer (a tossing hazard) parked aside, and two loose objects, one of
// them over the revive zone.
RunOptions course() {
    RunOptions o;
    o.edit = [](Json& s) {
        addObjects(s, R"([
          { "name": "Far", "position": [-4, 0, 40] },
          { "prefab": "run_runner", "name": "Runner", "position": [-4, 1, 0],
            "overrides": { "run.EnemyControllerRun": { "wanderingPoints": ["Far"] } } },
          { "name": "CheckA", "tag": "checkPoint", "position": [10, 1, 10], "scale": [3, 3, 3],
            "components": [ { "type": "BoxCollider", "isTrigger": true } ] },
          { "name": "CheckB", "tag": "checkPoint", "position": [10, 1, 20], "scale": [3, 3, 3],
            "components": [ { "type": "BoxCollider", "isTrigger": true } ] },
          { "name": "Pit", "tag": "revive", "position": [-10, 1, 30], "scale": [4, 4, 4],
            "components": [ { "type": "BoxCollider", "isTrigger": true } ] },
          { "name": "Hammer", "position": [15, 1, 0], "scale": [1, 4, 1],
            "components": [ { "type": "BoxCollider" }, { "type": "run.TossingObject" } ] },
          { "name": "Barrel", "position": [12, 3, 40], "components": [
              { "type": "Rigidbody", "useGravity": false },
              { "type": "SphereCollider", "radius": 0.5 },
              { "type": "run.AddForce", "rb": "Barrel" } ] },
          { "name": "Sunk", "position": [-10, 1, 30], "components": [
              { "type": "Rigidbody", "useGravity": false },
              { "type": "SphereCollider", "radius": 0.5 },
              { "type": "run.AddForce", "rb": "Sunk" } ] } ])");
    };
    return o;
}

struct Course {
    Course() : f(course()) { f.runToTheRace(); }
    applyForce& playerBumper() { return *f.player().getComponent<applyForce>(); }
    applyForce& runnerBumper() { return *f.h().component<applyForce>("Runner"); }
    // Places the player's character at `p` (it has no agent; its body follows).
    void placePlayer(glm::vec3 p) {
        f.player().getComponent<engine::Rigidbody>()->movePosition(p);
        f.h().runFrames(3);
    }
    int hitSounds() {
        int n = 0;
        for (const auto& s : f.sounds("Audio/Sfx"))
            n += s.starts_with("oneshot:hit") ? 1 : 0;
        return n;
    }
    RunFixture f;
};

TEST(RunBump, PlayerIsThrownHearsOneHitAndRecoversAfterASecond) {
    Course c;
    applyForce& b = c.playerBumper();
    auto& body = *c.f.player().getComponent<engine::Rigidbody>();
    EXPECT_EQ(b.rb.get(), &body);
    EXPECT_FALSE(b.ai) << "the player has no agent";
    EXPECT_FALSE(b.ec);
    const glm::vec3 contact(2, 0.5f, -3);
    const glm::vec3 before = body.pendingForce();
    b.bounceObject(-contact);
    const double bumped = engine::Time::time();
    EXPECT_EQ(body.pendingForce() - before, (contact - glm::vec3(0, 120, 0)) * 100.0f);
    EXPECT_EQ(body.constraints, RigidbodyConstraints::None);
    EXPECT_FALSE(b.controller->enabled());
    EXPECT_FALSE(b.input->enabled());
    EXPECT_EQ(c.hitSounds(), 1);

    // A second bump inside the second does not postpone the first recovery.
    c.f.h().runSeconds(0.5);
    b.bounceObject(-contact);
    EXPECT_EQ(c.hitSounds(), 2);
    c.f.runUntil([&] { return b.controller->enabled(); }, 1, "the first recovery");
    EXPECT_NEAR(engine::Time::time(), bumped + 1, 1.5 * frame);
    EXPECT_TRUE(b.input->enabled());
    EXPECT_EQ(body.constraints, RigidbodyConstraints::FreezeRotation);
}

TEST(RunBump, RunnerIsThrownTwiceAsHardSilentlyAndHeadsOnAfterASecond) {
    Course c;
    applyForce& b = c.runnerBumper();
    auto& runner = *c.f.h().component<EnemyControllerRun>("Runner");
    EXPECT_EQ(b.ec.get(), &runner);
    ASSERT_TRUE(b.ai);
    const glm::vec3 contact(-4, 1, 3);
    b.bounceObject(-contact);
    EXPECT_FALSE(b.ai->enabled());
    EXPECT_EQ(b.rb->pendingForce(), (contact - glm::vec3(0, 120, 0)) * 200.0f);
    EXPECT_EQ(c.hitSounds(), 0);

    c.f.h().runSeconds(1.05);
    EXPECT_TRUE(b.ai->enabled());
    EXPECT_FALSE(b.ai->isStopped());
    EXPECT_LT(
        glm::length(glm::vec2(b.ai->destination().x, b.ai->destination().z) - glm::vec2(-4, 40)),
        0.5f)
        << "back to its current destination";
}

TEST(RunBump, HazardContactBumpsTheRunnerOncePerCollision) {
    Course c;
    engine::GameObject& player = c.f.player();
    c.placePlayer({12, 2, 0});
    ASSERT_EQ(c.hitSounds(), 0);
    // The hammer swings into the character.
    c.f.h().find("Hammer")->transform().setPosition({12, 2, 0});
    c.f.runUntil([&] { return c.hitSounds() > 0; }, 1, "the hammer's hit");
    EXPECT_FALSE(player.getComponent<engine::MovementController>()->enabled());
    c.f.h().runSeconds(0.3);
    EXPECT_EQ(c.hitSounds(), 1) << "one bump per collision";
}

TEST(RunCheckpoint, LastCheckpointEnteredBecomesTheRevivePoint) {
    Course c;
    RunManager& m = c.f.manager();
    engine::Transform& a = c.f.h().find("CheckA")->transform();
    engine::Transform& b = c.f.h().find("CheckB")->transform();

    c.placePlayer({10, 1.5f, 20});
    ASSERT_EQ(m.playerRevivePoint.get(), &b);
    // The checkpoint moved onto the character as it touched it.
    EXPECT_LT(glm::length(b.position() - glm::vec3(10, 1.5f, 20)), 0.3f);

    c.placePlayer({10, 1.5f, 10}); // back to the earlier one: it wins
    EXPECT_EQ(m.playerRevivePoint.get(), &a);
    EXPECT_LT(glm::length(a.position() - glm::vec3(10, 1.5f, 10)), 0.3f);

    // A revive recreates the character exactly at the checkpoint's pose.
    const glm::vec3 at = a.position();
    const glm::quat turned = a.rotation();
    m.revivePlayer();
    EXPECT_EQ(m.player->transform().position(), at);
    EXPECT_EQ(m.player->transform().rotation(), turned);
}

TEST(RunReviveZone, PlayerFallOpensTheOfferButARunnerIsLeftAlone) {
    {
        Course c;
        c.runnerBumper().onTriggerEnter(*c.f.h().component<engine::Collider>("Pit"));
        c.f.h().runSeconds(2.5);
        EXPECT_TRUE(c.f.manager().startGame) << "an AI runner's fall pauses nothing";
        EXPECT_TRUE(c.f.h().find("Runner"));
        EXPECT_FALSE(c.f.shown("Canvas/RevivePanel"));
    }
    Course c;
    c.placePlayer({-10, 1.5f, 30});
    EXPECT_FALSE(c.f.manager().startGame);
    c.f.h().runSeconds(2.1);
    EXPECT_TRUE(c.f.shown("Canvas/RevivePanel"));
}

TEST(RunLooseObject, SpinsAndLivesTenSecondsOrLeavesInAReviveZone) {
    RunFixture f(course());
    f.h().runFrames(4); // past the first fixed steps
    auto& barrel = *f.h().component<engine::Rigidbody>("Barrel");
    EXPECT_GT(barrel.angularVelocity.z, 0) << "spun about the world forward axis";
    EXPECT_EQ(barrel.angularVelocity.x, 0);
    EXPECT_FALSE(f.h().find("Sunk")) << "removed as it met the revive zone";

    f.h().runSeconds(9.9 - 4 * frame);
    EXPECT_TRUE(f.h().find("Barrel"));
    f.h().runSeconds(0.15);
    EXPECT_FALSE(f.h().find("Barrel"));
    expectTimes(f.times("destroy", "Barrel"), {10}, "the barrel's end");
}

} // namespace
