// The run scene as it ships: what its templates and lists must hold for the run's code,
// the cut scene skipped early, the countdown, the player crossing the finish, and the AI
// runners carried over the whole course by the destination volumes, sinking the tiles they
// step on.
#include "RunSceneSupport.hpp"

#include "game/run/FallingTiles.hpp"
#include "game/run/FinishLine.hpp"
#include "game/run/GateRotation.hpp"
#include "game/run/HurdleVariation.hpp"
#include "game/run/SpawnHurdles.hpp"
#include "game/run/TossingObject.hpp"
#include "game/run/applyForce.hpp"
#include "game/run/setNewDestination.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/nav/NavigationSystem.hpp"
#include "engine/physics/BoxCollider.hpp"
#include "engine/physics/CapsuleCollider.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/PhysicsWorld.hpp"
#include "engine/ui/Button.hpp"

#include <set>

namespace {

using namespace runscene_test;

template <class T> std::vector<T*> all(engine::testing::Harness& h) {
    std::vector<T*> out;
    h.engine().forEachObject([&](engine::GameObject& o) {
        for (T* c : o.getComponents<T>())
            out.push_back(c);
    });
    return out;
}

// The operations wired to a button's click.
std::vector<std::string> wiredOps(engine::testing::Harness& h, std::string_view path) {
    std::vector<std::string> out;
    auto* b = h.component<engine::Button>(path);
    if (b)
        for (const auto& call : b->onClick.persistentCalls())
            out.push_back(call.operation);
    return out;
}

TEST(RunScene, LoadsAsBuildIndexFourWithItsNavigationMeshBaked) {
    RunSceneFixture f;
    EXPECT_EQ(f.h().engine().activeScene().buildIndex(), 4);
    EXPECT_EQ(f.h().engine().activeScene().name(), "run");
    ASSERT_TRUE(RunManager::instance);
    f.h().runFrames(1);
    const auto* nav = engine::NavigationSystem::current();
    ASSERT_NE(nav, nullptr);
    EXPECT_NE(nav->navMesh(), nullptr) << "the course is baked from its static colliders";
    EXPECT_FALSE(f.h().logged(engine::LogLevel::Error, ""));
}

TEST(RunScene, EverySkinIsAPlayerCharacterTheRunRecognises) {
    RunSceneFixture f;
    const auto& skins = f.manager().SkinnedPlayers;
    ASSERT_EQ(skins.size(), 4u) << "one per selectable character";
    for (const auto& skin : skins) {
        engine::GameObject* c = engine::instantiate(skin);
        ASSERT_NE(c, nullptr) << skin.name();
        EXPECT_TRUE(c->compareTag("Player")) << skin.name();
        EXPECT_NE(c->getComponent<engine::Rigidbody>(), nullptr) << skin.name();
        EXPECT_NE(c->getComponent<engine::MovementController>(), nullptr) << skin.name();
        EXPECT_NE(c->getComponent<engine::CharacterInput>(), nullptr) << skin.name();
        auto* force = c->getComponent<game::run::applyForce>();
        ASSERT_NE(force, nullptr) << skin.name();
        EXPECT_FALSE(force->enabled()) << "the spawn enables it: " << skin.name();
        // Parts 3.3 and 3.4 tell the player from the AI runners by these.
        EXPECT_EQ(c->getComponent<engine::NavMeshAgent>(), nullptr) << skin.name();
        EXPECT_EQ(c->getComponent<EnemyControllerRun>(), nullptr) << skin.name();
    }
}

TEST(RunScene, HoldsEveryKindOfHazardWithListsClosedBySpares) {
    RunSceneFixture f;
    RunManager& m = f.manager();
    auto& h = f.h();
    EXPECT_GE(all<game::run::FallingTiles>(h).size(), 20u);
    EXPECT_GE(all<game::run::GateRotation>(h).size(), 1u);
    EXPECT_FALSE(engine::GameObject::findGameObjectsWithTag("checkPoint").empty());
    EXPECT_FALSE(engine::GameObject::findGameObjectsWithTag("revive").empty());
    EXPECT_EQ(all<game::run::FinishLine>(h).size(), 1u);
    EXPECT_TRUE(m.destroyConfetti);

    const auto spawners = all<game::run::SpawnHurdles>(h);
    ASSERT_FALSE(spawners.empty());
    for (auto* s : spawners) {
        engine::GameObject* copy = engine::instantiate(s->hurdle);
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->getComponent<game::run::TossingObject>(), nullptr) << "it tosses";
        EXPECT_GT(s->delay, 0);
    }
    // The stagger starts them: they stand still in the scene.
    ASSERT_FALSE(m.animatedHurdles.empty());
    for (const auto& a : m.animatedHurdles) {
        ASSERT_TRUE(a);
        EXPECT_FALSE(a->enabled()) << a->gameObject().path();
    }

