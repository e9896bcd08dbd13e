// Scene and prefab files: every field kind, references, prefabs, copies and broken files.
#include "TestComponents.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

using namespace engine;
using coretest::Fields;
using coretest::Recorder;

namespace {

using coretest::AssetDir;

// Loads scenes and prefabs from JSON, as text or from an assets folder of the fixture's own, and
// checks the objects built or the error returned. The fixture registers its component types and
// writes its prefabs while the harness options are being made, so both are in place before the
// engine is built. Both load calls return an empty string on success and the error text otherwise,
// which is why tests check that result before they look at any object. The tests for refused names
// and broken files load a scene named "before" first and then check that it is still the active
// one.
class SceneFileTest : public ::testing::Test {
protected:
    SceneFileTest() : h(options()) {}
    engine::testing::HarnessOptions options() {
        coretest::registerTestTypes();
        // "other" says just "Body": a path inside a prefab starts at the prefab's root, so each
        // instance can find its own child whatever the instance is called.
        dir.write("prefabs/chaser.json", R"({
            "name": "Chaser", "tag": "Player",
            "components": [{"type": "test.Fields", "number": 1, "other": "Body"}],
            "children": [{"name": "Body", "position": [0, 1, 0],
                          "components": [{"type": "test.Recorder", "label": "body"}]}]})");
        // These two contain each other, so expanding either would never end without a check for
        // cycles.
        dir.write("prefabs/loopA.json", R"({"name": "A", "children": [{"prefab": "loopB"}]})");
        dir.write("prefabs/loopB.json", R"({"name": "B", "children": [{"prefab": "loopA"}]})");
        // Valid JSON with an unknown component type, so the fault shows when a scene uses the
        // prefab.
        dir.write("prefabs/broken.json", R"({"name": "X", "components": [{"type": "Nope"}]})");
        engine::testing::HarnessOptions o;
        o.assetsDir = dir.root();
        o.loadBuildList = false;
        return o;
    }
    // Must stay declared before h: the constructor calls options(), which writes to dir, and
    // members are built in the order of declaration. It also outlives the engine that reads from
    // it.
    AssetDir dir;
    engine::testing::Harness h;
};

TEST_F(SceneFileTest, EveryFieldKindLoads) {
    // F refers to Target, which comes later in the file, so references can be settled only after
    // the objects exist. The second entry leaves out its count, which is allowed.
    ASSERT_EQ(h.loadSceneText(R"({"settings": {"navigation": {"agentRadius": 0.4}}, "objects": [
        {"name": "F", "components": [{"type": "test.Fields", "number": 7, "speed": 2.5,
          "flag": true, "text": "hi", "offset": [1, 2, 3], "colour": "Green",
          "numbers": [4, 5], "entries": [{"label": "a", "count": 2}, {"label": "b"}],
          "other": "Target/Child", "recorder": "Target", "points": ["Target", "Target/Child"],
          "prefab": "prefab:chaser"}]},
        {"name": "Target", "components": [{"type": "test.Recorder"}],
         "children": [{"name": "Child"}]}
    ]})"),
              "");
    auto* f = h.component<Fields>("F");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->number, 7);
    EXPECT_FLOAT_EQ(f->speed, 2.5f);
    EXPECT_TRUE(f->flag);
    EXPECT_EQ(f->text, "hi");
    EXPECT_EQ(f->offset, glm::vec3(1, 2, 3));
    EXPECT_EQ(f->colour, coretest::Colour::Green);
    EXPECT_EQ(f->numbers, (std::vector<int>{4, 5}));
    ASSERT_EQ(f->entries.size(), 2u);
    EXPECT_EQ(f->entries[0].count, 2);
    EXPECT_EQ(f->entries[1].label, "b");
    EXPECT_EQ(f->other.get(), h.find("Target/Child"));
    // The file names just an object; the type of the field decides which of its components is
    // taken.
    EXPECT_EQ(f->recorder.get(), h.component<Recorder>("Target"));
    ASSERT_EQ(f->points.size(), 2u);
    EXPECT_EQ(f->points[1].get(), h.find("Target/Child"));
    EXPECT_EQ(f->prefab.name(), "chaser");
    EXPECT_EQ(h.engine().activeScene().settings()["navigation"]["agentRadius"], 0.4);
}

