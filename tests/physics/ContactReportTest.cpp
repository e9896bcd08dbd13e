// Contact and trigger reports: each kind begins and ends once, reaches both sides (and
// the body's object), ends when a side goes away, and comes in creation order.
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/physics/SphereCollider.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using namespace engine;
using phystest::ContactRecorder;

namespace {

// Switches its object's collider off when a contact begins (a tile that gives way).
class DisableColliderOnEnter : public Behaviour {
public:
    void onCollisionEnter(const Collision&) override {
        getComponent<Collider>()->setEnabled(false);
        phystest::journal().push_back(name() + ":disables");
    }
};

class PhysicsContacts : public ::testing::Test {
protected:
    engine::testing::Harness h{phystest::options()};
    ContactRecorder& rec(std::string_view path) {
        auto* r = h.component<ContactRecorder>(path);
        EXPECT_NE(r, nullptr) << path;
        return *r;
    }
    GameObject& obj(std::string_view path) { return *h.find(path); }
};

// A floor (top at y = 0.5) and a box that falls half a unit onto it.
const char* fallingBox = R"({"objects": [
  {"name": "Floor", "scale": [10, 1, 10],
   "components": [{"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
  {"name": "Box", "position": [0, 1.5, 0],
   "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"},
                  {"type": "test.ContactRecorder"}]}]})";

TEST_F(PhysicsContacts, LandingBodyReportsOneEnterToEachSideWithPointAndNormal) {
    phystest::load(h, fallingBox);
    h.runSeconds(1.5);
    ASSERT_EQ(rec("Box").count("collisionEnter", "Floor"), 1);
    ASSERT_EQ(rec("Floor").count("collisionEnter", "Box"), 1);
    EXPECT_EQ(rec("Box").count("collisionExit"), 0);

    const Collision& onBox = rec("Box").last("collisionEnter")->collision;
    ASSERT_GT(onBox.contactCount(), 0u);
    EXPECT_NEAR(onBox.getContact(0).point.y, 0.5f, 0.05f);
    EXPECT_NEAR(onBox.getContact(0).normal.y, 1.0f, 1e-3f); // from the floor towards the box
    EXPECT_LT(onBox.relativeVelocity.y, -1.0f);             // it was falling onto the floor
    EXPECT_EQ(onBox.collider.get(), obj("Floor").getComponent<Collider>());
    EXPECT_FALSE(onBox.rigidbody);
    EXPECT_EQ(onBox.thisCollider.get(), obj("Box").getComponent<Collider>());

    const Collision& onFloor = rec("Floor").last("collisionEnter")->collision;
    EXPECT_NEAR(onFloor.getContact(0).normal.y, -1.0f, 1e-3f);
    EXPECT_EQ(onFloor.rigidbody.get(), obj("Box").getComponent<Rigidbody>());
    // It rests on the floor.
    EXPECT_NEAR(obj("Box").transform().position().y, 1.0f, 0.02f);
}

TEST_F(PhysicsContacts, SeparatingReportsOneExitToEachSide) {
    phystest::load(h, fallingBox);
    h.runSeconds(1.5);
    obj("Box").transform().setPosition({0, 5, 0});
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("Box").count("collisionExit", "Floor"), 1);
    EXPECT_EQ(rec("Floor").count("collisionExit", "Box"), 1);
    EXPECT_TRUE(rec("Box").last("collisionExit")->collision.contacts.empty());
    // It falls back and begins a second contact.
    h.runSeconds(2);
    EXPECT_EQ(rec("Box").count("collisionEnter", "Floor"), 2);
}