    // Lists whose last entry is never drawn end with a spare, so every real entry comes up.
    const auto groups = all<game::run::HurdleVariation>(h);
    ASSERT_GE(groups.size(), 2u);
    for (auto* g : groups) {
        ASSERT_GE(g->cylinders.size(), 3u);
        EXPECT_EQ(g->cylinders.back()->name(), "Spare") << g->gameObject().path();
        for (const auto& c : g->cylinders)
            EXPECT_FALSE(c->activeSelf()) << c->path();
    }
    ASSERT_GE(m.hitSounds.size(), 2u);
    for (auto* v : all<game::run::setNewDestination>(h)) {
        ASSERT_GE(v->wayPonits.size(), 3u) << v->gameObject().path();
        EXPECT_NE(v->wayPonits.back()->name().find("Spare"), std::string::npos)
            << v->gameObject().path();
    }
    EXPECT_GE(f.runners().size(), 5u);
}

TEST(RunScene, PanelButtonsCallTheOperationsThatLeaveOrRevive) {
    RunSceneFixture f;
    for (const char* panel : {"Canvas/WinPanel/Card", "Canvas/LosePanel/Card"}) {
        const std::string p = panel;
        EXPECT_EQ(wiredOps(f.h(), p + "/HomeBtn"), std::vector<std::string>{"home"});
        EXPECT_EQ(wiredOps(f.h(), p + "/RetryBtn"), std::vector<std::string>{"retry"});
        EXPECT_EQ(wiredOps(f.h(), p + "/NextBtn"), std::vector<std::string>{"next"});
    }
    // The video button only asks for the video: a video that fails or closes early
    // leaves the offer up and counting.
    EXPECT_EQ(wiredOps(f.h(), "Canvas/RevivePanel/PopUp/ReviveBtn"),
              std::vector<std::string>{"WatchAd"});
    EXPECT_EQ(wiredOps(f.h(), "Canvas/SkipBtn"), std::vector<std::string>{"offCutScene"});
}

TEST(RunScene, SkipBeforeTheCutSceneEndsStartsTheCountdownOnce) {
    RunSceneFixture f;
    f.runTo(kSkipShown - 0.1);
    EXPECT_FALSE(f.shown("Canvas/SkipBtn"));
    f.runTo(kSkipShown + 0.5);
    ASSERT_TRUE(f.shown("Canvas/SkipBtn"));
    EXPECT_TRUE(f.shown("CutSceneCamera"));
    EXPECT_FALSE(f.shown("MainCamera"));

    f.click("Canvas/SkipBtn");
    const double skipped = engine::Time::time();
    EXPECT_TRUE(f.manager().cutsceneFinished);
    EXPECT_FALSE(f.shown("Canvas/SkipBtn"));
    EXPECT_FALSE(f.shown("CutSceneCamera"));
    EXPECT_TRUE(f.shown("MainCamera"));
    EXPECT_TRUE(f.shown("Canvas/Instruction"));
    EXPECT_TRUE(f.shown("Canvas/Countdown/3"));
    ASSERT_TRUE(f.manager().player);

    // The cut scene's own end no longer runs: one character, one countdown.
    f.runTo(kCutScene + 5.5);
    EXPECT_EQ(f.spawns("runner_red"), 1);
    EXPECT_EQ(f.times("show", "Canvas/Countdown/3").size(), 1u);
    EXPECT_TRUE(f.manager().startGame) << "go comes 5 s after the skip, not after the cut";
    EXPECT_NEAR(f.times("show", "Canvas/Controls").at(0), skipped + 5, kTick);
}