TEST_F(SceneFileTest, PrefabInstancesTakeOverridesAndKeepInnerReferences) {
    // An override key is a component type on the prefab's root, or a child's path, a colon and the
    // type, as in "Body:test.Recorder".
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"prefab": "chaser", "name": "Chaser1", "position": [4, 0, 2],
         "overrides": {"test.Fields": {"number": 2}, "Body:test.Recorder": {"label": "b1"}}},
        {"prefab": "chaser", "name": "Chaser2"}
    ]})"),
              "");
    auto* a = h.component<Fields>("Chaser1");
    auto* b = h.component<Fields>("Chaser2");
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->number, 2);
    // Still the 1 from the prefab file: the override on the first instance did not leak into the
    // template.
    EXPECT_EQ(b->number, 1);
    EXPECT_EQ(h.find("Chaser1")->tag(), "Player");
    EXPECT_EQ(h.find("Chaser1")->transform().position(), glm::vec3(4, 0, 2));
    EXPECT_EQ(h.component<Recorder>("Chaser1/Body")->label, "b1");
    EXPECT_EQ(a->other.get(), h.find("Chaser1/Body"));
    EXPECT_EQ(b->other.get(), h.find("Chaser2/Body"));
}

TEST_F(SceneFileTest, InstantiatedCopiesPointInsideThemselves) {
    // In a scene, paths start at the scene's top level, hence "Orig/Kid" and not "Kid".
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "Outside"},
        {"name": "Orig", "components": [{"type": "test.Fields", "other": "Orig/Kid",
          "points": ["Outside"]}], "children": [{"name": "Kid"}]}
    ]})"),
              "");
    h.component<Fields>("Orig")->number = 42; // current values are copied, not the file's
    GameObject* copy = instantiate(*h.find("Orig"), glm::vec3(1, 0, 0));
    ASSERT_NE(copy, nullptr);
    auto* f = copy->getComponent<Fields>();
    EXPECT_EQ(f->number, 42);
    // A reference into the copied tree is turned to the copy's own child, while one that points
    // out of the tree, as "Outside" does, keeps its target.
    EXPECT_EQ(f->other.get(), &copy->transform().child(0).gameObject());
    EXPECT_EQ(f->points[0].get(), h.find("Outside"));
    EXPECT_EQ(copy->transform().position(), glm::vec3(1, 0, 0));

    Prefab p = Prefab::load("chaser");
    GameObject* spawned = instantiate(p, glm::vec3(0, 0, 5));
    ASSERT_NE(spawned, nullptr);
    EXPECT_EQ(spawned->getComponent<Fields>()->other.get(),
              &spawned->transform().child(0).gameObject());
    auto spawns = h.events("spawn");
    // Loading the scene adds no spawn event, so entry 0 is the copy of Orig and entry 1 the
    // prefab.
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[1]["prefab"], "chaser");
    EXPECT_EQ(spawns[1]["obj"], spawned->path());
}

TEST_F(SceneFileTest, WiredCallsChooseTheOverloadByArgument) {
    // The JSON kind of "arg" picks between operations of the same name: "text" reaches the one
    // taking a string, 3 the one that records "int:3".
    ASSERT_EQ(h.loadSceneText(R"({"objects": [
        {"name": "F", "components": [{"type": "test.Fields", "onPoke": [
            {"target": "F", "type": "test.Fields", "call": "Take", "arg": "text"},
            {"target": "F", "type": "test.Fields", "call": "Take", "arg": 3},
            {"target": "F", "type": "test.Fields", "call": "Poke"}]}]}
    ]})"),
              "");
    auto* f = h.component<Fields>("F");
    f->onPoke.addListener([f] { f->received.push_back("listener"); });
    f->onPoke.invoke();
    // Wired calls run in file order, and the listener added in code comes after them.
    EXPECT_EQ(f->received, (std::vector<std::string>{"text", "int:3", "poke", "listener"}));
}

// One row of the table of broken files. The name serves both as the scene's file name and as the
// suffix of the test's name, so it must be unique and hold only letters, digits and underscores,
// as GoogleTest demands.
struct BrokenCase {
    const char* name;
    const char* text;
    const char* jsonPath; // where the error points
    const char* reason;   // part of the reason
};

TEST_F(SceneFileTest, NamesThatLeaveTheAssetsFolderAreRefused) {
    // This file really exists, and scenes are read from the scenes folder, so "../outside" would
    // reach it if names were simply joined to the path. The refusal therefore cannot be mistaken
    // for a missing file.
    dir.write("outside.json", R"({"objects": [{"name": "Outside"}]})");
    dir.write("scenes/uses.json", R"({"objects": [{"prefab": "../outside"}]})");
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"name": "Before"}]})", "before"), "");
    // Joining an absolute path with the / operator drops the folder on its left, so this form
    // needs refusing as well.
    const std::string absolute = (dir.root() / "outside").string();
    for (const std::string& name : {std::string("../outside"), absolute, std::string(".."),
                                    std::string("a\\b"), std::string("")}) {
        std::string err = h.loadSceneFile(name);
        EXPECT_NE(err.find("is not an asset name"), std::string::npos) << name << ": " << err;
    }
    // The scene's own name is fine here; the prefab name within it is held to the same rule, and
    // the error points at that key.
    std::string err = h.loadSceneFile("uses");
    EXPECT_NE(err.find("/objects/0/prefab"), std::string::npos) << err;
    EXPECT_NE(err.find("is not an asset name"), std::string::npos) << err;
    EXPECT_EQ(h.find("Outside"), nullptr);
    EXPECT_EQ(h.engine().activeScene().name(), "before");
}

