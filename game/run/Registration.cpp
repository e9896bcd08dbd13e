/*
 * Makes the run's components known to the engine and gives the ad facade its way into the run.
 * registerComponents arranges the reset of RunManager::instance, sets the reward and music entries
 * through registerRewards, then adds the component types to the registry singleton. The callbacks
 * capture nothing and look the shared instance up on each call, so they can be stored before a run
 * is loaded.
 */
#include "game/run/Registration.hpp"

#include "game/data/Rewards.hpp"
#include "game/run/AddForce.hpp"
#include "game/run/EnemyControllerRun.hpp"
#include "game/run/FallingTiles.hpp"
#include "game/run/FinishLine.hpp"
#include "game/run/GateRotation.hpp"
#include "game/run/HurdleVariation.hpp"
#include "game/run/RunManager.hpp"
#include "game/run/SpawnHurdles.hpp"
#include "game/run/TossingObject.hpp"
#include "game/run/adForRevive.hpp"
#include "game/run/applyForce.hpp"
#include "game/run/setNewDestination.hpp"

#include "engine/anim/AnimFields.hpp"
#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioFields.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/base/ClassState.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/PrefabFields.hpp"
#include "engine/kit/CharacterInput.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/kit/MovementController.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace game::run {

namespace {

// Called on each registerComponents, outside the once-only static. It stores functions and touches
// no manager, so its place before the component types is not a dependency.
void registerRewards() {
    // The facade reaches the run through the reward table: its music around a video and
    // the "runRevive" reward, called without testing the instance (it is requested only
    // from the run).
    using data::Rewards;
    // The instance is read when the reward arrives, so the grant reaches whichever RunManager is
    // then current; there must be one, as it is dereferenced at once.
    Rewards::setGrant(data::rewardTypes::runRevive, [] { RunManager::instance->revivePlayer(); });
    // Filed under Controller::run, so the run and the match each have music callbacks of their
    // own. exists is the test to make before the other two, which use the instance directly.
    Rewards::setMusic(Rewards::Controller::run,
                      {.exists = [] { return static_cast<bool>(RunManager::instance); },
                       .stopSound = [] { RunManager::instance->stopSound(); },
                       .startSound = [] { RunManager::instance->startSound(); }});
}

} // namespace