TEST(RunScene, CountdownAfterTheCutSceneThenTheRunnersGo) {
    RunSceneFixture f;
    f.runTo(kGo - 0.5);
    const std::vector<std::pair<const char*, double>> steps = {
        {"Canvas/Countdown/3", kCutScene},
        {"Canvas/Countdown/2", kCutScene + 1},
        {"Canvas/Countdown/1", kCutScene + 2},
        {"Canvas/Countdown/Go", kCutScene + 3}};
    for (const auto& [path, at] : steps) {
        auto shows = f.times("show", path);
        ASSERT_EQ(shows.size(), 1u) << path;
        EXPECT_NEAR(shows[0], at, kTick) << path;
    }
    EXPECT_FALSE(f.shown("Canvas/Countdown/Go"));
    std::vector<glm::vec3> before;
    for (auto* r : f.runners())
        before.push_back(r->transform().position());
    EXPECT_FALSE(f.manager().startGame);
    EXPECT_FALSE(f.shown("Canvas/Controls"));

    f.runTo(kGo + 2);
    EXPECT_TRUE(f.manager().startGame);
    EXPECT_TRUE(f.shown("Canvas/Controls"));
    // What a person hears: the cut scene's sound until its end, a tick a second, the go
    // sting and the race music from the go.
    std::vector<std::string> heard;
    for (const auto& ev : f.h().events("sound"))
        if (ev["t"].get<double>() <= kGo + 1e-6)
            heard.push_back(ev.value("obj", "") + " " + ev.value("mode", "") + " " +
                            ev.value("clip", ""));
    const std::vector<std::string> expected = {
        "Audio/CutScene play cutscene", "Audio/CutScene stop cutscene", "Audio/Sfx oneshot tick",
        "Audio/Sfx oneshot tick",       "Audio/Sfx oneshot tick",       "Audio/Sfx oneshot go",
        "Audio/Music play run_music"};
    EXPECT_EQ(heard, expected);
    const auto runners = f.runners();
    for (std::size_t i = 0; i < runners.size(); ++i) {
        const glm::vec3 now = runners[i]->transform().position();
        EXPECT_GT(now.z - before[i].z, 3) << runners[i]->gameObject().path() << " runs ahead";
    }
}

TEST(RunScene, PlayerCrossingTheFinishFirstWinsWithConfetti) {
    RunSceneFixture f;
    f.runToTheRace();
    auto* line = engine::findObjectOfType<game::run::FinishLine>();
    ASSERT_NE(line, nullptr);
    const glm::vec3 finish = line->transform().position();
    f.placePlayer({finish.x, finish.y - 0.5f, finish.z - 3});
    engine::Input::simulateStick({0, 1});
    ASSERT_TRUE(f.runUntil([&] { return f.manager().finish; }, 4)) << "the player reaches it";
    engine::Input::simulateStick({0, 0});
    EXPECT_EQ(line->playerNumber, 1);
    EXPECT_EQ(f.spawns("confetti"), 1);
    ASSERT_TRUE(f.runUntil([&] { return f.shown("Canvas/WinPanel"); }, 2.5));
    EXPECT_FALSE(f.shown("Canvas/LosePanel"));

    f.click("Canvas/WinPanel/Card/NextBtn");
    ASSERT_TRUE(
        f.runUntil([] { return engine::SceneManager::activeScene().name() == "match"; }, 1));
}

// The tile field is the course's hole: a tile stood on sinks and vanishes, and the fall
// below it ends in a revive zone, which pauses the race and opens the offer.
TEST(RunScene, StandingOnAFallingTileDropsThePlayerIntoTheReviveOffer) {
    RunSceneFixture f;
    f.runToTheRace();
    const auto tiles = all<game::run::FallingTiles>(f.h());
    ASSERT_FALSE(tiles.empty());
    const engine::Ref<engine::GameObject> tile = tiles[tiles.size() / 2]->gameObject();
    f.placePlayer(tile->transform().position() + glm::vec3(0, 1.3f, 0));
    ASSERT_TRUE(f.runUntil([&] { return !tile; }, 1)) << "the tile sinks away";
    ASSERT_TRUE(f.runUntil([&] { return !f.manager().startGame; }, 3)) << "into a revive zone";
    EXPECT_TRUE(f.runUntil([&] { return f.shown("Canvas/RevivePanel"); }, 2.5));
}