TEST_F(PhysicsContacts, TriggerReportsEnterThenStayEveryStepThenExit) {
    phystest::load(h, R"({"objects": [
      {"name": "Zone", "scale": [2, 2, 2],
       "components": [{"type": "BoxCollider", "isTrigger": true},
                      {"type": "test.ContactRecorder"}]},
      {"name": "Mover", "position": [-3, 0, 0],
       "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "SphereCollider"},
                      {"type": "test.ContactRecorder"}]}]})");
    Transform& mover = obj("Mover").transform();
    for (int i = 0; i < 120; ++i) { // 3 units a second to x = +3
        mover.setPosition({-3 + 6.0f * float(i + 1) / 120.0f, 0, 0});
        h.runFrames(1);
    }
    const ContactRecorder& zone = rec("Zone");
    ASSERT_EQ(zone.count("triggerEnter", "Mover"), 1);
    ASSERT_EQ(zone.count("triggerExit", "Mover"), 1);
    EXPECT_EQ(zone.count("collisionEnter"), 0);
    std::uint64_t entered = zone.last("triggerEnter")->step;
    std::uint64_t left = zone.last("triggerExit")->step;
    EXPECT_EQ(zone.count("triggerStay"), int(left - entered - 1)); // every step in between
    for (const auto& heard : zone.heard) {
        if (heard.kind == "triggerStay") {
            EXPECT_TRUE(heard.step > entered && heard.step < left);
        }
    }
    EXPECT_EQ(rec("Mover").count("triggerEnter", "Zone"), 1);
    EXPECT_EQ(rec("Mover").count("triggerExit", "Zone"), 1);
    EXPECT_EQ(mover.position().y, 0.0f); // a trigger pushes nothing
}

// Hears only trigger enters: no stays are sent its way.
class EnterCounter : public Behaviour {
public:
    int enters = 0;
    void onTriggerEnter(Collider&) override { ++enters; }
};

TEST_F(PhysicsContacts, TriggerStaysReachAListenerOnEitherSideOrItsBodyFromWhenItIsOn) {
    Registry::instance().add<EnterCounter>("test.EnterCounter");
    // Neither the zone nor the sensor listens for stays; the sensor's body object does.
    phystest::load(h, R"({"objects": [
      {"name": "Zone", "scale": [4, 4, 4],
       "components": [{"type": "BoxCollider", "isTrigger": true}, {"type": "test.EnterCounter"}]},
      {"name": "Character",
       "components": [{"type": "Rigidbody", "isKinematic": true},
                      {"type": "test.ContactRecorder"}],
       "children": [{"name": "Sensor", "components": [
           {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
           {"type": "test.EnterCounter"}]}]}]})");
    phystest::runFixedSteps(h, 5);
    ContactRecorder& character = rec("Character");
    EXPECT_EQ(h.component<EnterCounter>("Zone")->enters, 1);
    EXPECT_EQ(character.count("triggerEnter", "Zone"), 1);
    EXPECT_EQ(character.count("triggerStay", "Zone"), 4);
    character.setEnabled(false);
    phystest::runFixedSteps(h, 3);
    EXPECT_EQ(character.count("triggerStay", "Zone"), 4);
    character.setEnabled(true);
    phystest::runFixedSteps(h, 2);
    EXPECT_EQ(character.count("triggerStay", "Zone"), 6);
}

// How one side of a touching pair goes away.
struct Ending {
    const char* name;
    const char* goes;  // the object that loses its collider
    const char* stays; // the object that must hear the exit
    std::function<void(GameObject&)> act;
};

class PhysicsContactEnds : public PhysicsContacts, public ::testing::WithParamInterface<Ending> {};