void registerComponents() {
    // A stale instance would test false anyway (object ids are never reused); clearing it
    // keeps one engine run from seeing the last run's manager at all.
    static const bool resetRegistered = [] {
        // A function-local static is initialized on the first call only, so repeated registration
        // adds a single reset.
        engine::testing::registerReset([] { RunManager::instance.reset(); });
        return true;
    }();
    (void)resetRegistered;
    registerRewards();

    auto& registry = engine::Registry::instance();

    // Other components use this state directly: EnemyControllerRun::update checks startGame and
    // cutsceneFinished, and FinishLine spawns destroyConfetti and calls Playerwinner or
    // PlayerLoose. Changing startGame through its field therefore releases or halts the runners.
    // The strings follow the members' spelling, as in "loosePanel" and "enableReviePanel", and
    // scenes that use them need them unchanged.
    registry.add<RunManager>("run.RunManager")
        .field("animatedHurdles", &RunManager::animatedHurdles)
        .field("destroyConfetti", &RunManager::destroyConfetti)
        .field("controlsRig", &RunManager::controlsRig)
        .field("playerRevivePoint", &RunManager::playerRevivePoint)
        .field("SkinnedPlayers", &RunManager::SkinnedPlayers)
        .field("playerSpawnPoint", &RunManager::playerSpawnPoint)
        .field("cutSceneCamera", &RunManager::cutSceneCamera)
        .field("hitSounds", &RunManager::hitSounds)
        .field("playerCam", &RunManager::playerCam)
        .field("timer", &RunManager::timer)
        .field("cutScenePlayer", &RunManager::cutScenePlayer)
        .field("Bgplayer", &RunManager::Bgplayer)
        .field("sfxPlayer", &RunManager::sfxPlayer)
        .field("startTimer", &RunManager::startTimer)
        .field("endSound", &RunManager::endSound)
        .field("skipBtn", &RunManager::skipBtn)
        .field("winPanel", &RunManager::winPanel)
        .field("loosePanel", &RunManager::loosePanel)
        .field("revivePanel", &RunManager::revivePanel)
        .field("instructionText", &RunManager::instructionText)
        .field("cutSceneDelay", &RunManager::cutSceneDelay)
        .field("SkipDelay", &RunManager::SkipDelay)
        .field("player", &RunManager::player)
        .field("startGame", &RunManager::startGame)
        .field("finish", &RunManager::finish)
        .field("cutsceneFinished", &RunManager::cutsceneFinished)
        .field("number", &RunManager::number)
        .op("offCutScene", &RunManager::offCutScene)
        .op("EnableSkipBtn", &RunManager::EnableSkipBtn)
        .op("enableInstruction", &RunManager::enableInstruction)
        .op("StartTimer", &RunManager::StartTimer)
        .op("offGo", &RunManager::offGo)
        .op("Playerwinner", &RunManager::Playerwinner)
        .op("PlayerLoose", &RunManager::PlayerLoose)
        .op("enableWinPanel", &RunManager::enableWinPanel)
        .op("enableLoosePanel", &RunManager::enableLoosePanel)
        .op("enableReviePanel", &RunManager::enableReviePanel)
        .op("OnRevivePanel", &RunManager::OnRevivePanel)
        .op("WatchAd", &RunManager::WatchAd)
        .op("revivePlayer", &RunManager::revivePlayer)
        .op("next", &RunManager::next)
        .op("home", &RunManager::home)
        .op("retry", &RunManager::retry)
        .op("stopSound", &RunManager::stopSound)
        .op("startSound", &RunManager::startSound)
        .op("playHitSound", &RunManager::playHitSound)
        .op("enableHurdles", &RunManager::enableHurdles)
        .disallowMultiple();

    // A loosePanel field exists here and on RunManager; they are separate members, and setting one
    // leaves the other as it was.
    registry.add<adForRevive>("run.adForRevive")
        .field("fillingBar", &adForRevive::fillingBar)
        .field("timer", &adForRevive::timer)
        .field("maxTime", &adForRevive::maxTime)
        .field("currentTime", &adForRevive::currentTime)
        .field("noThanksBtn", &adForRevive::noThanksBtn)
        .field("loosePanel", &adForRevive::loosePanel)
        .field("popUp", &adForRevive::popUp)
        .field("time", &adForRevive::time)
        .field("loosed", &adForRevive::loosed)
        .op("enableloose", &adForRevive::enableloose)
        .disallowMultiple();

    // EnemyControllerRun::start replaces enemyAnimator, agent and currentTarget and clears the
    // four flags, so only wanderingPoints and pointNumber carry scene values into the race. With
    // five points, a pointNumber of 2 makes the patrol begin at entry 2. The private reported_ is
    // not registered.
    registry.add<EnemyControllerRun>("run.EnemyControllerRun")
        .field("enemyAnimator", &EnemyControllerRun::enemyAnimator)
        .field("agent", &EnemyControllerRun::agent)
        .field("wanderingPoints", &EnemyControllerRun::wanderingPoints)
        .field("currentTarget", &EnemyControllerRun::currentTarget)
        .field("followingWayPoint", &EnemyControllerRun::followingWayPoint)
        .field("pointNumber", &EnemyControllerRun::pointNumber)
        .field("pointSet", &EnemyControllerRun::pointSet)
        .field("resumed", &EnemyControllerRun::resumed)
        .field("finished", &EnemyControllerRun::finished)
        .op("setTarget", &EnemyControllerRun::setTarget)
        .op("ResetTarget", &EnemyControllerRun::ResetTarget)
        .op("removeTarget", &EnemyControllerRun::removeTarget)
        .disallowMultiple();

    // Registered without disallowMultiple, as are the types below except applyForce.
    registry.add<setNewDestination>("run.setNewDestination")
        .field("wayPonits", &setNewDestination::wayPonits);

    // bounceObject takes a 3-vector, which wiring cannot carry: hazards call it from code.
    registry.add<applyForce>("run.applyForce")
        .field("ec", &applyForce::ec)
        .field("rb", &applyForce::rb)
        .field("ai", &applyForce::ai)
        .field("controller", &applyForce::controller)
        .field("input", &applyForce::input)
        .field("headPin", &applyForce::headPin)
        .op("enableNavMesh", &applyForce::enableNavMesh)
        .op("enablePlayer", &applyForce::enablePlayer)
        .disallowMultiple();

    // rb has to be set in the scene: AddForce::start applies its torque through it and does no
    // lookup. The lifetime and the spin are constants in the source, out of a scene's reach.
    registry.add<AddForce>("run.AddForce").field("rb", &AddForce::rb);

    // FallingTiles::start clears entered, so a stored value does not survive it. The flag guards
    // the collision path alone; running moveDown by itself does not set it.
    registry.add<FallingTiles>("run.FallingTiles")
        .field("entered", &FallingTiles::entered)
        .op("moveDown", &FallingTiles::moveDown);

    // There is nothing to expose: the turn rate is a constant in the source, and the gate has no
    // data members.
    registry.add<GateRotation>("run.GateRotation");

    registry.add<TossingObject>("run.TossingObject");

    registry.add<SpawnHurdles>("run.SpawnHurdles")
        .field("hurdle", &SpawnHurdles::hurdle)
        .field("delay", &SpawnHurdles::delay)
        .field("firstTime", &SpawnHurdles::firstTime)
        .op("hurdleSpawning", &SpawnHurdles::hurdleSpawning);

    // The coroutine overwrites hurdelnum before its first use, so a scene value has no effect;
    // cylinders is the list that must be filled, or the coroutine ends at once.
    registry.add<HurdleVariation>("run.HurdleVariation")
        .field("cylinders", &HurdleVariation::cylinders)
        .field("hurdelnum", &HurdleVariation::hurdelnum)
        .op("enableHurdle", &HurdleVariation::enableHurdle);

    // FinishLine::start sets the count back to 0, so a stored value does not shift the places.
    registry.add<FinishLine>("run.FinishLine").field("playerNumber", &FinishLine::playerNumber);
}

} // namespace game::run