// A scene nested deeper than any reader should walk.
std::string deeplyNestedScene(int levels) {
    // One level gives {"objects": [{"children": []}]}. Each level adds an object and an array, so
    // 20000 levels nest 40000 deep, and since all brackets are closed, depth is the only fault.
    std::string text = R"({"objects": [)";
    for (int i = 0; i < levels; ++i)
        text += R"({"children": [)";
    for (int i = 0; i < levels; ++i)
        text += "]}";
    return text + "]}";
}
// Kept at namespace scope because the table stores only its c_str() pointer, which has to stay
// valid until the test body reads it.
const std::string kDeepScene = deeplyNestedScene(20000);

class BrokenSceneTest : public SceneFileTest, public ::testing::WithParamInterface<BrokenCase> {};

TEST_P(BrokenSceneTest, GivesOneErrorNamingFilePathAndReasonAndLoadsNothing) {
    const BrokenCase& c = GetParam();
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"name": "Before"}]})", "before"), "");
    dir.write(std::string("scenes/") + c.name + ".json", c.text);
    std::string err = h.loadSceneFile(c.name);
    std::string file = (dir.root() / "scenes" / (std::string(c.name) + ".json")).string();
    // An error reads file, place, reason, for example ".../unknownkey.json: /objects/0/nmae:
    // unknown key".
    EXPECT_NE(err.find(file + ": " + c.jsonPath + ": "), std::string::npos) << err;
    EXPECT_NE(err.find(c.reason), std::string::npos) << err;
    EXPECT_EQ(h.engine().activeScene().name(), "before");
    EXPECT_NE(h.find("Before"), nullptr);
    EXPECT_TRUE(h.logged(LogLevel::Error, err));
    h.runFrames(2); // and the game goes on
}

// Places count from 0, so "/objects/1/nmae" lies in the second object. A lone "/" stands for the
// whole file, used when the text does not parse, is nested too deeply or is not an object at the
// top. The number 1e999 is beyond the largest double, about 1.8e308, and counts as bad JSON. In
// "errorafterprefab" a good prefab instance comes before the fault, and the load must still fail
// as a whole. For "brokenprefab" the place is where the scene uses the prefab, while the reason
// carries the prefab's own file and place.
INSTANTIATE_TEST_SUITE_P(
    Table, BrokenSceneTest,
    ::testing::Values(
        BrokenCase{"badjson", R"({"objects": [)", "/", "bad JSON"},
        BrokenCase{"beyonddouble",
                   R"({"objects": [{"components": [{"type": "test.Fields", "number": 1e999}]}]})",
                   "/", "bad JSON"},
        BrokenCase{"deepchildren", kDeepScene.c_str(), "/", "nested deeper than"},
        BrokenCase{"errorafterprefab", R"({"objects": [{"prefab": "chaser"}, {"nmae": "x"}]})",
                   "/objects/1/nmae", "unknown key \"nmae\""},
        BrokenCase{"unknowntype", R"({"objects": [{"components": [{"type": "Nope"}]}]})",
                   "/objects/0/components/0/type", "unknown component type \"Nope\""},
        BrokenCase{"unknownfield",
                   R"({"objects": [{"components": [{"type": "test.Fields", "nope": 1}]}]})",
                   "/objects/0/components/0/nope", "unknown field \"nope\" of test.Fields"},
        BrokenCase{"wrongtype",
                   R"({"objects": [{"components": [{"type": "test.Fields", "number": "x"}]}]})",
                   "/objects/0/components/0/number", "expected an integer"},
        BrokenCase{
            "listelement",
            R"({"objects": [{"components": [{"type": "test.Fields", "numbers": [1, "a"]}]}]})",
            "/objects/0/components/0/numbers/1", "expected an integer"},
        BrokenCase{"badenum",
                   R"({"objects": [{"components": [{"type": "test.Fields", "colour": "Blue"}]}]})",
                   "/objects/0/components/0/colour", "unknown value \"Blue\""},
        BrokenCase{
            "recordfield",
            R"({"objects": [{"components": [{"type": "test.Fields", "entries": [{"lable": "x"}]}]}]})",
            "/objects/0/components/0/entries/0/lable", "unknown field \"lable\""},
        BrokenCase{
            "missingobject",
            R"({"objects": [{"components": [{"type": "test.Fields", "other": "Nowhere"}]}]})",
            "/objects/0/components/0/other", "reference to missing object \"Nowhere\""},
        BrokenCase{
            "wrongcomponent",
            R"({"objects": [{"name": "B"}, {"components": [{"type": "test.Fields", "recorder": "B"}]}]})",
            "/objects/1/components/0/recorder", "no component"},
        BrokenCase{
            "missingprefabfield",
            R"({"objects": [{"components": [{"type": "test.Fields", "prefab": "prefab:ghost"}]}]})",
            "/objects/0/components/0/prefab", "prefab \"ghost\""},
        BrokenCase{"missingprefab", R"({"objects": [{"prefab": "ghost"}]})", "/objects/0/prefab",
                   "prefab \"ghost\""},
        BrokenCase{"prefabcycle", R"({"objects": [{"prefab": "loopA"}]})", "/objects/0/prefab",
                   "prefab cycle: loopA -> loopB -> loopA"},
        BrokenCase{"brokenprefab", R"({"objects": [{"prefab": "broken"}]})", "/objects/0/prefab",
                   "prefabs/broken.json: /components/0/type: unknown component type"},
        BrokenCase{"unknownkey", R"({"objects": [{"nmae": "x"}]})", "/objects/0/nmae",
                   "unknown key \"nmae\""},
        BrokenCase{
            "badwiring",
            R"({"objects": [{"components": [{"type": "test.Fields", "onPoke": [{"target": "O", "type": "test.Fields", "call": "Take", "arg": true}]}]}]})",
            "/objects/0/components/0/onPoke/0/call", "no operation \"Take\" taking a boolean"},
        BrokenCase{"notanobject", R"([1, 2])", "/", "expected a scene object"}),
    [](const auto& info) { return std::string(info.param.name); });

