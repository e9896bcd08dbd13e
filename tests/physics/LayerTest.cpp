// Collision layers: pairs of layers a scene ignores never meet (no contact, no trigger),
// every other pair meets as before; the settings reader says what it could not take.
#include "PhysicsTestSupport.hpp"

#include "engine/core/object/GameObject.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/physics/detail/CollisionLayersJson.hpp"

#include <gtest/gtest.h>

using namespace engine;
using phystest::ContactRecorder;

namespace {

TEST(CollisionLayersJson, ReadsLayersAndIgnoredPairsAndNamesWhatIsWrong) {
    struct Case {
        const char* json;
        std::vector<std::string> names; // as read
        std::vector<std::pair<int, int>> apart;
        const char* problem; // "" when none
    };
    const Case cases[] = {
        {R"({"layers": ["Default", "Character", "Sensor"],
             "ignore": [["Sensor", "Sensor"], ["Sensor", "Character"]]})",
         {"Default", "Character", "Sensor"},
         {{2, 2}, {2, 1}, {1, 2}},
         ""},
        {R"({"layers": ["Sensor"]})", {"Default", "Sensor"}, {}, ""},
        {R"({"layers": ["A", "A"]})", {"Default", "A"}, {}, "listed twice"},
        {R"({"layers": ["A"], "ignore": [["A", "B"]]})", {"Default", "A"}, {}, "not listed"},
        {R"({"layers": ["A"], "ignore": [["A"]]})", {"Default", "A"}, {}, "not a pair"},
        {R"({"layers": "A"})", {"Default"}, {}, "list of names"},
        {R"({"layers": [3]})", {"Default"}, {}, "not a name"},
        {R"({"layer": []})", {"Default"}, {}, "unknown key \"layer\""},
        {R"([])", {"Default"}, {}, "must be an object"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        CollisionLayers layers;
        std::string problems = readCollisionLayers(layers, nlohmann::json::parse(c.json));
        if (*c.problem)
            EXPECT_NE(problems.find(c.problem), std::string::npos) << problems;
        else
            EXPECT_EQ(problems, "");
        EXPECT_EQ(layers.names, c.names);
        for (int a = 0; a < int(layers.names.size()); ++a)
            for (int b = 0; b < int(layers.names.size()); ++b) {
                bool apart =
                    std::find(c.apart.begin(), c.apart.end(), std::pair{a, b}) != c.apart.end();
                EXPECT_EQ(layers.meet(a, b), !apart) << a << " " << b;
            }
    }

    CollisionLayers full;
    std::string names;
    for (int i = 0; i < CollisionLayers::maxLayers; ++i)
        names += (i ? ", \"L" : "\"L") + std::to_string(i) + "\"";
    std::string problems =
        readCollisionLayers(full, nlohmann::json::parse("{\"layers\": [" + names + "]}"));
    EXPECT_NE(problems.find("one too many"), std::string::npos);
    EXPECT_EQ(full.names.size(), std::size_t(CollisionLayers::maxLayers));
}

// Two sensors (kinematic trigger spheres) overlapping each other, a character and a
// hurdle; the character stands on a floor beside a second character.
const char* crowd = R"({
  "settings": {"physics": {"layers": ["Character", "Sensor"],
                           "ignore": [["Sensor", "Sensor"], ["Sensor", "Character"]]}},
  "objects": [
  {"name": "Floor", "position": [0, -0.5, 0], "scale": [20, 1, 20],
   "components": [{"type": "BoxCollider"}]},
  {"name": "Hurdle", "tag": "hurdle", "position": [0, 0.5, 0],
   "components": [{"type": "BoxCollider"}, {"type": "test.ContactRecorder"}]},
  {"name": "SensorA", "position": [0.5, 1, 0],
   "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                  {"type": "SphereCollider", "isTrigger": true, "radius": 0.9, "layer": "Sensor"},
                  {"type": "test.ContactRecorder"}]},
  {"name": "SensorB", "position": [1.2, 1, 0],
   "components": [{"type": "Rigidbody", "isKinematic": true, "useGravity": false},
                  {"type": "SphereCollider", "isTrigger": true, "radius": 0.9, "layer": "Sensor"},
                  {"type": "test.ContactRecorder"}]},
  {"name": "Character", "position": [1.5, 1, 0],
   "components": [{"type": "Rigidbody", "constraints": "FreezeRotation"},
                  {"type": "CapsuleCollider", "radius": 0.5, "height": 2, "layer": "Character"},
                  {"type": "test.ContactRecorder"}]},
  {"name": "Other", "position": [2.5, 1, 0],
   "components": [{"type": "Rigidbody", "constraints": "FreezeRotation"},
                  {"type": "CapsuleCollider", "radius": 0.5, "height": 2, "layer": "Character"},
                  {"type": "test.ContactRecorder"}]}]})";

