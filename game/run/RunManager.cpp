/*
 * Carries one run from the cut scene through the countdown and race to a result or a revive,
 * mostly by having each step schedule the next with a named, delayed invoke. start queues the cut
 * scene's timed steps, offCutScene replaces them with the repeating StartTimer, and StartTimer
 * hands over to offGo, which opens the race. startGame tells other components whether the race is
 * running, while finish lets only the first result through. Since cancelInvoke clears whatever
 * this component has pending, a step that calls it must schedule its successor afterwards.
 */
#include "game/run/RunManager.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Keys.hpp"
#include "game/data/SceneChange.hpp"
#include "game/data/Scenes.hpp"
#include "game/data/SoundSwitch.hpp"
#include "game/frontend/RateUS_Popup.hpp"
#include "game/run/applyForce.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/physics/Rigidbody.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Random.hpp"

#include <string>

namespace game::run {

using engine::GameObject;
using engine::Log;
using engine::PlayerPrefs;
namespace keys = game::data::keys;
namespace scenes = game::data::scenes;

engine::Ref<RunManager> RunManager::instance;

namespace {

constexpr float kPlayerScale = 2.522259f; // the characters are modelled small
constexpr float kPlayerMass = 50;         // kilograms
constexpr float kResultPanelDelay = 2;    // seconds from the result to its panel
constexpr float kRevivePanelDelay = 2;    // seconds from the fall to the revive offer

void show(const engine::Ref<GameObject>& obj, bool on) {
    obj->setActive(on);
}

} // namespace

void RunManager::awake() {
    instance = this;
}

void RunManager::start() {
    finish = false;
    cutsceneFinished = false;
    if (game::data::soundOn())
        cutScenePlayer->play();
    // With the default delays the instruction shows at 1 s, the skip button at 2 s and the cut
    // scene ends at 5 s.
    invoke("offCutScene", cutSceneDelay);
    invoke("EnableSkipBtn", SkipDelay);
    invoke("enableInstruction", 1.0f);
    startCoroutine(enableHurdles());
    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowBanner_Vumo"))
        ads->ShowBanner_Vumo();
}

engine::Coroutine RunManager::enableHurdles() {
    // By index: the list is a scene value and may be replaced while this waits.
    for (std::size_t i = 0; i < animatedHurdles.size(); ++i) {
        // A new wait is drawn for each entry and the waits add up, so ten hurdles take up to 10 s,
        // about 5 s on average.
        co_await engine::waitForSeconds(engine::Random::range(0.0f, 1.0f));
        // The loop condition was tested before the wait, so the index is checked again in case the
        // list has become shorter meanwhile.
        if (i >= animatedHurdles.size())
            break;
        if (auto& hurdle = animatedHurdles[i])
            hurdle->setEnabled(true);
        else
            Log::error("RunManager: animatedHurdles entry " + std::to_string(i) +
                           " is not an animator",
                       this);
    }
}

// Reached from the timer or from the skip button. Cancelling first keeps a skipped cut scene from
// ending a second time when its timer would have fired, which would restart the countdown.
void RunManager::offCutScene() {
    // Whether the timer or the skip button ended it, nothing of the cut scene is left to
    // run (the stagger routine is not a named operation and goes on).
    cancelInvoke();
    cutsceneFinished = true;
    if (game::data::soundOn())
        cutScenePlayer->stop();
    show(instructionText, true);
    show(skipBtn, false);
    show(cutSceneCamera, false);
    playerCam->gameObject().setActive(true);
    number = 0;
    // A character that already exists is kept, so the scene never gets a second one from here.
    if (!player)
        spawnPlayer(*playerSpawnPoint);
    startGame = false;
    // Returning here leaves startGame false and the controls as they were, because only the
    // countdown leads to offGo.
    if (timer.empty()) {
        Log::error("RunManager: timer holds no countdown object; the race cannot start", this);
        return;
    }
    show(timer[0], true);
    if (game::data::soundOn())
        sfxPlayer->playOneShot(startTimer);
    invokeRepeating("StartTimer", 1.0f, 1.0f);
}

// Serves both the first spawn and the revive. A stored skinNum outside the list falls back to
// template 0: with three templates, a value of 5 is logged and gives the first. With no templates
// it returns before touching player or the camera.
void RunManager::spawnPlayer(const engine::Transform& point) {
    int skinNum = PlayerPrefs::getInt(keys::skinNum);
    if (skinNum < 0 || skinNum >= int(SkinnedPlayers.size())) {
        Log::error("RunManager: no character template for skinNum " + std::to_string(skinNum) +
                       " (SkinnedPlayers holds " + std::to_string(SkinnedPlayers.size()) +
                       "); using the first",
                   this);
        if (SkinnedPlayers.empty())
            return;
        skinNum = 0;
    }
    GameObject* character =
        engine::instantiate(SkinnedPlayers[skinNum], point.position(), point.rotation());
    player = character;
    if (!character)
        return; // the engine has logged why
    character->transform().setLocalScale(glm::vec3(kPlayerScale));
    if (auto* body = character->getComponent<engine::Rigidbody>())
        body->mass = kPlayerMass;
    else
        Log::error("RunManager: the character template has no Rigidbody", this);
    if (auto* bumper = character->getComponent<applyForce>())
        bumper->setEnabled(true);
    else
        Log::error("RunManager: the character template has no run.applyForce", this);
    // Must be set on every spawn, since after a revive the camera's former target belongs to the
    // destroyed character.
    playerCam->target = &character->transform();
}

void RunManager::EnableSkipBtn() {
    show(skipBtn, true);
}

void RunManager::enableInstruction() {
    show(instructionText, true);
}

// Runs once a second after offCutScene has shown entry 0. With four entries, ticks 1 and 2 show
// entries 1 and 2 with startTimer, and tick 3 shows entry 3 with endSound. Tick 4 hides entry 3,
// finds number at 4, past the last index, and schedules offGo, so the race opens 5 s after the
// countdown began.
void RunManager::StartTimer() {
    if (timer.empty())
        return;
    show(timer[number], false);
    ++number;
    const int last = int(timer.size()) - 1;
    if (number > last) {
        // Steps back to a valid index, because offGo still uses number to address the list.
        number = last;
        // Ends the repetition; offGo is scheduled after it.
        cancelInvoke();
        invoke("offGo", 1.0f);
        return;
    }
    if (game::data::soundOn())
        sfxPlayer->playOneShot(number < last ? startTimer : endSound);
    show(timer[number], true);
}

void RunManager::offGo() {
    show(controlsRig, true);
    startGame = true;
    if (!timer.empty())
        show(timer[number], false);
    if (game::data::soundOn())
        Bgplayer->play();
}

// The first result stands: once finish is set, a later call to this or to PlayerLoose returns
// without another ad or panel.
void RunManager::Playerwinner() {
    if (finish)
        return;
    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowAdds"))
        ads->ShowAdds();
    finish = true;
    invoke("enableWinPanel", kResultPanelDelay);
}

void RunManager::PlayerLoose() {
    if (finish)
        return;
    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowAdds"))
        ads->ShowAdds();
    finish = true;
    invoke("enableLoosePanel", kResultPanelDelay);
}

void RunManager::enableWinPanel() {
    show(winPanel, true);
    game::frontend::RateUS_Popup::checkRateUSOrWarn("RunManager");
}

void RunManager::enableLoosePanel() {
    show(loosePanel, true);
    game::frontend::RateUS_Popup::checkRateUSOrWarn("RunManager");
}

// Pauses the race at once by clearing startGame; the offer follows after the delay, and
// revivePlayer sets the flag again.
void RunManager::enableReviePanel() {
    startGame = false;
    invoke("OnRevivePanel", kRevivePanelDelay);
}

void RunManager::OnRevivePanel() {
    show(revivePanel, true);
}

// Only requests the video; the race state and the panel are left untouched here.
void RunManager::WatchAd() {
    // Without a video (none ready, none loaded) nothing happens here: the offer counts on.
    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowRewardedAdd"))
        ads->ShowRewardedAdd("runRevive", 0);
}

void RunManager::revivePlayer() {
    startGame = true;
    if (player)
        engine::destroy(*player);
    // Cleared before spawning, so that if spawnPlayer returns early for lack of templates, player
    // is empty and does not refer to the destroyed character.
    player = nullptr;
    spawnPlayer(*playerRevivePoint);
    // The offer would otherwise count on behind the race and open the lose panel; its
    // video button cannot close it, since a video may still end without a revive.
    show(revivePanel, false);
}

void RunManager::next() {
    data::SceneChange::load(scenes::match);
}

void RunManager::home() {
    data::SceneChange::load(scenes::menu);
}

void RunManager::retry() {
    data::SceneChange::load(scenes::run);
}

void RunManager::stopSound() {
    Bgplayer->stop();
}

void RunManager::startSound() {
    Bgplayer->play();
}

void RunManager::playHitSound() {
    if (!game::data::soundOn())
        return;
    const int count = int(hitSounds.size());
    // Without a clip the upper bound below would be -1 and there would be nothing to index.
    if (count == 0) {
        Log::error("RunManager: hitSounds holds no clip", this);
        return;
    }
    sfxPlayer->playOneShot(hitSounds[engine::Random::range(0, count - 1)]);
}

} // namespace game::run
