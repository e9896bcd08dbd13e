// The bomb carrier: passing on contact with its half-second guard, the tutorial's shown-only
// pass, a computer-driven holder's targets and chase speed, push-back obstacles and the
// rotating platform. Contacts are handed to the carrier directly where the fault shows
// better that way, and played through the physics where the contact itself matters.
#include "MatchTestSupport.hpp"

#include "engine/core/object/Transform.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collision.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/Time.hpp"

#include <algorithm>

namespace {

using namespace match_test;

constexpr int frames(double seconds) {
    return int(seconds * 60 + 0.5);
}

// The real match scene with nothing started: no bombs, no clock, chasers standing.
MatchOptions idleMatch() {
    MatchOptions o;
    o.tutorial = 0;
    o.edit = [](Json& s) { componentOf(s, "Manager", "match.Manager")["running"] = true; };
    return o;
}

// Starts the clock by hand, with plenty of time on it, and numbers the participants as
// the start of a match does.
void runClock(Manager& m) {
    m.timeInSeconds = 100;
    m.currentTime = 100;
    m.startTime = true;
    for (int i = 0; i + 1 < int(m.players.size()); ++i)
        m.players[std::size_t(i)]->indexNum = i;
}

// The pass sounds on the effects source (the first frame ticks there too).
int passSounds(const MatchFixture& m) {
    auto all = m.sounds("Audio/Sfx");
    return int(std::count(all.begin(), all.end(), "oneshot:bomb_pass"));
}

engine::Collision contactWith(engine::GameObject& other) {
    engine::Collision c;
    c.gameObject = &other;
    return c;
}

void touch(BombController& a, BombController& b) {
    // Each side of a contact gets its own report; only the holder acts on it.
    a.onCollisionEnter(contactWith(b.gameObject()));
    b.onCollisionEnter(contactWith(a.gameObject()));
}

// ------------------------------------------------------------------ passing

TEST(CarrierPass, HolderPassesToAFreeCharacterAndBothClocksRestart) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    BombController& a = m.carrier(1);
    BombController& b = m.carrier(2);
    m.setBombs({1});
    a.targetNum = 2;
    a.target = &b.transform();
    m.manager().targets = {2, 4};

    touch(a, b);
    EXPECT_FALSE(a.bomber);
    EXPECT_TRUE(b.bomber);
    EXPECT_FALSE(a.bomb->activeSelf());
    EXPECT_TRUE(b.bomb->activeSelf());
    EXPECT_FLOAT_EQ(a.hitTime, 0);
    EXPECT_FLOAT_EQ(b.hitTime, 0);
    EXPECT_FALSE(a.target) << "the giver drops its target";
    EXPECT_EQ(m.manager().targets, std::vector<int>{4});
    EXPECT_EQ(passSounds(m), 0) << "no pass sound between two chasers";
}

TEST(CarrierPass, NoPassWithinHalfASecondOfClockTime) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    BombController& a = m.carrier(1);
    BombController& b = m.carrier(2);
    m.setBombs({1});
    touch(a, b);
    ASSERT_TRUE(b.bomber);

    // The clock stands still before the match: the guard does not run out meanwhile.
    m.h().runFrames(60);
    EXPECT_FLOAT_EQ(b.hitTime, 0);

    runClock(m.manager());
    m.freezePasses(); // only the pair under test may pass
    a.hitTime = b.hitTime = 0;
    m.h().runFrames(frames(0.3));
    EXPECT_NEAR(b.hitTime, 0.3, 1e-3);
    touch(b, a);
    EXPECT_TRUE(b.bomber) << "0.3 s after a pass the bomb cannot bounce back";
    EXPECT_FALSE(a.bomber);
    EXPECT_NEAR(b.hitTime, 0.3, 1e-3) << "a refused contact leaves the clocks alone";

    m.h().runFrames(frames(0.2));
    touch(b, a);
    EXPECT_TRUE(a.bomber) << "from 0.5 s on the bomb moves again";
    EXPECT_FALSE(b.bomber);
}

TEST(CarrierPass, ContactsThatCannotPassChangeNothing) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    BombController& a = m.carrier(1);
    BombController& b = m.carrier(2);

    m.setBombs({1, 2}); // two holders
    touch(a, b);
    EXPECT_TRUE(a.bomber);
    EXPECT_TRUE(b.bomber);
    EXPECT_FLOAT_EQ(a.hitTime, 5);

    m.setBombs({}); // two free characters
    touch(a, b);
    EXPECT_FALSE(a.bomber);
    EXPECT_FALSE(b.bomber);
    EXPECT_FALSE(a.bomb->activeSelf());
    EXPECT_FALSE(b.bomb->activeSelf());

    // Something tagged otherwise is not a character.
    m.setBombs({1});
    a.onCollisionEnter(contactWith(*m.h().find("Arena/Floor")));
    EXPECT_TRUE(a.bomber);
}

