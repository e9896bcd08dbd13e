/*
 * Sets the menu up from stored preferences, then answers its sound switch, play button and
 * character changes. start applies the sound flag, the tutorial state and the chosen skin, then
 * turns to the rate-us popup and the banner. The sound flag links visits: onclicksfx stores it and
 * SoundCheck reads it to pick the icon.
 */
#include "game/frontend/MenuManager.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Keys.hpp"
#include "game/data/SceneChange.hpp"
#include "game/data/Scenes.hpp"
#include "game/data/SoundSwitch.hpp"
#include "game/frontend/RateUS_Popup.hpp"

#include "engine/audio/AudioSource.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/services/PlayerPrefs.hpp"
#include "engine/services/Random.hpp"

#include <string>

namespace game::frontend {

using engine::Log;
using engine::PlayerPrefs;

engine::Ref<MenuManager> MenuManager::instance;

void MenuManager::awake() {
    instance = this;
}

void MenuManager::start() {
    // The scene gives the icon one look; the stored switch decides it from the first frame.
    // A menu without the icon is reported when the switch is pressed.
    if (Sfx)
        SoundCheck();
    if (PlayerPrefs::getInt(data::keys::tutorial) == 0) {
        if (clothBtn)
            clothBtn->setActive(false);
        if (clothBtn2)
            clothBtn2->setActive(false);
    }
    if (data::soundOn())
        startSound();
    // The other models keep the visibility the scene gives them.
    showModel(PlayerPrefs::getInt(data::keys::skinNum), true);
    if (RateUS_Popup::instance)
        RateUS_Popup::instance->CheckRateUS();
    else
        Log::error("The menu has no rate-us popup; this visit is not counted.", this);
    if (auto ads = ads::AdsManager::instanceOrWarn("ShowBanner_Vumo"))
        ads->ShowBanner_Vumo();
}

// The stored flag is inverted: 0 is sound on, 1 is sound off. Other values leave the icon as it
// is.
void MenuManager::SoundCheck() {
    const int sfx = PlayerPrefs::getInt(data::keys::sfx);
    if (sfx == 0)
        setIcon(sfxOn);
    else if (sfx == 1)
        setIcon(sfxOff);
}

// Music, icon and flag change together, so a press at 0 stops the music and stores 1, and the next
// press undoes both.
void MenuManager::onclicksfx() {
    const int sfx = PlayerPrefs::getInt(data::keys::sfx);
    if (sfx == 0) {
        stopSound();
        setIcon(sfxOff);
        PlayerPrefs::setInt(data::keys::sfx, 1);
    } else if (sfx == 1) {
        startSound();
        setIcon(sfxOn);
        PlayerPrefs::setInt(data::keys::sfx, 0);
    }
}

void MenuManager::onClickPlay() {
    if (PlayerPrefs::getInt(data::keys::tutorial) == 0) {
        data::SceneChange::load(data::scenes::tutorial);
        return;
    }
    // The five odd draws lead to the match scene and the four even ones to the run scene: 7 gives
    // match, 4 gives run.
    const int draw = engine::Random::range(1, 10); // 1 .. 9
    data::SceneChange::load(draw % 2 == 1 ? data::scenes::match : data::scenes::run);
}

void MenuManager::characterChanged(int previousCharacter, int newCharacter) {
    // Hiding goes first, so when both numbers are the same the model ends up visible.
    showModel(previousCharacter, false);
    showModel(newCharacter, true);
}

void MenuManager::stopSound() {
    if (engine::AudioSource* source = music())
        source->stop();
}

void MenuManager::startSound() {
    if (engine::AudioSource* source = music())
        source->play();
}

// Looked up anew on each call; the result is null after the error line, so callers test it before
// use.
engine::AudioSource* MenuManager::music() const {
    engine::AudioSource* source =
        audioPlayer ? audioPlayer->getComponent<engine::AudioSource>() : nullptr;
    if (!source)
        Log::error("MenuManager's audioPlayer carries no audio source for the menu music.", this);
    return source;
}

void MenuManager::setIcon(const std::string& picture) {
    if (Sfx)
        Sfx->sprite = picture;
    else
        Log::error("MenuManager has no Sfx icon to switch.", this);
}

void MenuManager::showModel(int index, bool visible) {
    // With three models, 0 to 2 pass; −1, 3 or an empty entry is logged and changes nothing. In
    // characterChanged, a bad previous number therefore does not keep the new model from showing.
    if (index < 0 || std::size_t(index) >= players.size() || !players[std::size_t(index)]) {
        Log::error("MenuManager has no character model for skin number " + std::to_string(index) +
                       ".",
                   this);
        return;
    }
    players[std::size_t(index)]->setActive(visible);
}

} // namespace game::frontend
