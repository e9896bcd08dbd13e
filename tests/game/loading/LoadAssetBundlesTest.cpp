// The splash downloader: the count and percentage it shows, the cache versions of its
// entries, object and scene mode, and starting over after a failed download; a bundle
// scene never takes a built scene's place, and the shipped splash needs no libcurl.
#include "game/loading/LoadAssetBundles.hpp"
#include "game/Register.hpp"

#include "engine/content/BundleDownload.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/scene/SceneDocument.hpp"
#include "engine/testing/Harness.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>
#include <unistd.h>

using namespace engine;
using game::loading::LoadAssetBundles;

namespace {

// Fixture for the downloader tests. serve() writes bundle files, start() builds an engine and a
// scene whose entries point at them through file URLs, and runDownloads() steps frames until the
// list ends or fails. The files and the cache outlive each engine, so a test can call start()
// again and observe cache hits.
class Splash : public ::testing::Test {
protected:
    // Process id and test name keep tests that run at the same time out of each other's files and
    // cache.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("fusetag-splash-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Created by start() or by the test itself, not in SetUp, so it is null until then.
    std::unique_ptr<engine::testing::Harness> h;

    void SetUp() override {
        // Has to come before a scene is loaded, because the scene JSON names the component by its
        // registered type string.
        game::registerTypes();
        std::filesystem::create_directories(dir / "served");
    }
    void TearDown() override {
        // The engine goes first, so nothing of it is still running when its cache directory is
        // deleted.
        h.reset();
        std::filesystem::remove_all(dir);
    }

    // Gives an address whether or not the file exists; the failure test relies on that to point at
    // a bundle not served yet.
    std::string url(const std::string& name) const {
        return "file://" + (dir / "served" / (name + ".json")).string();
    }
    // The arguments are pasted in as raw JSON, so they must be valid objects. The temporary stream
    // closes at the end of the statement, so the file is complete before a download can read it.
    void serve(const std::string& name, const std::string& prefabs = R"({"Box": {"name": "Box"}})",
               const std::string& scenes = "{}") {
        std::ofstream(dir / "served" / (name + ".json"))
            << R"({"name": ")" << name << R"(", "prefabs": )" << prefabs << R"(, "scenes": )"
            << scenes << "}";
    }

    // A fresh engine with the splash scene; `entries` is the JSON list of bundles.
    void start(const std::string& entries, int version = 5, bool sceneMode = false) {
        // Without this reset the new engine would be constructed while the old one is still alive,
        // since assignment destroys the old one last.
        h.reset();
        h = std::make_unique<engine::testing::Harness>();
        BundleDownload::settings().cacheDir = dir / "cache";
        auto doc = std::make_shared<SceneDocument>();
        doc->name = "splashtest";
        // The version, the mode flag and the entries are spliced in as text, so `entries` has to
        // be a whole JSON array. The component finds its objects by the hierarchy paths given
        // here.
        doc->value =
            nlohmann::json::parse(R"({"objects": [
          {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
            {"name": "Bar", "components": [{"type": "RectTransform"},
              {"type": "Image", "fillMethod": "Horizontal"}]},
            {"name": "Percent", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "Count", "components": [{"type": "RectTransform"}, {"type": "Text"}]},
            {"name": "Error", "active": false},
            {"name": "Continue", "active": false},
            {"name": "Loading"}]},
          {"name": "Splash", "components": [{"type": "loading.LoadAssetBundles",
            "version": )" + std::to_string(version) +
                                  R"(, "canLoadScene": )" + (sceneMode ? "true" : "false") +
                                  R"(, "showContinue": true,
            "errorDownloadDb": "Canvas/Error", "downloadProgress": "Canvas/Bar",
            "downloadProgressText": "Canvas/Percent", "countText": "Canvas/Count",
            "continueButtonSplash": "Canvas/Continue", "loadingObjGameplay": "Canvas/Loading",
            "assetBundleData": )" +
                                  entries + "}]}]}");
        // Provided under its name too, so that reloading it by name finds it.
        ASSERT_EQ(SceneManager::provideScene(doc), "");
        ASSERT_EQ(h->loadScene(doc->value, doc->name), "");
    }
    // Looked up on each call: after a resume the scene is a new one, and a reference kept from
    // before would dangle.
    LoadAssetBundles& splash() const { return *h->component<LoadAssetBundles>("Splash"); }
    bool shown(const char* path) const { return h->find(path)->activeSelf(); }
    std::string text(const char* path) const { return h->component<Text>(path)->textValue(); }

