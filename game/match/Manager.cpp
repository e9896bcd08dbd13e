#include "game/match/Manager.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Keys.hpp"
#include "game/data/SceneChange.hpp"
#include "game/data/Scenes.hpp"
#include "game/data/SoundSwitch.hpp"
#include "game/frontend/RateUS_Popup.hpp"
#include "game/match/BombController.hpp"

#include "engine/anim/Animator.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/kit/FollowCamera.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Random.hpp"
#include "engine/services/Time.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <sstream>
#include <string>

namespace game::match {

using engine::GameObject;
using engine::Log;
using engine::PlayerPrefs;

engine::Ref<Manager> Manager::instance;

namespace {

void show(const engine::Ref<GameObject>& obj, bool on) {
    obj->setActive(on);
}

bool contains(const std::vector<int>& list, int value) {
    return std::find(list.begin(), list.end(), value) != list.end();
}

void removeOne(std::vector<int>& list, int value) {
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

} // namespace

void Manager::keepClockInRange() {
    // After its run-out the clock counts on below zero and nothing shows it, so only its
    // top is bounded; the time it starts from is bounded both ways.
    struct Bounded {
        float& seconds;
        const char* name;
        float lowest;
    };
    const Bounded fields[] = {
        {timeInSeconds, "timeInSeconds", -kClockLimit},
        {currentTime, "currentTime", -std::numeric_limits<float>::infinity()}};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        const Bounded& f = fields[i];
        const float was = f.seconds;
        if (was >= f.lowest && was <= kClockLimit) // false for NaN
            continue;
        f.seconds = std::isnan(was) ? 0.0f : std::clamp(was, f.lowest, kClockLimit);
        if (clockClampLogged_[i])
            continue;
        clockClampLogged_[i] = true;
        std::ostringstream line;
        line << "Manager: " << f.name << " of " << was << " seconds is outside the clock's range ("
             << -kClockLimit << " to " << kClockLimit << "); it counts as " << f.seconds;
        Log::error(line.str(), this);
    }
}

int Manager::participantCount() const {
    return std::max(0, int(players.size()) - 1);
}

void Manager::playOnce(const engine::AudioClip& clip) {
    sfxPlayer->playOneShot(clip);
}

void Manager::awake() {
    instance = this;
}

void Manager::start() {
    panelOperationFinished = false;
    rewarded = false;
    gameOver = false;
    startTime = false;
    number = 0;

    show(controlsRig, false);
    if (!timer.empty())
        show(timer[0], true);
    if (data::soundOn())
        playOnce(startTimer);

    // The selected character takes the player's place in the list.
    int skinNum = PlayerPrefs::getInt(data::keys::skinNum);
    if (skinNum < 0 || skinNum >= int(SkinnedPlayers.size())) {
        Log::error("Manager: no character template for skinNum " + std::to_string(skinNum) +
                       " (SkinnedPlayers holds " + std::to_string(SkinnedPlayers.size()) +
                       "); using the first",
                   this);
        skinNum = 0;
    }
    if (!SkinnedPlayers.empty()) {
        const engine::Transform& spawn = *playerSpawnPoint;
        GameObject* character =
            engine::instantiate(SkinnedPlayers[skinNum], spawn.position(), spawn.rotation());
        BombController* carrier = character ? character->getComponent<BombController>() : nullptr;
        if (!carrier)
            Log::error("Manager: the character template has no match.BombController", this);
        if (players.empty())
            players.emplace_back();
        players[0] = carrier;
    }
    playerCam->target = &players[0]->transform();

    const int participants = participantCount();
    if (PlayerPrefs::getInt(data::keys::tutorial) == 1) {
        invokeRepeating("StartTimer", 1.0f, 1.0f);
        if (!running) {
            players[0]->setEnabled(true);
            for (int i = 0; i < participants; ++i) {
                players[i]->gameObject().setActive(true);
                players[i]->indexNum = i;
            }
        }
    } else if (!running) {
        initiateGame();
    }

    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowBanner_Vumo"))
        ads->ShowBanner_Vumo();
}

void Manager::StartTimer() {
    if (timer.empty())
        return;
    show(timer[number], false);
    ++number;
    const int last = int(timer.size()) - 1;
    if (number > last) {
        // The countdown's own steps first, so a failing start cannot leave it running
        // past the last step. Ends the repetition; offGo is scheduled after it.
        number = last;
        cancelInvoke();
        invoke("offGo", 1.0f);
        initiateGame();
        return;
    }
    if (data::soundOn())
        playOnce(number < last ? startTimer : endSound);
    show(timer[number], true);
}

void Manager::offGo() {
    show(controlsRig, true);
    if (!timer.empty())
        show(timer[number], false);
    if (data::soundOn())
        Bgplayer->play();
}

void Manager::initiateGame() {
    panelOperationFinished = false;
    rewarded = false;
    gameOver = false;

    // Starting carriers: at least one draw, until enough distinct participants hold one.
    // Before each draw, make sure a participant without a bomb is left, so a scene asking
    // for more bombs than participants cannot hang the match.
    const int participants = participantCount();
    int count = 0;
    do {
        bool freeLeft = false;
        for (int i = 0; i < participants && !freeLeft; ++i)
            freeLeft = !contains(randomNumber, i);
        if (!freeLeft) {
            Log::error("Manager: maxBombersAtStart (" + std::to_string(maxBombersAtStart) +
                           ") needs more participants than the " + std::to_string(participants) +
                           " in players; handed out " + std::to_string(count),
                       this);
            break;
        }
        int i = engine::Random::range(0, participants);
        if (!contains(randomNumber, i)) {
            randomNumber.push_back(i);
            ++count;
        }
    } while (count < maxBombersAtStart);

    for (int i : randomNumber) {
        BombController& carrier = *players[i];
        show(carrier.bomb, true);
        carrier.bomber = true;
    }
    for (int i = 0; i < participants; ++i) {
        players[i]->gameObject().setActive(true);
        players[i]->indexNum = i;
    }
    keepClockInRange();
    currentTime = timeInSeconds;
    // Only a complete start runs the clock: a broken one stays stopped.
    startTime = true;
}

void Manager::update() {
    if (!startTime)
        return;
    // Before the sums: a clock beyond its range would stand still or reach the display as
    // a number no integer holds.
    keepClockInRange();
    const float dt = engine::Time::deltaTime();
    playerAttackTime += dt;
    currentTime -= dt;
    const float share = timeInSeconds != 0 ? currentTime / timeInSeconds : 0.0f;
    timeBar->setFillAmount(std::clamp(share, 0.0f, 1.0f));

    if (currentTime <= 0) {
        if (!panelOperationFinished)
            runOut();
        else
            reopenOfferAfterUnrewardedVideo();
        return;
    }

    // Ties go to the even neighbour (the default rounding mode).
    timeText->setText(std::to_string(static_cast<long long>(std::nearbyint(currentTime))));
    if (currentTime <= 10) {
        if (data::soundOn())
            show(endTimer, true);
        timeanim->setEnabled(true);
    } else {
        show(endTimer, false);
        timeanim->setEnabled(false);
        // Back to rest, flat on the depth axis (untouched when already there, so the
        // display is not laid out again every frame).
        engine::Transform& display = timeanim->transform();
        if (display.localScale() != glm::vec3(1, 1, 0))
            display.setLocalScale({1, 1, 0});
    }
}

void Manager::runOut() {
    show(endTimer, false);
    if (data::soundOn())
        playOnce(timeEnd);
    const int participants = participantCount();
    for (int i = 1; i < participants; ++i)
        players[i]->stopAgent();
    panelOperationFinished = true;

    if (players[0]->bomber) {
        if (!rewarded) {
            rewarded = true;
            invoke("enableRewardPanel", 2.0f);
        } else if (!gameOver) {
            gameOver = true;
            invoke("enableLoosePanel", 2.0f);
        }
    } else if (!gameOver) {
        gameOver = true;
        invoke("enableWinPanel", 2.0f);
    }
}

engine::Ref<engine::Transform> Manager::getTarget(int /*targetNum*/) {
    if (!contains(targets, 0) && playerAttackTime >= 3 && !players[0]->bomber)
        return &players[0]->transform();

    // Draw among 0 .. N-3 until a participant nobody chases comes up; if none is left the
    // draw could never end, so report it once and give no target.
    const int drawable = participantCount() - 1;
    bool freeLeft = false;
    for (int a = 0; a < drawable && !freeLeft; ++a)
        freeLeft = !contains(targets, a);
    if (!freeLeft) {
        if (!targetDrawFailed_)
            Log::error("Manager: every participant that can be drawn as a target is chased "
                       "already; no target given",
                       this);
        targetDrawFailed_ = true;
        return {};
    }
    targetDrawFailed_ = false;
    int a = 0;
    do {
        a = engine::Random::range(0, drawable);
    } while (contains(targets, a));
    targets.push_back(a);
    if (contains(targets, 23))
        removeOne(targets, 23);
    return &players[a]->transform();
}

void Manager::removeTarget(int num) {
    removeOne(targets, num);
}

void Manager::rewardAd(std::string key) {
    auto ads = game::ads::AdsManager::instanceOrWarn("IsRewardedAd");
    if (ads && ads->IsRewardedAd()) {
        ads->ShowRewardedAdd(key, 0);
        return;
    }
    show(overPanel, true);
}

void Manager::enableRewardPanel() {
    if (PlayerPrefs::getInt(data::keys::firstTime) == 1)
        if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowAdds"))
            ads->ShowAdds();
    show(noThanksBtn, false);
    show(rewardPanel, true);
    offerOpen_ = true;
    const int count = int(rewardedBtns.size());
    const int pick = count == 1 ? 0 : engine::Random::range(0, count - 1);
    if (pick < count)
        show(rewardedBtns[pick], true);
    invoke("enableBtn", 3.0f);
}

// An offer button hides the panel as it asks for the video. A video closed early or that
// failed to show grants nothing and gives the time back, which would leave the run-out
// with nothing on screen to press: the offer comes back, its decline button with it.
void Manager::reopenOfferAfterUnrewardedVideo() {
    if (!offerOpen_ || gameOver || engine::Time::timeScale() == 0)
        return;
    if (rewardPanel->activeSelf() || overPanel->activeSelf())
        return;
    show(rewardPanel, true);
}

void Manager::enableBtn() {
    show(noThanksBtn, true);
}

void Manager::enableWinPanel() {
    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowAdds"))
        ads->ShowAdds();
    show(winPanel, true);
    game::frontend::RateUS_Popup::checkRateUSOrWarn("Manager");
}

void Manager::enableLoosePanel() {
    if (auto ads = game::ads::AdsManager::instanceOrWarn("ShowAdds"))
        ads->ShowAdds();
    show(overPanel, true);
    game::frontend::RateUS_Popup::checkRateUSOrWarn("Manager");
}

void Manager::resumeChasersAfterReward() {
    offerOpen_ = false;
    startTime = true;
    const int participants = participantCount();
    for (int i = 1; i < participants; ++i)
        players[i]->resumeAgentAfterAd();
}

void Manager::giveExtaTime() {
    resumeChasersAfterReward();
    panelOperationFinished = false;
    currentTime = timeInSeconds - 40;
}

void Manager::Enablerun() {
    resumeChasersAfterReward();
    currentTime = timeInSeconds - 40;
    show(jostick, false);
    show(runBtn, true);
    invoke("disableRun", 10.0f);
    panelOperationFinished = false;
}

void Manager::passBomb() {
    resumeChasersAfterReward();
    BombController& player = *players[0];
    show(player.bomb, false);
    player.bomber = false;

    // Draw among 0 .. N-3 until a free participant comes up (the player is free now, so
    // the bomb may come straight back); with nobody free the draw could never end.
    const int drawable = participantCount() - 1;
    bool freeLeft = false;
    for (int a = 0; a < drawable && !freeLeft; ++a)
        freeLeft = !players[a]->bomber;
    if (freeLeft) {
        int a = 0;
        do {
            a = engine::Random::range(0, drawable);
        } while (players[a]->bomber);
        show(players[a]->bomb, true);
        players[a]->bomber = true;
    } else {
        Log::error("Manager: passBomb found no participant without a bomb; the bomb is gone", this);
    }

    currentTime = timeInSeconds - 40;
    show(runBtn, true);
    invoke("disableRun", 10.0f);
    panelOperationFinished = false;
}

void Manager::disableRun() {
    show(jostick, true);
    show(runBtn, false);
}

void Manager::bombPlaced() {
    if (data::soundOn())
        playOnce(bombPick);
}

void Manager::home() {
    PlayerPrefs::setInt(data::keys::firstTime, 1);
    data::SceneChange::load(data::scenes::menu);
}

void Manager::retry() {
    PlayerPrefs::setInt(data::keys::firstTime, 1);
    data::SceneChange::load(data::scenes::match);
}

void Manager::next() {
    data::SceneChange::load(data::scenes::runName);
}

void Manager::reloadScene() {
    engine::SceneManager::loadScene(data::scenes::start);
}

void Manager::stopSound() {
    Bgplayer->stop();
}

void Manager::startSound() {
    Bgplayer->play();
}

} // namespace game::match
