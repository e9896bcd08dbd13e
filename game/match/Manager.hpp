// Manager: runs one bomb-tag match — spawns the selected character, counts down, hands
// out the starting bombs, keeps the clock, sends AI bomb carriers after their targets,
// decides the result, and carries out the rewarded actions a watched video grants.
#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/scene/Prefab.hpp"

#include <string>
#include <vector>

namespace engine {
class Animator;
class AudioSource;
class GameObject;
class Image;
class Text;
class Transform;
class FollowCamera;
} // namespace engine

namespace game::match {

class BombController;

class Manager final : public engine::Behaviour {
public:
    // The match of the loaded scene; set in awake and never cleared.
    static engine::Ref<Manager> instance;

    // The clock's range, in seconds either side of 0: far beyond any match, and small
    // enough that a float clock still counts a frame down and its whole seconds fit the
    // display. timeInSeconds beyond it, currentTime above it, and NaN in either (which
    // counts as 0) are clamped with one error per field.
    static constexpr float kClockLimit = 100000;

    // --- scene values ---
    std::vector<engine::Prefab> SkinnedPlayers;         // one template per character, by "skinNum"
    engine::Ref<engine::Transform> playerSpawnPoint;    // where the player's character appears
    engine::Ref<engine::FollowCamera> playerCam;        // its target is set to the player
    engine::Ref<engine::GameObject> controlsRig;        // hidden until the go signal
    engine::Ref<engine::AudioSource> Bgplayer;          // match music
    engine::Ref<engine::AudioSource> sfxPlayer;         // one-shot sounds
    engine::Ref<engine::GameObject> endTimer;           // shown in the last 10 seconds
    engine::AudioClip timeEnd;                          // the clock ran out
    engine::AudioClip bombPick;                         // a bomb passed to or from the player
    engine::AudioClip startTimer;                       // countdown tick
    engine::AudioClip endSound;                         // last countdown step
    std::vector<engine::Ref<engine::GameObject>> timer; // countdown objects; the last is "go"
    engine::Ref<engine::Text> timeText;                 // remaining whole seconds
    engine::Ref<engine::Image> timeBar;                 // filled by currentTime / timeInSeconds
    engine::Ref<engine::Animator> timeanim;             // clock display, animated in the last 10 s
    engine::Ref<engine::GameObject> runBtn;             // run button of the speed-run reward
    engine::Ref<engine::GameObject> jostick;            // on-screen joystick
    std::vector<engine::Ref<engine::GameObject>> rewardedBtns; // offer buttons; last never drawn
    engine::Ref<engine::GameObject> noThanksBtn;               // declines the offer
    engine::Ref<engine::GameObject> winPanel;
    engine::Ref<engine::GameObject> overPanel;   // loss panel
    engine::Ref<engine::GameObject> rewardPanel; // the reward offer
    // Participants are entries 0 .. N-2; entry 0 becomes the spawned character, the last
    // entry takes part in nothing.
    std::vector<engine::Ref<BombController>> players;
    int maxBombersAtStart = 1; // bombs handed out at the start (at least one is)
    float timeInSeconds = 60;  // seconds on the match clock, within +-kClockLimit
    bool running = false;      // when set, the first frame neither starts nor activates

    // --- match state ---
    int number = 0;                      // index into `timer` of the countdown object shown
    std::vector<int> randomNumber;       // starting carriers, in the order drawn
    std::vector<int> targets;            // participants being chased by an AI carrier
    float currentTime = 0;               // seconds left; may go below 0
    float playerAttackTime = 0;          // seconds the clock has run
    bool startTime = false;              // the clock runs; carriers and chasers act
    bool panelOperationFinished = false; // the run-out of this clock has been handled
    bool rewarded = false;               // the reward offer has been made
    bool gameOver = false;               // a result panel has been scheduled

    void awake() override;
    void start() override;
    void update() override;

    // Named operations and operations for buttons and other components.
    void StartTimer();
    void offGo();
    void initiateGame();
    // The participant an AI bomb carrier should chase; the argument is not used. Empty
    // when no participant can be drawn (logged).
    engine::Ref<engine::Transform> getTarget(int targetNum);
    void removeTarget(int num);
    void rewardAd(std::string key);
    void enableRewardPanel();
    void enableBtn();
    void enableWinPanel();
    void enableLoosePanel();
    void giveExtaTime();
    void Enablerun();
    void passBomb();
    void disableRun();
    void bombPlaced();
    void home();
    void retry();
    void next();
    void reloadScene();
    void stopSound();
    void startSound();

private:
    // Participant count (N - 1): entries 0 .. N-2 of `players`.
    [[nodiscard]] int participantCount() const;
    void runOut();
    void reopenOfferAfterUnrewardedVideo();
    void resumeChasersAfterReward();
    void playOnce(const engine::AudioClip& clip);
    // Clamps timeInSeconds and currentTime to the clock's range, logging each field once.
    void keepClockInRange();

    bool clockClampLogged_[2] = {}; // timeInSeconds, currentTime
    bool targetDrawFailed_ = false; // the last target draw found no free participant
    bool offerOpen_ = false;        // the reward offer is up and no reward has come yet
};

} // namespace game::match