TEST_P(PhysicsContactEnds, ReportEndsWhenOneSideGoesAway) {
    const Ending& e = GetParam();
    phystest::load(h, fallingBox);
    h.runSeconds(1.5);
    ASSERT_EQ(rec(e.stays).count("collisionEnter"), 1);
    e.act(obj(e.goes));
    h.runFrames(1);
    EXPECT_EQ(rec(e.stays).count("collisionExit", e.goes), 1) << e.name;
    h.runSeconds(1);
    EXPECT_EQ(rec(e.stays).count("collisionExit"), 1) << e.name;
    EXPECT_EQ(rec(e.stays).count("collisionEnter"), 1) << e.name; // and nothing begins again
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PhysicsContactEnds,
    ::testing::Values(
        Ending{"BoxColliderDisabled", "Box", "Floor",
               [](GameObject& o) { o.getComponent<BoxCollider>()->setEnabled(false); }},
        Ending{"BoxDeactivated", "Box", "Floor", [](GameObject& o) { o.setActive(false); }},
        Ending{"BoxDestroyed", "Box", "Floor", [](GameObject& o) { destroy(o); }},
        Ending{"FloorColliderDisabled", "Floor", "Box",
               [](GameObject& o) { o.getComponent<BoxCollider>()->setEnabled(false); }},
        Ending{"FloorDestroyed", "Floor", "Box", [](GameObject& o) { destroy(o); }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhysicsContacts, DisabledColliderBeginsAgainWhenEnabled) {
    phystest::load(h, fallingBox);
    h.runSeconds(1.5);
    auto* floorCollider = obj("Floor").getComponent<BoxCollider>();
    floorCollider->setEnabled(false);
    EXPECT_EQ(rec("Box").count("collisionExit", "Floor"), 1); // at once
    floorCollider->setEnabled(true);
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("Box").count("collisionEnter", "Floor"), 2);
}

TEST_F(PhysicsContacts, TriggerTriggerOverlapReachesColliderAndBodyObjects) {
    // A kinematic character with a small trigger volume on a child, walking over a marker.
    phystest::load(h, R"({"objects": [
      {"name": "Marker", "position": [0, 0, 0],
       "components": [{"type": "BoxCollider", "isTrigger": true},
                      {"type": "test.ContactRecorder"}]},
      {"name": "Character", "position": [-4, 0, 0],
       "components": [{"type": "Rigidbody", "isKinematic": true},
                      {"type": "test.ContactRecorder"}],
       "children": [{"name": "Sensor", "components": [
           {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
           {"type": "test.ContactRecorder"}]}]}]})");
    obj("Character").transform().setPosition({0, 0, 0});
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("Marker").count("triggerEnter", "Sensor"), 1);
    EXPECT_EQ(rec("Character/Sensor").count("triggerEnter", "Marker"), 1);
    EXPECT_EQ(rec("Character").count("triggerEnter", "Marker"), 1); // the body's object too
    obj("Character").transform().setPosition({4, 0, 0});
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("Marker").count("triggerExit", "Sensor"), 1);
    EXPECT_EQ(rec("Character").count("triggerExit", "Marker"), 1);
}

TEST_F(PhysicsContacts, KinematicBodiesTouchingEachOtherAreReported) {
    // Two agent-driven characters: neither pushes the other, but the touch is heard.
    phystest::load(h, R"({"objects": [
      {"name": "A", "position": [-3, 1, 0],
       "components": [{"type": "Rigidbody", "isKinematic": true}, {"type": "CapsuleCollider"},
                      {"type": "test.ContactRecorder"}]},
      {"name": "B", "position": [3, 1, 0],
       "components": [{"type": "Rigidbody"}, {"type": "CapsuleCollider"},
                      {"type": "test.ContactRecorder"}]}]})");
    obj("B").getComponent<Rigidbody>()->setDriven(true);
    for (int i = 1; i <= 60; ++i) {
        float x = 3.0f - 2.6f * float(i) / 60.0f; // to 0.8 apart: the capsules overlap
        obj("A").transform().setPosition({-x, 1, 0});
        obj("B").transform().setPosition({x, 1, 0});
        h.runFrames(1);
    }
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("A").count("collisionEnter", "B"), 1);
    EXPECT_EQ(rec("B").count("collisionEnter", "A"), 1);
    EXPECT_FLOAT_EQ(obj("B").transform().position().x, 0.4f); // nobody was pushed
    EXPECT_FLOAT_EQ(obj("B").transform().position().y, 1.0f); // no gravity while driven
}