// The computer runners cross the tile field on their agents, feet on the tiles' tops, so
// the first tile to sink starts sinking under a runner, with the player far behind.
TEST(RunScene, AiRunnersSinkTheFallingTilesTheyStepOn) {
    RunSceneFixture f;
    f.runToTheRace();
    struct Tile {
        game::run::FallingTiles* sinking;
        engine::Ref<engine::GameObject> object;
        glm::vec3 centre, half; // of its box
    };
    std::vector<Tile> field;
    for (auto* t : all<game::run::FallingTiles>(f.h())) {
        const engine::Transform& tr = t->transform();
        const auto* box = t->getComponent<engine::BoxCollider>();
        ASSERT_NE(box, nullptr);
        field.push_back({t, t->gameObject(), tr.position() + box->center * tr.lossyScale(),
                         box->size * tr.lossyScale() / 2.0f});
    }
    ASSERT_FALSE(field.empty());
    const Tile* stepped = nullptr;
    ASSERT_TRUE(f.runUntil(
        [&] {
            for (const Tile& t : field)
                if (t.object && t.sinking->entered)
                    stepped = &t;
            return stepped != nullptr;
        },
        25))
        << "no tile sinks while the runners cross the field";

    // The runner on that tile stands on its top, neither above it nor sunk into it.
    const float top = stepped->centre.y + stepped->half.y;
    const EnemyControllerRun* on = nullptr;
    for (auto* r : f.runners()) {
        const glm::vec3 p = r->transform().position();
        const float radius = r->getComponent<engine::CapsuleCollider>()->radius;
        const glm::vec3 d = glm::abs(p - stepped->centre);
        if (d.x < stepped->half.x + radius && d.z < stepped->half.z + radius)
            on = r;
    }
    ASSERT_NE(on, nullptr) << stepped->object->path() << " sinks with no runner on it";
    const auto* agent = on->getComponent<engine::NavMeshAgent>();
    const auto* capsule = on->getComponent<engine::CapsuleCollider>();
    const float feet = on->transform().position().y + capsule->center.y - capsule->height / 2;
    EXPECT_NEAR(feet, top, 0.01f) << on->gameObject().path();
    EXPECT_NEAR(on->transform().position().y - agent->baseOffset, top, 0.01f);
    // The player, left without input, is far behind the field.
    float fieldStart = stepped->centre.z;
    for (const Tile& t : field)
        fieldStart = std::min(fieldStart, t.centre.z - t.half.z);
    EXPECT_LT(f.manager().player->transform().position().z, fieldStart - 5);
}

// Every runner is handed a way point by each volume it passes and crosses the line.
TEST(RunScene, AiRunnersReachTheFinishAlongTheWayPoints) {
    RunSceneFixture f;
    f.runToTheRace();
    const auto runners = f.runners();
    ASSERT_GE(runners.size(), 5u);
    const auto volumes = all<game::run::setNewDestination>(f.h());
    std::set<const engine::Transform*> lastPoints;
    const game::run::setNewDestination* last = volumes.front();
    for (auto* v : volumes)
        if (v->transform().position().z > last->transform().position().z)
            last = v;
    for (std::size_t i = 0; i + 1 < last->wayPonits.size(); ++i)
        lastPoints.insert(last->wayPonits[i].get());

    const bool allFinished = f.runUntil(
        [&] {
            for (auto* r : runners)
                if (!r->finished)
                    return false;
            return true;
        },
        75);
    for (auto* r : runners)
        EXPECT_TRUE(r->finished) << r->gameObject().path() << " stands at "
                                 << r->transform().position().z;
    ASSERT_TRUE(allFinished);
    EXPECT_EQ(f.spawns("confetti"), int(runners.size()));
    for (auto* r : runners)
        EXPECT_EQ(lastPoints.count(r->currentTarget.get()), 1u)
            << r->gameObject().path() << " was carried to the finish by the last volume";
    // The player stood at the start: it is not among them.
    EXPECT_FALSE(f.manager().finish);
}

// The course's parts sit on layers that skip pairs among themselves; each still meets the
// runners and the balls, whose reports the run's code reacts to.
TEST(RunScene, EveryColliderMeetsTheRunnersAndTheBalls) {
    RunSceneFixture f;
    f.h().runFrames(1);
    const auto* world = engine::PhysicsWorld::current();
    ASSERT_NE(world, nullptr);
    const engine::CollisionLayers& layers = world->layers();
    std::set<std::string> movers{"Default"}; // the balls' prefab leaves its collider there
    for (auto* c : all<engine::Collider>(f.h()))
        if (c->gameObject().compareTag("Player"))
            movers.insert(c->layer);
    int checked = 0;
    for (auto* c : all<engine::Collider>(f.h())) {
        const int own = layers.index(c->layer);
        ASSERT_GE(own, 0) << c->gameObject().path() << " is on \"" << c->layer << "\"";
        for (const std::string& m : movers)
            EXPECT_TRUE(layers.meet(own, layers.index(m)))
                << c->gameObject().path() << " (" << c->layer << ") and " << m;
        ++checked;
    }
    EXPECT_GT(checked, 0);
}

} // namespace
