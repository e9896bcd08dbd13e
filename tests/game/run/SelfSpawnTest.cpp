// A hazard spawner whose hazard is its own template, with no delay: every copy releases
// another copy every frame. The engine's object limit stops it with one error naming the
// spawner, and the scene goes on running.
#include "game/Register.hpp"
#include "game/run/SpawnHurdles.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using engine::LogLevel;

constexpr std::size_t kLimit = 300;

// An assets folder holding only the spawner's template.
class SpawnerAssets {
public:
    SpawnerAssets() {
        dir_ = fs::temp_directory_path() / ("fusetag-self-spawn-" + std::to_string(::getpid()));
        fs::create_directories(dir_ / "prefabs");
        std::ofstream(dir_ / "prefabs" / "spawner.json") << R"({"name": "Spawner",
            "components": [{"type": "run.SpawnHurdles", "hurdle": "prefab:spawner", "delay": 0}]})";
    }
    ~SpawnerAssets() { fs::remove_all(dir_); }
    [[nodiscard]] const fs::path& dir() const { return dir_; }

private:
    fs::path dir_;
};

engine::testing::HarnessOptions options(const SpawnerAssets& assets) {
    game::registerTypes();
    engine::testing::HarnessOptions o;
    o.assetsDir = assets.dir();
    o.loadBuildList = false;
    o.configure = [](engine::Engine& e) { e.setMaxObjects(kLimit); };
    return o;
}

TEST(SelfSpawn, ASpawnerOfItsOwnTemplateStopsAtTheObjectLimitAndTheSceneGoesOn) {
    SpawnerAssets assets;
    engine::testing::Harness h(options(assets));
    ASSERT_EQ(h.loadSceneText(R"({"objects": [{"prefab": "spawner"}]})"), "");
    h.runSeconds(4); // the copies double every frame once a second has passed
    auto live = [&] {
        return h.engine().keptScene().objects().size() + h.engine().activeScene().objects().size();
    };
    EXPECT_EQ(live(), kLimit);
    h.runSeconds(1);
    EXPECT_EQ(live(), kLimit);
    EXPECT_EQ(h.engine().time().frameCount, 300u) << "every frame ran";

    int errors = 0;
    for (const auto& l : engine::Log::lines())
        errors += l.level == LogLevel::Error;
    EXPECT_EQ(errors, 1) << "one error for the spawner, not one per refused copy";
    EXPECT_TRUE(h.logged(LogLevel::Error, "object limit is reached (300 live objects)"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "run.SpawnHurdles on 'Spawner"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "prefab 'spawner'"));
}

} // namespace