TEST(CarrierPass, PassToOrFromThePlayerPlaysThePassSound) {
    for (int sfx : {0, 1}) {
        MatchFixture m([&] {
            MatchOptions o = idleMatch();
            o.sfx = sfx;
            return o;
        }());
        m.h().runFrames(1);
        m.setBombs({1});
        touch(m.carrier(1), m.player());
        EXPECT_TRUE(m.player().bomber);
        m.player().hitTime = 1;
        touch(m.player(), m.carrier(3));
        EXPECT_TRUE(m.carrier(3).bomber);
        EXPECT_EQ(passSounds(m), sfx == 0 ? 2 : 0) << "sfx " << sfx;
        if (sfx != 0) {
            EXPECT_TRUE(m.sounds("Audio/Sfx").empty());
        }
    }
}

TEST(CarrierPass, ShownOnlyPassWhenTheMessageObjectIsSet) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    BombController& a = m.carrier(1);
    BombController& b = m.carrier(2);
    // Stand-ins for the tutorial's hint and message objects.
    a.canvas2 = m.h().find("Canvas/Countdown/3");
    a.canvas = m.h().find("Canvas/WinPanel");
    a.canvas2->setActive(true);
    m.setBombs({1});
    runClock(m.manager());
    m.freezePasses();
    a.hitTime = 1;

    touch(a, b);
    EXPECT_FALSE(a.bomb->activeSelf());
    EXPECT_TRUE(b.bomb->activeSelf());
    EXPECT_TRUE(a.bomber) << "the flags stay as they were";
    EXPECT_FALSE(b.bomber);
    EXPECT_FALSE(a.canvas2->activeSelf());
    EXPECT_FALSE(a.canvas->activeSelf());
    const double passed = engine::Time::time();
    m.h().runSeconds(2.1);
    EXPECT_TRUE(a.canvas->activeSelf());
    auto shown = m.firstTime("show", "Canvas/WinPanel");
    ASSERT_TRUE(shown);
    EXPECT_NEAR(*shown, passed + 2, 1e-3);
}

// ------------------------------------------------------------------ targets and speed

TEST(CarrierChase, HolderTakesATargetAndSpeedsUpByHalfItsBaseSpeedPerTarget) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    BombController& a = m.carrier(1);
    auto& agent = *a.enemyAI->agent;
    a.speed = 4;
    agent.speed = 4;
    m.setBombs({1});
    m.freezePasses();
    runClock(m.manager());

    m.runUntil([&] { return bool(a.target); }, 1, "a target");
    EXPECT_FLOAT_EQ(agent.speed, 4) << "the bonus comes on the frame after";
    EXPECT_NE(a.targetNum, a.indexNum);
    EXPECT_EQ(a.enemyAI->target, a.target);
    m.h().runFrames(1);
    EXPECT_FLOAT_EQ(agent.speed, 6);
    EXPECT_TRUE(a.SpeedIncremented);
    m.h().runFrames(5);
    EXPECT_FLOAT_EQ(agent.speed, 6) << "once per target";

    a.removeManagerTarget(); // the target is given up: a new one is asked for
    m.runUntil([&] { return bool(a.target); }, 1, "a second target");
    m.h().runFrames(1);
    EXPECT_FLOAT_EQ(agent.speed, 8);

    a.bomber = false;
    m.h().runFrames(1);
    EXPECT_FLOAT_EQ(agent.speed, 4) << "back to base speed without a bomb";
    EXPECT_FALSE(a.enemyAI->target);
    EXPECT_TRUE(a.enemyAI->followingWayPoint);
}

TEST(CarrierChase, OwnIndexOrAnotherHolderIsDroppedAndAskedAgain) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    Manager& mgr = m.manager();
    BombController& a = m.carrier(1);
    m.freezePasses();
    runClock(mgr);
    mgr.playerAttackTime = 0; // keep the player out of it
    // Everyone drawable holds a bomb but one, which is taken: any target is refused.
    std::vector<int> all;
    for (int i = 0; i < m.participants(); ++i)
        all.push_back(i);
    m.setBombs(all);
    for (int frame = 0; frame < 30; ++frame) {
        m.h().runFrames(1);
        EXPECT_FALSE(a.enemyAI->target) << "frame " << frame;
        EXPECT_FALSE(a.target);
    }
    // Refused targets are released again, so targets never fills up.
    EXPECT_LT(int(mgr.targets.size()), m.participants() - 1);
}