    // Frames in real time until the list is done or has failed; the count texts seen.
    std::vector<std::string> runDownloads() {
        std::vector<std::string> counts;
        // The bound turns a stuck list into a failed check instead of a hang: 3000 rounds with at
        // least 1 ms of sleep each.
        for (int i = 0; i < 3000; ++i) {
            // Recorded on change, so many frames showing "1/3" give one element. Sampling comes
            // before the frame, so the text already there on entry is included.
            if (counts.empty() || counts.back() != text("Canvas/Count"))
                counts.push_back(text("Canvas/Count"));
            // An empty list ends at once, as 0 >= 0. After a failure the index stays at the failed
            // entry and would never reach the size, hence the second condition.
            if (std::size_t(splash().indexOfDownloadableFiles) >= splash().assetBundleData.size() ||
                shown("Canvas/Error"))
                break;
            h->runFrames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        h->runFrames(1);
        return counts;
    }
    std::vector<std::string> infoLines() const {
        std::vector<std::string> out;
        for (const auto& l : h->logs())
            if (l.level == LogLevel::Info)
                out.push_back(l.text);
        return out;
    }
    // The URL is part of the cache key, so this has to build the same URL text that entry() gives
    // the component.
    bool cached(const std::string& name, std::uint32_t version) const {
        return std::filesystem::exists(bundleCacheFile(dir / "cache", url(name), version));
    }
    std::string entry(const std::string& name, const std::string& objects = R"(["Box"])") const {
        return R"({"bundleName": ")" + name + R"(", "url": ")" + url(name) +
               R"(", "objectNames": )" + objects + "}";
    }
};

TEST(SplashText, PercentageIsCutTowardZero) {
    // 0.579 is the telling case: 57.9 would round to 58%. Likewise 0.999 stays at 99%, so the text
    // doesn't claim 100% before the end.
    const std::pair<float, const char*> cases[] = {
        {0.579f, "57%"}, {0, "0%"}, {0.999f, "99%"}, {1, "100%"}, {0.5f, "50%"}};
    for (auto [progress, shown] : cases)
        EXPECT_EQ(LoadAssetBundles::percentText(progress), shown) << progress;
}

TEST_F(Splash, ThreeBundlesCountUpAndAreCachedUnderVersionTimesIndex) {
    for (const char* n : {"a", "b", "c"})
        serve(n);
    const std::string list = "[" + entry("a") + "," + entry("b") + "," + entry("c") + "]";
    start(list);
    EXPECT_EQ(runDownloads(), (std::vector<std::string>{"1/3", "2/3", "3/3"}));
    EXPECT_EQ(text("Canvas/Count"), "3/3");
    EXPECT_EQ(splash().indexOfDownloadableFiles, 3);
    // With version 5 the indexes 0, 1 and 2 give 5*0 = 0, 5*1 = 5 and 5*2 = 10.
    EXPECT_TRUE(cached("a", 0) && cached("b", 5) && cached("c", 10));
    EXPECT_TRUE(shown("Canvas/Continue"));
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_EQ(text("Canvas/Percent"), "100%");
    const auto lines = infoLines();
    // The first six Info lines cover the start and the whole of entry "a"; the texts are compared
    // exactly as spelled.
    const std::vector<std::string> first(lines.begin(), lines.begin() + 6);
    EXPECT_EQ(first, (std::vector<std::string>{"Dowloading Started", "0 Check ValueOfLoop",
                                               "PrefebNameBox", "AssetBundleObj: Box(Clone)",
                                               "BundleName: a", " Spawned"}));
    for (const auto& e : splash().assetBundleData) {
        EXPECT_FALSE(e.assetbundle->isLoaded());
        EXPECT_FALSE(e.download->bundle()); // released
    }

    // Version 6: the first entry stays at cache version 0, the others move to 6 and 12.
    start(list, 6);
    runDownloads();
    std::vector<bool> fromCache;
    for (const auto& e : splash().assetBundleData)
        fromCache.push_back(e.download->fromCache());
    // The first run stored versions 0, 5 and 10, so of the new keys 0, 6 and 12 just the first is
    // already on disk.
    EXPECT_EQ(fromCache, (std::vector<bool>{true, false, false}));
    EXPECT_TRUE(cached("b", 6) && cached("c", 12));
}

TEST_F(Splash, SceneModeListsTheScenesAndKeepsTheBundle) {
    serve("arenas", "{}",
          R"({"levels/night.json": {"objects": [{"name": "Moon"}]},
              "levels/snow.json": {"objects": [{"name": "Flake"}]}})");
    start("[" + entry("arenas") + "]", 5, true);
    runDownloads();
    const auto lines = infoLines();
    // The tail of the log is the number of scenes followed by their paths, one line each.
    const std::vector<std::string> listed(lines.end() - 3, lines.end());
    EXPECT_EQ(listed, (std::vector<std::string>{"2", "levels/night.json", "levels/snow.json"}));
    // The entry still names "Box", but in scene mode no object is made from the names.
    EXPECT_EQ(h->find("Box(Clone)"), nullptr);
    const auto& e = splash().assetBundleData[0];
    // Unlike in object mode the bundle stays loaded, because its scenes are loaded from it later,
    // as "snow" is below.
    EXPECT_TRUE(e.assetbundle->isLoaded());
    EXPECT_TRUE(e.download->bundle());
    // The short name is enough: "snow" finds "levels/snow.json" without folder or extension.
    SceneManager::loadScene("snow");
    h->runFrames(1);
    EXPECT_NE(h->find("Flake"), nullptr);
}

