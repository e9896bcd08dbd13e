// Bundle documents: what a broken one is told, what a good one holds (as a JSON tree of
// it would), prefabs that outlive their bundle, and scenes that load by name only while
// their bundle is loaded.
#include "engine/content/AssetBundle.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/testing/Harness.hpp"

#include "engine/core/scene/PrefabAsset.hpp"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using namespace engine;

namespace {

// Checks bundle documents from text to use: parsing either gives a bundle or an error with
// address, place and reason, and a parsed bundle hands out prefabs and offers its scenes to the
// SceneManager. Prefabs are built only when asked for, so some mistakes surface at loadAsset and
// not at parsing. Scenes can be loaded by name only between provideScenes and unload, while a
// prefab already taken stays usable. The document below serves the test of that life cycle.
const char* const goodBundle = R"({
  "name": "festive",
  "prefabs": {
    "Star": {"name": "Star", "position": [1, 2, 3],
             "children": [{"name": "Point", "components": [{"type": "MeshRenderer", "shape": "sphere"}]}]}
  },
  "scenes": {
    "levels/arena_night.json": {"objects": [{"name": "Moon"}]}
  }
})";

TEST(AssetBundle, BrokenDocumentsNameTheAddressPathAndReason) {
    // A broken document, the JSON pointer to the place at fault, and a piece of the reason given
    // for it.
    struct Case {
        const char* text;
        const char* path;
        const char* reason;
    };
    // In a JSON pointer a slash inside a key is written ~1, so the prefab "a/b" is reported at
    // /prefabs/a~1b. A scene is named by its file name without folder and extension: "a/x.json"
    // and "b/x.json" would both be "x", so the second is refused, and "dir/.." leaves no name at
    // all.
    const Case cases[] = {
        {"{\"name\": ", "/", "bad JSON"},
        {"[1, 2]", "/", "expected an object"},
        {"{\"prefabs\": {}}", "/name", "non-empty text"},
        {"{\"name\": \"\"}", "/name", "non-empty text"},
        {"{\"name\": \"b\", \"extra\": 1}", "/extra", "unknown key"},
        {"{\"name\": \"b\", \"prefabs\": []}", "/prefabs", "prefabs by name"},
        {"{\"name\": \"b\", \"prefabs\": {\"a/b\": 3}}", "/prefabs/a~1b", "a prefab object"},
        {"{\"name\": \"b\", \"scenes\": {\"x.json\": {\"objects\": 1}}}", "/scenes/x.json",
         "\"objects\" list"},
        {"{\"name\": \"b\", \"scenes\": {\"a/x.json\": {\"objects\": []}, \"b/x.json\": "
         "{\"objects\": []}}}",
         "/scenes/b~1x.json", "a second scene named \"x\""},
        {"{\"name\": \"b\", \"scenes\": {\"dir/..\": {\"objects\": []}}}", "/scenes/dir~1..",
         "no scene name"},
    };
    for (const Case& c : cases) {
        BundleParse p = parseAssetBundle(c.text, "http://host/b.json");
        EXPECT_FALSE(p.ok()) << c.text;
        // rfind with start 0 can match only at the beginning, so this requires the error to open
        // with the address and the path, in that order.
        EXPECT_EQ(p.error.rfind(std::string("http://host/b.json: ") + c.path + ": ", 0), 0u)
            << c.text << " -> " << p.error;
        EXPECT_NE(p.error.find(c.reason), std::string::npos) << c.text << " -> " << p.error;
    }
    // The brackets are balanced, so the depth is reported rather than a syntax error.
    const std::string deep =
        "{\"name\": \"b\", \"prefabs\": " + std::string(300, '[') + std::string(300, ']') + "}";
    EXPECT_NE(parseAssetBundle(deep, "d").error.find("nested deeper"), std::string::npos);
    // A broken text quotes an excerpt of where it stopped, not megabytes of it.
    const std::string cut =
        parseAssetBundle("{\"name\": \"" + std::string(3'000'000, 'a'), "h").error;
    EXPECT_NE(cut.find("bad JSON"), std::string::npos) << cut.substr(0, 300);
    EXPECT_LT(cut.size(), 1000u) << cut.substr(0, 300);
}

