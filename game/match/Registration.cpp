/*
 * Connects the match to three engine-wide tables: the component registry, the reward table and the
 * list of resets run between test engines. One call to registerComponents fills them and ends by
 * handing over to registerTutorialComponents for the tutorial scene's types. The reward and reset
 * entries hold no manager of their own; each goes through the shared Manager::instance at the
 * moment it is called. Component entries pair a string with a member pointer, so the strings are
 * what scenes and calls by name depend on.
 */
#include "game/match/Registration.hpp"

#include "game/data/Rewards.hpp"
#include "game/match/BombController.hpp"
#include "game/match/ControlEnemyBehaviour.hpp"
#include "game/match/EnemyController.hpp"
#include "game/match/Manager.hpp"
#include "game/match/TutorialRegistration.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioFields.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/base/ClassState.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/core/scene/PrefabFields.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/nav/NavMeshAgent.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace game::match {

// Repeated calls differ by part: the reset is registered by the first call only, while the grants,
// the music row and the component types are handed over again each time.
void registerComponents() {
    // A stale instance would test false anyway (object ids are never reused); clearing it
    // keeps one engine run from seeing the last run's match at all.
    static const bool resetRegistered = [] {
        // The initializer of a function-local static runs once per process, which keeps a second
        // call from adding the same reset twice. The bool exists only to carry that effect.
        engine::testing::registerReset([] { Manager::instance.reset(); });
        return true;
    }();
    (void)resetRegistered;

    // What the match's reward offers grant when their video is watched to the end, called
    // without testing the instance (each is requested only while the match is loaded), and
    // the match music the ad facade stops and starts around a video.
    using data::Rewards;
    namespace rewardTypes = data::rewardTypes;
    // Each lambda reads Manager::instance when the reward is granted, not here, where no match
    // need be loaded yet. The same entry therefore reaches whichever manager the instance refers
    // to at that time. A live instance is the precondition, since it is dereferenced at once.
    Rewards::setGrant(rewardTypes::time, [] { Manager::instance->giveExtaTime(); });
    Rewards::setGrant(rewardTypes::run, [] { Manager::instance->Enablerun(); });
    Rewards::setGrant(rewardTypes::pass, [] { Manager::instance->passBomb(); });
    // exists turns the reference into a bool, so the facade can ask whether a match is loaded;
    // stopSound and startSound dereference it directly and rely on that answer being true. The row
    // is filed under Controller::match, apart from the run's own.
    Rewards::setMusic(Rewards::Controller::match,
                      {.exists = [] { return static_cast<bool>(Manager::instance); },
                       .stopSound = [] { Manager::instance->stopSound(); },
                       .startSound = [] { Manager::instance->startSound(); }});

    auto& registry = engine::Registry::instance();

    // Each string repeats the spelling of its member, odd ones such as "jostick" and
    // "giveExtaTime" included. Renaming a member in C++ can leave the string as it is, whereas
    // changing the string cuts the link to scenes that use the old name. Three of the operations,
    // giveExtaTime, Enablerun and passBomb, are also the reward grants above.
    registry.add<Manager>("match.Manager")
        .field("SkinnedPlayers", &Manager::SkinnedPlayers)
        .field("playerSpawnPoint", &Manager::playerSpawnPoint)
        .field("playerCam", &Manager::playerCam)
        .field("controlsRig", &Manager::controlsRig)
        .field("Bgplayer", &Manager::Bgplayer)
        .field("sfxPlayer", &Manager::sfxPlayer)
        .field("endTimer", &Manager::endTimer)
        .field("timeEnd", &Manager::timeEnd)
        .field("bombPick", &Manager::bombPick)
        .field("startTimer", &Manager::startTimer)
        .field("endSound", &Manager::endSound)
        .field("timer", &Manager::timer)
        .field("timeText", &Manager::timeText)
        .field("timeBar", &Manager::timeBar)
        .field("timeanim", &Manager::timeanim)
        .field("runBtn", &Manager::runBtn)
        .field("jostick", &Manager::jostick)
        .field("rewardedBtns", &Manager::rewardedBtns)
        .field("noThanksBtn", &Manager::noThanksBtn)
        .field("winPanel", &Manager::winPanel)
        .field("overPanel", &Manager::overPanel)
        .field("rewardPanel", &Manager::rewardPanel)
        .field("players", &Manager::players)
        .field("maxBombersAtStart", &Manager::maxBombersAtStart)
        .field("timeInSeconds", &Manager::timeInSeconds)
        .field("running", &Manager::running)
        .field("number", &Manager::number)
        .field("randomNumber", &Manager::randomNumber)
        .field("targets", &Manager::targets)
        .field("currentTime", &Manager::currentTime)
        .field("playerAttackTime", &Manager::playerAttackTime)
        .field("startTime", &Manager::startTime)
        .field("panelOperationFinished", &Manager::panelOperationFinished)
        .field("rewarded", &Manager::rewarded)
        .field("gameOver", &Manager::gameOver)
        .op("StartTimer", &Manager::StartTimer)
        .op("offGo", &Manager::offGo)
        .op("initiateGame", &Manager::initiateGame)
        .op("getTarget", &Manager::getTarget)
        .op("removeTarget", &Manager::removeTarget)
        .op("rewardAd", &Manager::rewardAd)
        .op("enableRewardPanel", &Manager::enableRewardPanel)
        .op("enableBtn", &Manager::enableBtn)
        .op("enableWinPanel", &Manager::enableWinPanel)
        .op("enableLoosePanel", &Manager::enableLoosePanel)
        .op("giveExtaTime", &Manager::giveExtaTime)
        .op("Enablerun", &Manager::Enablerun)
        .op("passBomb", &Manager::passBomb)
        .op("disableRun", &Manager::disableRun)
        .op("bombPlaced", &Manager::bombPlaced)
        .op("home", &Manager::home)
        .op("retry", &Manager::retry)
        .op("next", &Manager::next)
        .op("reloadScene", &Manager::reloadScene)
        .op("stopSound", &Manager::stopSound)
        .op("startSound", &Manager::startSound)
        .disallowMultiple();

    // The names target and removeTarget appear again under EnemyController; they belong to
    // separate types, so a change to one entry does not carry over to the other.
    registry.add<BombController>("match.BombController")
        .field("enemyAI", &BombController::enemyAI)
        .field("bomb", &BombController::bomb)
        .field("bomber", &BombController::bomber)
        .field("target", &BombController::target)
        .field("hitTime", &BombController::hitTime)
        .field("speed", &BombController::speed)
        .field("indexNum", &BombController::indexNum)
        .field("targetNum", &BombController::targetNum)
        .field("SpeedIncremented", &BombController::SpeedIncremented)
        .field("canvas2", &BombController::canvas2)
        .field("canvas", &BombController::canvas)
        .op("removeManagerTarget", &BombController::removeManagerTarget)
        .op("removeTarget", &BombController::removeTarget)
        .op("stopAgent", &BombController::stopAgent)
        .op("resumeAgentAfterAd", &BombController::resumeAgentAfterAd)
        .op("enableCanvas", &BombController::enableCanvas)
        .disallowMultiple();

    registry.add<EnemyController>("match.EnemyController")
        .field("enemyAnimator", &EnemyController::enemyAnimator)
        .field("agent", &EnemyController::agent)
        .field("player", &EnemyController::player)
        .field("wanderingPoints", &EnemyController::wanderingPoints)
        .field("target", &EnemyController::target)
        .field("followingWayPoint", &EnemyController::followingWayPoint)
        .field("pointNumber", &EnemyController::pointNumber)
        .field("pointHit", &EnemyController::pointHit)
        .field("pointSet", &EnemyController::pointSet)
        .op("setTarget", &EnemyController::setTarget)
        .op("removeTarget", &EnemyController::removeTarget)
        .op("jump", &EnemyController::jump)
        .op("resumeAgents", &EnemyController::resumeAgents)
        .disallowMultiple();

    // Unlike the three types above, this one is registered without disallowMultiple, and its
    // single entry is a field, so it offers no operation by name.
    registry.add<ControlEnemyBehaviour>("match.ControlEnemyBehaviour")
        .field("enemy", &ControlEnemyBehaviour::enemy);

    // The tutorial types go into the same registry singleton, so a caller of registerComponents
    // gets both sets and need not know about the second function.
    registerTutorialComponents();
}

} // namespace game::match
