// The engine's object limit: past EngineSettings::maxObjects live objects, a template that
// spawns itself, a copy of itself or a new object every frame creates nothing more, logs
// one error naming its caller, and the frames go on; a scene file too large is refused.
#include "TestComponents.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/Engine.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/core/scene/PrefabFields.hpp"
#include "engine/testing/Harness.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using coretest::AssetDir;
using engine::LogLevel;

constexpr std::size_t kLimit = 40;

// Every frame: one more of itself (from its own template, or a copy of its object), or a
// new empty object.
class Spawner : public engine::Behaviour {
public:
    engine::Prefab self; // its own template
    std::string how = "prefab";
    int refused = 0; // creations that came back empty
    void update() override {
        if (how == "new") {
            engine::createGameObject("Made");
            return;
        }
        engine::GameObject* made =
            how == "copy" ? engine::instantiate(gameObject()) : engine::instantiate(self);
        refused += made ? 0 : 1;
    }
};

std::size_t liveObjects(engine::Engine& e) {
    return e.keptScene().objects().size() + e.activeScene().objects().size();
}

int limitErrors() {
    int n = 0;
    for (const auto& l : engine::Log::lines())
        n += l.level == LogLevel::Error && l.text.find("object limit") != std::string::npos;
    return n;
}

class ObjectLimit : public ::testing::Test {
protected:
    ObjectLimit() : h(options()) {}
    engine::testing::HarnessOptions options() {
        engine::Registry::instance()
            .add<Spawner>("test.Spawner")
            .field("self", &Spawner::self)
            .field("how", &Spawner::how);
        dir.write("prefabs/spawner.json", R"({"name": "Spawner",
            "components": [{"type": "test.Spawner", "self": "prefab:spawner"}]})");
        engine::testing::HarnessOptions o;
        o.assetsDir = dir.root();
        o.loadBuildList = false;
        o.configure = [](engine::Engine& e) { e.setMaxObjects(kLimit); };
        return o;
    }
    AssetDir dir;
    engine::testing::Harness h;
};

class SelfSpawner : public ObjectLimit, public ::testing::WithParamInterface<const char*> {};

TEST_P(SelfSpawner, StopsAtTheLimitWithOneErrorNamingItAndTheGameGoesOn) {
    const std::string how = GetParam();
    const std::string scene = R"({"objects": [{"name": "Spawner", "components": [
        {"type": "test.Spawner", "self": "prefab:spawner", "how": ")" +
                              how + R"("}]}]})";
    ASSERT_EQ(h.loadSceneText(scene), "");
    h.runFrames(60); // doubling reaches 40 in a few frames, one a frame in 40
    EXPECT_EQ(h.engine().time().frameCount, 60u);
    EXPECT_EQ(liveObjects(h.engine()), kLimit);
    EXPECT_EQ(limitErrors(), 1) << "one line for the caller, not one per refusal";
    EXPECT_TRUE(h.logged(LogLevel::Error, "test.Spawner on 'Spawner"));
    EXPECT_TRUE(h.logged(LogLevel::Error, "in update"));
    if (how != "new") {
        EXPECT_GT(h.component<Spawner>("Spawner")->refused, 0) << "an empty result";
    }
    EXPECT_EQ(engine::Log::lines().size(), 1u) << "nothing else, no line for a throw";
}

INSTANTIATE_TEST_SUITE_P(Ways, SelfSpawner, ::testing::Values("prefab", "copy", "new"),
                         [](const auto& info) { return std::string(info.param); });

TEST_F(ObjectLimit, ASceneFileBeyondTheLimitIsRefusedAndAFullSceneCanBeReplaced) {
    auto objects = [](std::size_t n) {
        std::string s = R"({"objects": [)";
        for (std::size_t i = 0; i < n; ++i)
            s += std::string(i ? "," : "") + R"({"name": "O)" + std::to_string(i) + R"("})";
        return s + "]}";
    };
    const std::string err = h.loadSceneText(objects(kLimit + 1), "big");
    EXPECT_NE(err.find("object limit of 40 live objects"), std::string::npos) << err;
    EXPECT_TRUE(h.engine().activeScene().objects().empty()) << "nothing left behind";
    // A full scene does not keep the next one out: it goes as the next one comes.
    ASSERT_EQ(h.loadSceneText(objects(kLimit), "full"), "");
    ASSERT_EQ(h.loadSceneText(objects(kLimit), "next"), "");
    EXPECT_EQ(h.engine().activeScene().name(), "next");
}

} // namespace