TEST(CarrierChase, HolderDropsATargetThatComesToHoldABomb) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    BombController& a = m.carrier(1);
    m.setBombs({1});
    m.freezePasses();
    runClock(m.manager());
    m.runUntil([&] { return bool(a.target); }, 1, "a target");
    ASSERT_TRUE(a.target);
    auto* chased = a.target->gameObject().getComponent<BombController>();
    ASSERT_NE(chased, nullptr);
    chased->bomber = true;
    m.h().runFrames(1);
    EXPECT_NE(a.target.get(), &chased->transform());
}

TEST(CarrierChase, PlayersCarrierNeverAsksForATarget) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    m.setBombs({0});
    runClock(m.manager());
    m.freezePasses();
    m.h().runFrames(30);
    EXPECT_FALSE(m.player().target);
    EXPECT_EQ(m.player().targetNum, -1);
}

// ------------------------------------------------------------------ scenery

TEST(CarrierScenery, HurdlePushesOnlyThePlayersCharacterOncePerContact) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    engine::GameObject& hurdle = *m.h().find("Arena/Hurdle1");
    auto* body = m.player().getComponent<engine::Rigidbody>();
    ASSERT_NE(body, nullptr);
    m.player().onCollisionEnter(contactWith(hurdle));
    EXPECT_EQ(body->pendingForce(), glm::vec3(8000, 4000, -8000));

    auto* chaserBody = m.carrier(1).getComponent<engine::Rigidbody>();
    ASSERT_NE(chaserBody, nullptr);
    m.carrier(1).onCollisionEnter(contactWith(hurdle));
    EXPECT_EQ(chaserBody->pendingForce(), glm::vec3(0));
}

TEST(CarrierScenery, HurdleThrowsThePlayerThroughThePhysics) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    engine::Transform& hurdle = m.h().find("Arena/Hurdle1")->transform();
    auto* body = m.player().getComponent<engine::Rigidbody>();
    // Leave the body to the physics, beside the obstacle and moving into it.
    m.player().getComponent<engine::MovementController>()->setEnabled(false);
    m.player().transform().setPosition(hurdle.position() + glm::vec3(-1.8f, 0.3f, 0));
    body->velocity = {3, 0, 0};
    bool thrown = false;
    for (int i = 0; i < 60 && !thrown; ++i) {
        m.h().runFrames(1);
        thrown = body->velocity.y > 0.5f && body->velocity.z < -1;
    }
    EXPECT_TRUE(thrown) << "velocity " << body->velocity.x << "," << body->velocity.y << ","
                        << body->velocity.z;
}

TEST(CarrierScenery, RotatingPlatformCarriesACharacterAndReleasesItWhereItStands) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    engine::GameObject& platform = *m.h().find("Platform");
    BombController& c = m.carrier(2);
    c.onCollisionEnter(contactWith(platform));
    ASSERT_EQ(c.transform().parent(), &platform.transform());
    const glm::vec3 onIt = c.transform().position();
    c.onCollisionExit(contactWith(platform));
    EXPECT_EQ(c.transform().parent(), nullptr);
    EXPECT_LT(glm::length(c.transform().position() - onIt), 1e-4f);
}

TEST(CarrierScenery, CharacterStandingOnThePlatformTurnsWithIt) {
    MatchFixture m(idleMatch());
    m.h().runFrames(1);
    engine::Transform& platform = m.h().find("Platform")->transform();
    engine::Transform& player = m.player().transform();
    player.setPosition(platform.position() + glm::vec3(2, 1.2f, 0));
    m.h().runSeconds(1);
    ASSERT_EQ(player.parent(), &platform) << "the character is carried by the platform";
    const glm::vec3 before = player.position();
    m.h().runSeconds(1);
    const glm::vec3 after = player.position();
    EXPECT_GT(glm::length(glm::vec2(after.x - before.x, after.z - before.z)), 0.05f);
}

// ------------------------------------------------------------------ during the match

TEST(CarrierMatch, CharactersPassBombsByTouchingDuringAMatch) {
    MatchFixture m({.tutorial = 0});
    m.h().runSeconds(40);
    // Each pass hides the giver's bomb; the start hands bombs out by showing only.
    int passes = 0;
    for (const auto& ev : m.h().events("hide"))
        passes += ev.value("obj", "").ends_with("/Bomb") ? 1 : 0;
    EXPECT_GT(passes, 0);
    EXPECT_EQ(m.bombCount(), 2) << "passing neither makes nor loses bombs";
}

} // namespace