TEST_F(PhysicsContacts, BodyObjectHearsItsChildColliderOncePerPair) {
    phystest::load(h, R"({"objects": [
      {"name": "Floor", "scale": [10, 1, 10],
       "components": [{"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "Crate", "position": [0, 2, 0],
       "components": [{"type": "Rigidbody"}, {"type": "test.ContactRecorder"}],
       "children": [{"name": "Shell", "position": [0, -0.5, 0], "components": [
           {"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]}]}]})");
    h.runSeconds(1.5);
    EXPECT_EQ(rec("Floor").count("collisionEnter"), 1);
    EXPECT_EQ(rec("Floor").count("collisionEnter", "Shell"), 1);
    EXPECT_EQ(rec("Crate/Shell").count("collisionEnter", "Floor"), 1);
    EXPECT_EQ(rec("Crate").count("collisionEnter", "Floor"), 1);
    // The shell's bottom rests on the floor's top.
    EXPECT_NEAR(obj("Crate").transform().position().y, 1.5f, 0.02f);
}

TEST_F(PhysicsContacts, ColliderTurnedTriggerStopsItsContactsAtOnce) {
    phystest::load(h, fallingBox);
    h.runSeconds(1.5);
    obj("Box").getComponent<BoxCollider>()->isTrigger = true;
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("Floor").count("collisionExit", "Box"), 1);
    EXPECT_EQ(rec("Floor").count("triggerEnter", "Box"), 1);
    // Nothing holds it up any more: it falls through and leaves the floor behind.
    h.runSeconds(1.5);
    EXPECT_LT(obj("Box").transform().position().y, -1.0f);
    EXPECT_EQ(rec("Floor").count("triggerExit", "Box"), 1);
    EXPECT_EQ(rec("Floor").count("collisionEnter", "Box"), 1);
    const std::vector<std::string> expected{"Floor:collisionEnter:Box", "Box:collisionEnter:Floor",
                                            "Floor:collisionExit:Box",  "Box:collisionExit:Floor",
                                            "Floor:triggerEnter:Box",   "Box:triggerEnter:Floor"};
    ASSERT_GE(phystest::journal().size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(phystest::journal().begin(),
                                       phystest::journal().begin() + long(expected.size())),
              expected);
}

TEST_F(PhysicsContacts, ColliderSwitchedOffInsideAReportEndsItOnceThatReportIsOut) {
    Registry::instance().add<DisableColliderOnEnter>("test.DisableColliderOnEnter");
    phystest::load(h, R"({"objects": [
      {"name": "Floor", "scale": [10, 1, 10],
       "components": [{"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "Box", "position": [0, 1.5, 0],
       "components": [{"type": "Rigidbody"}, {"type": "BoxCollider"},
                      {"type": "test.DisableColliderOnEnter"}, {"type": "test.ContactRecorder"}]}]})");
    h.runSeconds(1.5);
    // Every component of the box hears the enter before anyone hears the exit.
    const std::vector<std::string> expected{"Floor:collisionEnter:Box", "Box:disables",
                                            "Box:collisionEnter:Floor", "Floor:collisionExit:Box",
                                            "Box:collisionExit:Floor"};
    EXPECT_EQ(phystest::journal(), expected);
    EXPECT_LT(obj("Box").transform().position().y, 0.0f); // and it fell through
}

TEST_F(PhysicsContacts, BodyAddedOrSwitchedOffAtRunTimeTakesOrLeavesItsColliders) {
    phystest::load(h, R"({"objects": [
      {"name": "Floor", "scale": [10, 1, 10], "components": [{"type": "BoxCollider"}]},
      {"name": "Crate", "position": [0, 3, 0], "components": [{"type": "BoxCollider"},
          {"type": "test.ContactRecorder"}]}]})");
    h.runSeconds(0.5);
    EXPECT_EQ(obj("Crate").transform().position().y, 3.0f); // level geometry: it hangs there
    auto& rb = obj("Crate").addComponent<Rigidbody>();
    h.runSeconds(1.5);
    EXPECT_NEAR(obj("Crate").transform().position().y, 1.0f, 0.02f); // fell onto the floor
    EXPECT_EQ(rec("Crate").count("collisionEnter", "Floor"), 1);
    rb.setEnabled(false); // level geometry again, where it lies: the touch goes on
    h.runSeconds(0.5);
    EXPECT_NEAR(obj("Crate").transform().position().y, 1.0f, 0.02f);
    EXPECT_EQ(rec("Crate").count("collisionExit"), 0);
}

TEST_F(PhysicsContacts, ReportsOfOneStepComeInCreationOrder) {
    phystest::load(h, R"({"objects": [
      {"name": "Floor", "scale": [20, 1, 20],
       "components": [{"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "C", "position": [4, 1.5, 0], "components": [{"type": "Rigidbody"},
          {"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "A", "position": [-4, 1.5, 0], "components": [{"type": "Rigidbody"},
          {"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "B", "position": [0, 1.5, 0], "components": [{"type": "Rigidbody"},
          {"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]}]})");
    h.runSeconds(1.5);
    const std::vector<std::string> expected{"Floor:collisionEnter:C", "C:collisionEnter:Floor",
                                            "Floor:collisionEnter:A", "A:collisionEnter:Floor",
                                            "Floor:collisionEnter:B", "B:collisionEnter:Floor"};
    EXPECT_EQ(phystest::journal(), expected);
}

TEST_F(PhysicsContacts, StillLevelGeometryIsQuietButMovedGeometryPushesAndReports) {
    phystest::load(h, R"({"objects": [
      {"name": "Floor", "scale": [20, 1, 20],
       "components": [{"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "Wall", "position": [0, 1, 0], "components": [{"type": "BoxCollider"},
          {"type": "test.ContactRecorder"}]},
      {"name": "Ball", "position": [3, 1, 0], "components": [{"type": "Rigidbody"},
          {"type": "SphereCollider"}, {"type": "test.ContactRecorder"}]}]})");
    h.runSeconds(0.5);
    EXPECT_EQ(rec("Wall").count("collisionEnter"), 0); // the wall stands in the floor: quiet
    // The wall sweeps towards the ball like an animated obstacle.
    Transform& wall = obj("Wall").transform();
    for (int i = 0; i < 60; ++i) {
        wall.setPosition(wall.position() + glm::vec3(4.0f / 60.0f, 0, 0));
        h.runFrames(1);
    }
    EXPECT_EQ(rec("Wall").count("collisionEnter", "Ball"), 1);
    EXPECT_EQ(rec("Ball").count("collisionEnter", "Wall"), 1);
    EXPECT_GT(obj("Ball").transform().position().x, 4.4f); // pushed ahead of it
}

// Kinematic colliders that stop for a while (a sensor parked in a zone, a lift between
// its moves) keep their touches: the stays go on every step, a body landing on the
// parked lift rests on it, and once they move again they push and leave as before.
TEST_F(PhysicsContacts, KinematicCollidersAtRestKeepTheirTouchesUntilTheyMoveAgain) {
    phystest::load(h, R"({"objects": [
      {"name": "Zone", "position": [0, 1, 0], "scale": [2, 2, 2], "components": [
          {"type": "BoxCollider", "isTrigger": true}, {"type": "test.ContactRecorder"}]},
      {"name": "Sensor", "position": [-5, 1, 0], "components": [
          {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
          {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
          {"type": "test.ContactRecorder"}]},
      {"name": "Lift", "position": [6, 0, 0], "scale": [3, 1, 3], "components": [
          {"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
      {"name": "Ball", "position": [6, 3, 0], "components": [{"type": "Rigidbody"},
          {"type": "SphereCollider"}, {"type": "test.ContactRecorder"}]}]})");
    Transform& lift = obj("Lift").transform();
    lift.setPosition({6, 0.01f, 0}); // moved once: kinematic from now on, then parked
    obj("Sensor").transform().setPosition({0, 1, 0});
    phystest::runFixedSteps(h, 60);
    EXPECT_EQ(rec("Sensor").count("triggerEnter", "Zone"), 1);
    EXPECT_GE(rec("Sensor").count("triggerStay", "Zone"), 58); // every step since
    EXPECT_GE(rec("Zone").count("triggerStay", "Sensor"), 58);
    EXPECT_EQ(rec("Sensor").count("triggerExit"), 0);
    EXPECT_EQ(rec("Ball").count("collisionEnter", "Lift"), 1);
    EXPECT_NEAR(obj("Ball").transform().position().y, 1.01f, 0.03f); // rests on the lift

    for (int i = 0; i < 30; ++i) { // the lift rises by a unit
        lift.setPosition(lift.position() + glm::vec3(0, 1.0f / 30.0f, 0));
        phystest::runFixedSteps(h, 1);
    }
    phystest::runFixedSteps(h, 20);
    EXPECT_NEAR(obj("Ball").transform().position().y, 2.01f, 0.05f); // lifted with it
    EXPECT_EQ(rec("Ball").count("collisionEnter", "Lift") - rec("Ball").count("collisionExit"),
              1); // and on it again at the end

    const int staysBefore = rec("Sensor").count("triggerStay", "Zone");
    obj("Sensor").transform().setPosition({-5, 1, 0});
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("Sensor").count("triggerExit", "Zone"), 1);
    EXPECT_EQ(rec("Zone").count("triggerExit", "Sensor"), 1);
    phystest::runFixedSteps(h, 5);
    EXPECT_EQ(rec("Sensor").count("triggerStay", "Zone"), staysBefore);
}

// A trigger moved out of a zone in one jump leaves it in that step, whichever side it
// leaves by and however many other pairs the world holds (the old contact point, deep
// inside the zone on the far side, must not keep the pair touching).
TEST_F(PhysicsContacts, TriggerJumpingOutOfAZoneLeavesItInThatStep) {
    std::string scene = R"({"objects": [
      {"name": "Floor", "position": [0, -0.5, 20], "scale": [40, 1, 10],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Zone", "position": [0, 1, 0], "scale": [2, 2, 2], "components": [
          {"type": "BoxCollider", "isTrigger": true}, {"type": "test.ContactRecorder"}]},
      {"name": "Sensor", "position": [0.5, 1, 0], "components": [
          {"type": "Rigidbody", "isKinematic": true, "useGravity": false},
          {"type": "SphereCollider", "isTrigger": true, "radius": 0.3},
          {"type": "test.ContactRecorder"}]})";
    for (int i = 0; i < 12; ++i) // pairs of their own, resting on the floor
        scene += R"(, {"name": "Ball)" + std::to_string(i) + R"(", "position": [)" +
                 std::to_string(i * 3 - 18) + R"(, 0.5, 20], "components": [
                   {"type": "Rigidbody"}, {"type": "SphereCollider"}]})";
    phystest::load(h, scene + "]}");
    phystest::runFixedSteps(h, 30);
    ASSERT_EQ(rec("Sensor").count("triggerEnter", "Zone"), 1);
    for (float x : {-5.0f, 5.0f, -5.0f}) { // out by the far side, back, out by the near side
        obj("Sensor").transform().setPosition({x, 1, 0});
        phystest::runFixedSteps(h, 1);
        EXPECT_EQ(rec("Sensor").count("triggerExit", "Zone"),
                  rec("Sensor").count("triggerEnter", "Zone"))
            << "left at x = " << x;
        const int stays = rec("Sensor").count("triggerStay", "Zone");
        phystest::runFixedSteps(h, 3);
        EXPECT_EQ(rec("Sensor").count("triggerStay", "Zone"), stays);
        obj("Sensor").transform().setPosition({x > 0 ? -0.5f : 0.5f, 1, 0});
        phystest::runFixedSteps(h, 30);
    }
    EXPECT_EQ(rec("Zone").count("triggerExit", "Sensor"), 3);
}

// Balls meet boxes through their own test (either creation order makes either side the
// first of the pair): a ball lands on a flat box and rests on it, and on a tilted one the
// normal leans with the slope.
TEST(PhysicsBallsOnBoxes, LandWithTheBoxsNormal) {
    struct Case {
        const char* name;
        bool ballFirst;
        float tilt; // degrees about z
    };
    for (const Case& c : {Case{"ball first, flat", true, 0}, Case{"box first, flat", false, 0},
                          Case{"ball first, tilted", true, 20}}) {
        SCOPED_TRACE(c.name);
        engine::testing::Harness hc{phystest::options()};
        const std::string floor = R"({"name": "Floor", "scale": [10, 1, 10], "rotation": [0, 0, )" +
                                  std::to_string(c.tilt) +
                                  R"(], "components": [{"type": "BoxCollider"},
                                   {"type": "test.ContactRecorder"}]})";
        const std::string ball = R"({"name": "Ball", "position": [0, 1.5, 0],
          "components": [{"type": "Rigidbody"}, {"type": "SphereCollider", "radius": 0.5},
                         {"type": "test.ContactRecorder"}]})";
        phystest::load(hc, std::string(R"({"objects": [)") + (c.ballFirst ? ball : floor) + ", " +
                               (c.ballFirst ? floor : ball) + "]}");
        phystest::runFixedSteps(hc, 20);
        auto* onBall = hc.component<ContactRecorder>("Ball");
        auto* onFloor = hc.component<ContactRecorder>("Floor");
        ASSERT_TRUE(onBall && onFloor);
        ASSERT_EQ(onBall->count("collisionEnter", "Floor"), 1);
        ASSERT_EQ(onFloor->count("collisionEnter", "Ball"), 1);
        const Collision& hit = onBall->last("collisionEnter")->collision;
        ASSERT_GT(hit.contactCount(), 0u);
        const float a = glm::radians(c.tilt);
        const glm::vec3 up(-std::sin(a), std::cos(a), 0);
        EXPECT_NEAR(glm::dot(hit.getContact(0).normal, up), 1.0f, 1e-3f);
        EXPECT_NEAR(glm::dot(onFloor->last("collisionEnter")->collision.getContact(0).normal, up),
                    -1.0f, 1e-3f);
        if (c.tilt == 0) {
            hc.runSeconds(1);
            EXPECT_NEAR(hc.find("Ball")->transform().position().y, 1.0f, 0.02f);
        } else {
            hc.runSeconds(0.5);
            EXPECT_LT(hc.find("Ball")->transform().position().x, -0.05f); // it rolls downhill
        }
    }
}

} // namespace
