// The navigation mesh cache: a scene's baked mesh is written once and found again by its
// geometry and settings; a changed scene bakes anew; a damaged file is logged and rebaked.
#include "PhysicsTestSupport.hpp"

#include "engine/nav/NavMesh.hpp"
#include "engine/nav/NavigationSystem.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

using namespace engine;

namespace {

// Checks when a baked navigation mesh is reused and when it is built again. Each check builds a
// scene string, loads it through the fixture in a new engine pointed at a folder of its own, and
// compares plain values copied out before that engine goes away. The folder on disk is thus the
// only state passed from one load to the next, so the order of loads within a test matters: an
// earlier load fills the folder that a later one reads.
std::string arena(float wallX, float agentRadius = 0.5f) {
    return R"({"settings": {"navigation": {"agentRadius": )" + std::to_string(agentRadius) +
           R"(}}, "objects": [
      {"name": "Floor", "static": true, "position": [0, -0.5, 0], "scale": [30, 1, 30],
       "components": [{"type": "BoxCollider"}]},
      {"name": "Wall", "static": true, "position": [)" +
           std::to_string(wallX) + R"(, 1, 0], "scale": [1, 2, 16],
       "components": [{"type": "BoxCollider"}]}]})";
}

class NavCache : public ::testing::Test {
protected:
    // Process id and test name keep tests that run at the same time, or one after another, out of
    // each other's folder.
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("fusetag-navcache-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void TearDown() override { std::filesystem::remove_all(dir); }

    struct Loaded {
        bool fromCache = false;
        int polygons = 0;
        std::vector<glm::vec3> path;
        bool warned = false;
    };
    // Loads `scene` in a fresh engine whose navigation caches in `dir`.
    Loaded load(const std::string& scene) {
        engine::testing::Harness h{phystest::options()};
        auto* nav = h.engine().subsystem<NavigationSystem>();
        // Must come before the scene is loaded, since loading is what looks up or bakes the mesh.
        nav->setCacheDir(dir);
        phystest::load(h, scene);
        Loaded out;
        out.fromCache = nav->meshFromCache();
        out.warned = h.logged(LogLevel::Warning, "cannot be used");
        if (const NavMesh* m = nav->navMesh()) {
            out.polygons = m->polygonCount();
            out.path = m->findPath({-8, 0, 0}, {8, 0, 0}).corners;
        }
        return out;
    }
    std::vector<std::filesystem::path> files() const {
        std::vector<std::filesystem::path> out;
        // Iterating a folder that does not exist would throw, so a missing one counts as holding
        // no files.
        if (std::filesystem::exists(dir))
            for (const auto& e : std::filesystem::directory_iterator(dir))
                out.push_back(e.path());
        return out;
    }
};

TEST_F(NavCache, TheSameSceneLoadsItsMeshFromTheCacheAndAChangedOneBakesAnew) {
    Loaded first = load(arena(0));
    EXPECT_FALSE(first.fromCache);
    ASSERT_GT(first.polygons, 0);
    // The wall spans z = -8 to 8 across the straight line from x = -8 to 8, so a way round needs
    // both ends and at least one corner between.
    ASSERT_GE(first.path.size(), 3u); // around the wall
    ASSERT_EQ(files().size(), 1u);

    Loaded again = load(arena(0));
    EXPECT_TRUE(again.fromCache);
    EXPECT_EQ(again.polygons, first.polygons);
    EXPECT_EQ(again.path, first.path);

    // Moved geometry, or other settings, are another mesh.
    EXPECT_FALSE(load(arena(2)).fromCache);
    EXPECT_FALSE(load(arena(0, 0.8f)).fromCache);
    // One each for the first scene, the moved wall and the wider radius; loading the first scene
    // again added none.
    EXPECT_EQ(files().size(), 3u);
    EXPECT_TRUE(load(arena(2)).fromCache);
}

TEST_F(NavCache, AnUnusableFileIsLoggedRebakedAndReplaced) {
    const Loaded baked = load(arena(0));
    ASSERT_EQ(files().size(), 1u);
    const std::filesystem::path file = files()[0];
    std::string good;
    {
        std::ifstream in(file, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), {});
    }
    struct Case {
        const char* what;
        std::string bytes;
    };
    std::string flipped = good;
    // Flipping one bit keeps the length and the header's start intact, so only a check of the
    // content can notice it.
    flipped[flipped.size() - 7] ^= 0x40;
    std::string otherMagic = good;
    otherMagic[0] = 'X';
    const Case cases[] = {
        {"empty", ""},
        {"cut short", good.substr(0, good.size() - 10)},
        {"cut in its header", good.substr(0, 12)},
        {"too long", good + "extra"},
        {"a byte of the mesh changed", flipped},
        {"not a mesh file", otherMagic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        {
            // The inner scope closes the stream, so the bytes are on disk before the load reads
            // them.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << c.bytes;
        }
        Loaded l = load(arena(0));
        EXPECT_TRUE(l.warned);
        EXPECT_FALSE(l.fromCache);
        EXPECT_EQ(l.path, baked.path);
        // The bake replaced the file.
        Loaded next = load(arena(0));
        EXPECT_TRUE(next.fromCache);
        EXPECT_FALSE(next.warned);
    }
}

TEST_F(NavCache, WithoutACacheFolderEveryLoadBakesAndWritesNothing) {
    // An empty path is what the fixture then hands to each engine.
    dir.clear();
    EXPECT_FALSE(load(arena(0)).fromCache);
    EXPECT_FALSE(load(arena(0)).fromCache);
}

} // namespace
