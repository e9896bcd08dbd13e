// The match scene and its character templates hold what the match relies on: a character
// template per selectable character, participants whose lists end with an entry that is
// never drawn, and the objects the autoplay bot presses.
#include "MatchTestSupport.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Collider.hpp"
#include "engine/physics/Rigidbody.hpp"

#include <set>

namespace {

using namespace match_test;

// Loads the scene through the harness by its bare name instead of through the match fixture, so a
// failure here points at the build list or the scene file and not at the fixture's setup.
TEST(MatchScene, LoadsFromItsBuildListName) {
    engine::testing::Harness h;
    // Registration comes before the load because scene files refer to component types by their
    // registered names; the Manager looked up below depends on that.
    game::registerTypes();
    EXPECT_EQ(h.loadSceneFile("match"), "");
    ASSERT_NE(h.component<Manager>("Manager"), nullptr);
    // Pins the scene's place in the build list, so reordering that list means changing this number
    // too.
    EXPECT_EQ(h.engine().activeScene().buildIndex(), 3);
}

// Instantiates each template in turn, not just one chosen character, so a template that is seldom
// picked is checked as well. A null instance or a missing carrier ends the whole test, leaving
// later templates unchecked; the other checks report and carry on.
TEST(MatchScene, EveryCharacterTemplateIsAPlayableCarrier) {
    MatchFixture m;
    const auto& skins = m.manager().SkinnedPlayers;
    ASSERT_GE(skins.size(), 4u);
    for (std::size_t i = 0; i < skins.size(); ++i) {
        engine::GameObject* c = engine::instantiate(skins[i]);
        ASSERT_NE(c, nullptr) << "template " << i;
        EXPECT_TRUE(c->compareTag("Player")) << skins[i].name();
        auto* carrier = c->getComponent<BombController>();
        ASSERT_NE(carrier, nullptr) << skins[i].name();
        EXPECT_TRUE(carrier->bomb) << skins[i].name();
        // The bomb must be linked but switched off, so a newly spawned character does not appear
        // to hold one.
        EXPECT_FALSE(carrier->bomb->activeSelf()) << skins[i].name();
        // The chasers in the players list must have this component, while a template for the
        // player's own character must not.
        EXPECT_EQ(c->getComponent<EnemyController>(), nullptr) << skins[i].name();
        EXPECT_NE(c->getComponent<engine::Rigidbody>(), nullptr) << skins[i].name();
        EXPECT_NE(c->getComponent<engine::Collider>(), nullptr) << skins[i].name();
    }
}

TEST(MatchScene, ParticipantsAndListsLeaveTheirLastEntryOut) {
    MatchFixture m;
    Manager& mgr = m.manager();
    // Also guards the indexing below: entry 0 and the last entry are both read directly.
    ASSERT_GE(mgr.players.size(), 8u) << "the player, six chasers and one that takes no part";
    EXPECT_FALSE(mgr.players[0]) << "entry 0 is the spawned character";
    EXPECT_FALSE(mgr.players.back()->gameObject().activeSelf());
    // Visits only the chasers, skipping the empty first entry and the inactive last one. With 8
    // entries, i runs from 1 to 6.
    for (std::size_t i = 1; i + 1 < mgr.players.size(); ++i) {
        BombController& c = *mgr.players[i];
        EXPECT_TRUE(c.gameObject().compareTag("Player"));
        auto* chaser = c.getComponent<EnemyController>();
        ASSERT_NE(chaser, nullptr) << c.name();
        EXPECT_NE(c.getComponent<engine::NavMeshAgent>(), nullptr) << c.name();
        EXPECT_TRUE(chaser->enemyAnimator) << c.name();
        // Three is the least that leaves a choice: two points that can be drawn plus the closing
        // spare.
        ASSERT_GE(chaser->wanderingPoints.size(), 3u) << c.name();
        // The last way point is never a destination: a spare entry closes each list.
        EXPECT_EQ(chaser->wanderingPoints.back()->gameObject().name(), "Spare") << c.name();
        // Compares way points by address, because the name check alone would miss a spare listed
        // twice. For A, B, Spare the set holds A and B and the count is 0; for A, Spare, Spare the
        // count is 1 and the check fails.
        std::set<const engine::Transform*> real;
        for (std::size_t k = 0; k + 1 < chaser->wanderingPoints.size(); ++k)
            real.insert(chaser->wanderingPoints[k].get());
        EXPECT_EQ(real.count(chaser->wanderingPoints.back().get()), 0u) << c.name();
    }
    // Three buttons that can be offered, plus the spare that closes the list.
    ASSERT_EQ(mgr.rewardedBtns.size(), 4u);
    EXPECT_EQ(mgr.rewardedBtns.back()->name(), "Spare");
    ASSERT_EQ(mgr.timer.size(), 4u);
    // A match cannot start with more bombs than there are participants to hold them.
    EXPECT_LE(mgr.maxBombersAtStart, m.participants());
}

TEST(MatchScene, ArenaTagsTheSceneryTheCharactersReactTo) {
    MatchFixture m;
    // Tags are plain strings, so retagging scenery would still compile; this fails as soon as one
    // of the four has no object left.
    for (const char* tag : {"hurdle", "rotate", "jump", "point"})
        EXPECT_FALSE(engine::GameObject::findGameObjectsWithTag(tag).empty()) << tag;
    EXPECT_TRUE(m.h().find("Arena")->isStatic());
    EXPECT_NE(m.h().find("RateUsPopup"), nullptr) << "the match calls CheckRateUS";
}

// The scene files and the bot name these; a misspelt name silently breaks a wiring.
TEST(MatchScene, RegisteredNamesAreTheOnesTheScenesUse) {
    game::registerTypes();
    auto& r = engine::Registry::instance();
    // One registered type with the fields and operations it must expose; either list may be empty,
    // as the operations of the last entry are.
    struct Entry {
        const char* type;
        std::vector<const char*> fields;
        std::vector<const char*> ops;
    };
    // The check runs one way: a listed name that is not registered fails, while a registered name
    // not listed here passes. A new name used by a scene or the bot has to be added by hand.
    const std::vector<Entry> entries = {
        {"match.Manager",
         {"SkinnedPlayers",   "playerSpawnPoint", "playerCam",
          "controlsRig",      "Bgplayer",         "sfxPlayer",
          "endTimer",         "timeEnd",          "bombPick",
          "startTimer",       "endSound",         "timer",
          "timeText",         "timeBar",          "timeanim",
          "runBtn",           "jostick",          "rewardedBtns",
          "noThanksBtn",      "winPanel",         "overPanel",
          "rewardPanel",      "players",          "maxBombersAtStart",
          "timeInSeconds",    "running",          "number",
          "randomNumber",     "targets",          "currentTime",
          "playerAttackTime", "startTime",        "panelOperationFinished",
          "rewarded",         "gameOver"},
         {"StartTimer",
          "offGo",
          "initiateGame",
          "getTarget",
          "removeTarget",
          "rewardAd",
          "enableRewardPanel",
          "enableBtn",
          "enableWinPanel",
          "enableLoosePanel",
          "giveExtaTime",
          "Enablerun",
          "passBomb",
          "disableRun",
          "bombPlaced",
          "home",
          "retry",
          "next",
          "reloadScene",
          "stopSound",
          "startSound"}},
        {"match.BombController",
         {"enemyAI", "bomb", "bomber", "target", "hitTime", "speed", "indexNum", "targetNum",
          "SpeedIncremented", "canvas2", "canvas"},
         {"removeManagerTarget", "removeTarget", "stopAgent", "resumeAgentAfterAd",
          "enableCanvas"}},
        {"match.EnemyController",
         {"enemyAnimator", "agent", "player", "wanderingPoints", "target", "followingWayPoint",
          "pointNumber", "pointHit", "pointSet"},
         {"setTarget", "removeTarget", "jump", "resumeAgents"}},
        {"match.ControlEnemyBehaviour", {"enemy"}, {}},
    };
    for (const auto& e : entries) {
        const engine::TypeInfo* t = r.find(e.type);
        // Stops the test, since the lookups below go through this pointer; a missing field or
        // operation only records a failure, so one run reports every bad name in a type.
        ASSERT_NE(t, nullptr) << e.type;
        for (const char* f : e.fields)
            EXPECT_NE(t->findField(f), nullptr) << e.type << "." << f;
        for (const char* op : e.ops)
            EXPECT_NE(t->findOperation(op), nullptr) << e.type << "." << op;
    }
}

} // namespace