class PhysicsLayers : public ::testing::Test {
protected:
    engine::testing::Harness h{phystest::options()};
    ContactRecorder& rec(std::string_view path) { return *h.component<ContactRecorder>(path); }
};

TEST_F(PhysicsLayers, IgnoredLayersNeverMeetWhileEveryOtherPairDoes) {
    phystest::load(h, crowd);
    phystest::runFixedSteps(h, 5);
    // Sensors hear the hurdle, and only the hurdle; it hears them.
    for (const char* s : {"SensorA", "SensorB"}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(rec(s).count("triggerEnter", "Hurdle"), 1);
        EXPECT_GT(rec(s).count("triggerStay", "Hurdle"), 0);
        EXPECT_EQ(rec(s).count("triggerEnter"), 1);
        EXPECT_EQ(rec("Hurdle").count("triggerEnter", s), 1);
    }
    EXPECT_EQ(rec("Character").count("triggerEnter"), 0);
    // Characters still meet the floor, the hurdle and each other.
    EXPECT_EQ(rec("Character").count("collisionEnter", "Floor"), 1);
    EXPECT_EQ(rec("Character").count("collisionEnter", "Other"), 1);

    // Ignored pairs never reach Bullet's narrowphase: with the same layers meeting, the
    // broadphase keeps at least the pairs of the two sensors and the character.
    auto* world = h.engine().subsystem<PhysicsWorld>();
    const std::size_t apart = world->overlappingPairCount();
    CollisionLayers open;
    open.add("Character");
    open.add("Sensor");
    world->setLayers(open);
    phystest::runFixedSteps(h, 1);
    EXPECT_GE(world->overlappingPairCount(), apart + 3);
}

TEST_F(PhysicsLayers, ChangingLayersRefiltersPairsAtTheNextStep) {
    phystest::load(h, crowd);
    phystest::runFixedSteps(h, 2);
    ASSERT_EQ(rec("SensorA").count("triggerEnter", "SensorB"), 0);

    // A collider moved to a layer that meets everything meets the others at once.
    h.find("SensorB")->getComponent<Collider>()->layer = "Default";
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("SensorA").count("triggerEnter", "SensorB"), 1);
    EXPECT_EQ(rec("SensorB").count("triggerEnter", "Character"), 1);

    // The world's layers replaced: the same layers, none ignoring another.
    CollisionLayers open;
    open.add("Character");
    open.add("Sensor");
    h.engine().subsystem<PhysicsWorld>()->setLayers(open);
    phystest::runFixedSteps(h, 1);
    EXPECT_EQ(rec("SensorA").count("triggerEnter", "Character"), 1);
    EXPECT_FALSE(h.logged(LogLevel::Error, "is not among the scene's layers"));

    // A layer the scene does not list is an error and acts as the default layer.
    h.find("Other")->getComponent<Collider>()->layer = "Nowhere";
    phystest::runFixedSteps(h, 1);
    EXPECT_TRUE(h.logged(LogLevel::Error, "layer \"Nowhere\" is not among the scene's layers"));
    EXPECT_EQ(rec("Other").count("collisionEnter", "Character"), 1);
}

} // namespace