TEST(AssetBundle, PrefabsOutliveTheBundleAndItsScenesLoadOnlyWhileLoaded) {
    engine::testing::Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"objects": []})"), "");
    BundleParse p = parseAssetBundle(goodBundle, "file:///b.json");
    ASSERT_TRUE(p.ok()) << p.error;
    auto bundle = p.bundle;
    EXPECT_EQ(bundle->name(), "festive");
    EXPECT_EQ(bundle->assetNames(), std::vector<std::string>{"Star"});
    EXPECT_EQ(bundle->allScenePaths(), std::vector<std::string>{"levels/arena_night.json"});

    bundle->provideScenes();
    Prefab star = bundle->loadAsset("Star");
    ASSERT_TRUE(star);
    // "Moon" is an object inside the bundle's scene, not one of its prefabs, so asking for it
    // fails and is logged.
    EXPECT_FALSE(bundle->loadAsset("Moon"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "holds no prefab named 'Moon'"));

    // The name is the path "levels/arena_night.json" without folder and extension. The new scene
    // is checked after a frame has run.
    SceneManager::loadScene("arena_night");
    h.runFrames(1);
    EXPECT_EQ(SceneManager::activeScene().name(), "arena_night");
    EXPECT_NE(h.find("Moon"), nullptr);
    auto async = SceneManager::loadSceneAsync("arena_night");
    h.runFrames(3);
    EXPECT_TRUE(async->isDone());

    // From here the bundle gives out nothing more, not even "Star", and its scene name is unknown
    // again. The prefab taken earlier still instantiates, children included.
    bundle->unload();
    GameObject* made = instantiate(star);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(h.find("Star(Clone)/Point"), nullptr);
    EXPECT_FALSE(bundle->loadAsset("Star"));
    SceneManager::loadScene("arena_night");
    EXPECT_TRUE(h.logged(LogLevel::Error, "'arena_night' couldn't be loaded"));
}

TEST(AssetBundle, ABrokenPrefabIsRefusedWhenAskedForWithItsPlace) {
    engine::testing::Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"objects": []})"), "");
    BundleParse p = parseAssetBundle(
        R"({"name": "b", "prefabs": {"Bad": {"name": "Bad", "components": [{"type": "NoSuchType"}]}}})",
        "http://host/b.json");
    // An unknown component type does not stop the document from parsing; it is found when the
    // prefab is asked for.
    ASSERT_TRUE(p.ok()) << p.error;
    EXPECT_FALSE(p.bundle->loadAsset("Bad"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "http://host/b.json#/prefabs/Bad"));
    // A refused prefab must leave no half-built object behind in the active scene.
    EXPECT_EQ(h.engine().activeScene().objects().size(), 0u);
}

TEST(AssetBundle, HoldsWhatAJsonTreeOfTheDocumentHolds) {
    // Brackets and quotes inside texts, escaped keys, odd spacing and repeated keys (the
    // last one counts), in an order that is not the name order.
    const char* const text = "\t{ \"prefabs\" :{\"z\\\"}{[\": {\"name\": \"}]\\\\\\\"[\"},"
                             "\"a\":{\"name\":\"first\"} ,\n\"a\": {\"name\": \"a2\", "
                             "\"position\": [1, 2e0, -3.5], \"children\": [{\"name\": \"]\"}]},"
                             "\"\\u00e9t\\u00e9\": {}},\r\n\"name\":\"x\" , \"name\": \"n\\n\","
                             "\"scenes\": {\"b/two.json\": {\"objects\": []}, \"a/one.json\": "
                             "{\"objects\": 1, \"objects\": [{\"name\": \"{\"}]}}}  ";
    engine::testing::Harness h;
    ASSERT_EQ(h.loadSceneText(R"({"objects": []})"), "");
    BundleParse p = parseAssetBundle(text, "b");
    ASSERT_TRUE(p.ok()) << p.error;
    // A general JSON parser reads the same text as the reference. It keeps the last of repeated
    // keys and iterates objects in key order, so the bundle has to agree on both.
    const nlohmann::json tree = nlohmann::json::parse(text);
    EXPECT_EQ(p.bundle->name(), tree["name"].get<std::string>());
    std::vector<std::string> names;
    for (const auto& [name, value] : tree["prefabs"].items())
        names.push_back(name);
    ASSERT_EQ(p.bundle->assetNames(), names);
    for (const std::string& name : names) {
        Prefab prefab = p.bundle->loadAsset(name);
        ASSERT_TRUE(prefab) << name;
        // Compares the whole prefab, so "a" must be the later entry named "a2", with its position
        // and child.
        EXPECT_EQ(prefab.asset()->root, tree["prefabs"][name]) << name;
    }
    // The document lists "b/two.json" first; the paths come back sorted.
    EXPECT_EQ(p.bundle->allScenePaths(), (std::vector<std::string>{"a/one.json", "b/two.json"}));
    p.bundle->provideScenes();
    SceneManager::loadScene("one");
    h.runFrames(1);
    // This object exists only in the second "objects" of the scene, so finding it shows that the
    // last repeated key counts for scenes too.
    EXPECT_NE(h.find("{"), nullptr);
}

} // namespace