// Input quoted in an error is an excerpt, however large the input: a 3 MB text in a scene
// makes a line of a few hundred bytes, not of 3 MB.
TEST_F(SceneFileTest, HugeInputIsQuotedAsAnExcerpt) {
    const std::string huge(3'000'000, 'a');
    const std::string fields = R"({"objects": [{"components": [{"type": "test.Fields", )";
    // Each case puts the huge input where a different message would quote it: in the parser's
    // errors, then as a key, type, field, enum value, object path and operation name.
    const std::pair<const char*, std::string> cases[] = {
        {"unterminated text", R"({"objects": [{"name": ")" + huge},
        {"number beyond double", fields + R"("speed": 1)" + std::string(3'000'000, '0') + "}]}]}"},
        {"unknown key", R"({"objects": [{")" + huge + R"(": 1}]})"},
        {"unknown type", R"({"objects": [{"components": [{"type": ")" + huge + R"("}]}]})"},
        {"unknown field", fields + "\"" + huge + R"(": 1}]}]})"},
        {"enum value", fields + R"("colour": ")" + huge + R"("}]}]})"},
        {"missing object", fields + R"("other": ")" + huge + R"("}]}]})"},
        {"wired operation", fields +
                                R"("onPoke": [{"target": "O", "type": "test.Fields", "call": ")" +
                                huge + R"("}]}]}]})"},
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        // Emptied for each case, so the loop below sees only the lines this load has written.
        engine::Log::clear();
        const std::string err = h.loadSceneText(text, "huge");
        EXPECT_FALSE(err.empty());
        // The failure message is cut to 300 characters too, or a failing check would itself print
        // megabytes.
        EXPECT_LT(err.size(), 1000u) << err.substr(0, 300);
        // The dots show that the input was shortened and not just left out.
        EXPECT_NE(err.find("..."), std::string::npos) << err.substr(0, 300);
        for (const auto& line : engine::Log::lines())
            EXPECT_LT(line.text.size(), 1000u) << line.text.substr(0, 300);
    }
    // A scene asked for by a name from outside (`--scene`) that names no file.
    engine::Log::clear();
    EXPECT_FALSE(h.loadSceneFile(std::string(100'000, 'a')).empty());
    // Without a line in the log, the loop below would pass having checked nothing.
    ASSERT_FALSE(engine::Log::lines().empty());
    for (const auto& line : engine::Log::lines())
        EXPECT_LT(line.text.size(), 1000u) << line.text.substr(0, 300);
}

} // namespace
