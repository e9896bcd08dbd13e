/*
 * Asks the engine to pause or resume and then draws whatever state the engine reports. Clicks read
 * the state back at once, while the update loop picks up changes made elsewhere. The sound switch
 * is separate: it writes the stored setting and redraws its icon.
 */
#include "game/ui/PausePanel.hpp"

#include "game/data/Keys.hpp"
#include "game/data/SceneChange.hpp"
#include "game/data/Scenes.hpp"
#include "game/data/SoundSwitch.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/input/Input.hpp"
#include "engine/pause/Pause.hpp"
#include "engine/services/PlayerPrefs.hpp"

namespace game::ui {

using engine::Pause;
using engine::PlayerPrefs;

void PausePanel::start() {
    soundCheck();
    show(Pause::isPaused());
}

void PausePanel::update() {
    if (engine::Input::getButtonDown("Pause")) {
        if (Pause::isPaused())
            Pause::resume("key");
        else
            Pause::pause("key");
    }
    // shown_ holds the state last drawn, so the objects are switched only when the pause state
    // differs from it, whoever changed it.
    if (Pause::isPaused() != shown_)
        show(Pause::isPaused());
}

void PausePanel::pauseClick() {
    Pause::pause("button");
    show(Pause::isPaused());
}

void PausePanel::resumeClick() {
    Pause::resume("button");
    show(Pause::isPaused());
}

void PausePanel::homeClick() {
    // The way home may pass a loading panel that runs on game time.
    Pause::resume("button");
    show(false);
    if (onHome.persistentCalls().empty() && onHome.listenerCount() == 0)
        data::SceneChange::load(data::scenes::menu);
    else
        onHome.invoke();
}

void PausePanel::soundClick() {
    // The written value is the opposite of the current state: with sound on it stores 1, which
    // means off. The icon is refreshed afterwards because it reads the new state.
    PlayerPrefs::setInt(data::keys::sfx, data::soundOn() ? 1 : 0);
    soundCheck();
}

void PausePanel::show(bool paused) {
    shown_ = paused;
    if (panel)
        panel->setActive(paused);
    if (pauseButton)
        pauseButton->setActive(!paused);
}

void PausePanel::soundCheck() {
    if (!soundIcon) {
        engine::Log::error("PausePanel has no sound icon to switch.", this);
        return;
    }
    soundIcon->sprite = data::soundOn() ? sfxOn : sfxOff;
}

} // namespace game::ui
