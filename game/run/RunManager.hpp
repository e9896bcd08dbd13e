// RunManager: drives one obstacle run — the opening cut scene, the player's character,
// the countdown, the go signal, the staggered start of the animated obstacles, the
// result and revive panels, the revive at the last checkpoint after a watched video, and
// the panel buttons that leave the scene.
#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/Coroutine.hpp"
#include "engine/core/scene/Prefab.hpp"

#include <vector>

namespace engine {
class Animator;
class AudioSource;
class FollowCamera;
class GameObject;
class Transform;
} // namespace engine

namespace game::run {

class RunManager final : public engine::Behaviour {
public:
    // The run of the loaded scene; set in awake and never cleared.
    static engine::Ref<RunManager> instance;

    // --- scene values (code changes only playerRevivePoint, at checkpoints) ---
    std::vector<engine::Ref<engine::Animator>> animatedHurdles; // disabled; started one by one
    engine::Prefab destroyConfetti;                   // created where a runner crosses the finish
    engine::Ref<engine::GameObject> controlsRig;      // touch controls; hidden until the go signal
    engine::Ref<engine::Transform> playerRevivePoint; // where a revived player appears
    std::vector<engine::Prefab> SkinnedPlayers;       // one character template per "skinNum"
    engine::Ref<engine::Transform> playerSpawnPoint;  // where the player appears after the cut
    engine::Ref<engine::GameObject> cutSceneCamera;   // camera of the opening cut scene
    std::vector<engine::AudioClip> hitSounds;         // bump clips; the last is never picked
    engine::Ref<engine::FollowCamera> playerCam;      // follows the player's character
    std::vector<engine::Ref<engine::GameObject>> timer; // countdown objects; the last is "go"
    engine::Ref<engine::AudioSource> cutScenePlayer;    // sound of the cut scene
    engine::Ref<engine::AudioSource> Bgplayer;          // race music
    engine::Ref<engine::AudioSource> sfxPlayer;         // countdown and hit one-shots
    engine::AudioClip startTimer;                       // every countdown step but the last
    engine::AudioClip endSound;                         // the last countdown step
    engine::Ref<engine::GameObject> skipBtn;            // skips the cut scene
    engine::Ref<engine::GameObject> winPanel;
    engine::Ref<engine::GameObject> loosePanel;
    // Holds the revive offer (adForRevive). A revive hides it again. Its video button must
    // call WatchAd only and leave the panel shown: a video closed early, failed or not
    // ready then leaves the offer counting down into the lose panel.
    engine::Ref<engine::GameObject> revivePanel;
    engine::Ref<engine::GameObject> instructionText; // instruction message of the run
    float cutSceneDelay = 5;                         // seconds: length of the cut scene
    float SkipDelay = 2; // seconds from scene start until the skip button shows

    // --- run state ---
    engine::Ref<engine::GameObject> player; // the player's character; empty until the cut ends
    bool startGame = false;                 // the race runs; AI runners move only while it is true
    bool finish = false;                    // the result has been decided
    bool cutsceneFinished = false;          // the cut scene is over
    int number = 0;                         // index into `timer` of the countdown object shown

    void awake() override;
    void start() override;

    // Named operations and operations for buttons and other components.
    void offCutScene();
    void EnableSkipBtn();
    void enableInstruction();
    void StartTimer();
    void offGo();
    void Playerwinner();
    void PlayerLoose();
    void enableWinPanel();
    void enableLoosePanel();
    void enableReviePanel();
    void OnRevivePanel();
    void WatchAd();
    void revivePlayer();
    void next();
    void home();
    void retry();
    void stopSound();
    void startSound();
    void playHitSound();
    // Waits 0..1 s before enabling each of animatedHurdles in turn.
    engine::Coroutine enableHurdles();

private:
    // Creates the selected character at `point` and makes it `player`.
    void spawnPlayer(const engine::Transform& point);
};

} // namespace game::run