TEST_F(Splash, AnEntryWithoutObjectNamesIsStillUnloadedAndReleased) {
    serve("empty");
    start("[" + entry("empty", "[]") + "]");
    runDownloads();
    const auto lines = infoLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"BundleName: empty", " Spawned"}));
    // The served bundle does hold a Box; it is not made because the entry doesn't ask for it.
    EXPECT_EQ(h->find("Box(Clone)"), nullptr);
    EXPECT_FALSE(splash().assetBundleData[0].assetbundle->isLoaded());
}

TEST_F(Splash, AnEmptyListGoesStraightToTheEnd) {
    start("[]");
    h->runFrames(1);
    EXPECT_TRUE(shown("Canvas/Continue"));
    EXPECT_FALSE(shown("Canvas/Loading"));
    EXPECT_EQ(text("Canvas/Count"), "");
}

TEST_F(Splash, AFailedDownloadStopsAtItsEntryAndResumeStartsOverFromTheCache) {
    serve("a");
    // "b" is listed but not served, so its download fails at index 1 after "a" has completed.
    start("[" + entry("a") + "," + entry("b") + "]");
    runDownloads();
    EXPECT_TRUE(shown("Canvas/Error"));
    EXPECT_EQ(splash().indexOfDownloadableFiles, 1);
    EXPECT_NE(h->find("Box(Clone)"), nullptr); // the first entry's object stays
    EXPECT_FALSE(shown("Canvas/Continue"));

    serve("b");
    splash().ResumeDownLoad();
    h->runFrames(1);
    EXPECT_FALSE(shown("Canvas/Error")); // a new splash
    runDownloads();
    const auto& entries = splash().assetBundleData;
    // "a" was cached under version 0 before the failure. "b" failed and left nothing to reuse, so
    // it is fetched now.
    EXPECT_TRUE(entries[0].download->fromCache());
    EXPECT_FALSE(entries[1].download->fromCache());
    EXPECT_TRUE(shown("Canvas/Continue"));
}

TEST_F(Splash, ABundleSceneNamedLikeABuiltSceneIsRefusedAndTheRestLoads) {
    // "other/start.json" shortens to "start", the name of a built scene. The other scene has no
    // such clash and must still be listed and loadable.
    serve("arenas", "{}",
          R"({"levels/night.json": {"objects": [{"name": "Moon"}]},
              "other/start.json": {"objects": [{"name": "Impostor"}]}})");
    start("[" + entry("arenas") + "]", 5, true);
    runDownloads();
    EXPECT_TRUE(h->logged(LogLevel::Error, "scene 'other/start.json' refused"));
    EXPECT_TRUE(h->logged(LogLevel::Error, "built scene 'start' (build index 0)"));
    const auto lines = infoLines();
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"1", "levels/night.json"}));
    EXPECT_TRUE(shown("Canvas/Continue"));
    SceneManager::loadScene("night");
    h->runFrames(1);
    EXPECT_NE(h->find("Moon"), nullptr);
    // The real start scene, by index and by name.
    for (int byName = 0; byName < 2; ++byName) {
        if (byName)
            SceneManager::loadScene("start");
        else
            SceneManager::loadScene(0);
        h->runFrames(1);
        EXPECT_EQ(SceneManager::activeScene().name(), "start");
        EXPECT_EQ(h->find("Impostor"), nullptr) << byName;
        // An empty scene would also contain no Impostor, so the scene must be shown to hold
        // objects.
        EXPECT_NE(h->engine().activeScene().objects().size(), 0u);
    }
}

TEST_F(Splash, TheShippedSplashReadsItsBundlesWithoutLibcurl) {
    h = std::make_unique<engine::testing::Harness>();
    BundleDownload::settings().cacheDir = dir / "cache";
    // A library name that can't be loaded: if reading the shipped bundles needed libcurl, the
    // error dialog would appear.
    BundleDownload::settings().curlLibrary = "libcurl-that-is-not-there.so.4";
    ASSERT_EQ(h->loadSceneFile("splash"), "");
    // Waits for either outcome, so a failed download is reported by the dialog check below and not
    // by running out of time.
    ASSERT_TRUE(h->runUntil(
        [&] {
            return h->find("Canvas/BtnContinue")->activeSelf() ||
                   h->find("Canvas/ErrorDialog")->activeSelf();
        },
        10));
    EXPECT_FALSE(h->find("Canvas/ErrorDialog")->activeSelf());
    for (const char* made : {"Ninja(Clone)", "Chef(Clone)", "Tree(Clone)", "Garland(Clone)"})
        EXPECT_NE(h->find(made), nullptr) << made;
}

} // namespace
