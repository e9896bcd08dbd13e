// PausePanel: the in-game pause. Its button, Escape or a pad's start pauses the game and
// shows the panel (RESUME, HOME and the sound switch); the panel follows the engine's
// pause, so a refused pause shows nothing.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/scene/Event.hpp"
#include "engine/ui/Image.hpp"

#include <string>

namespace game::ui {

class PausePanel : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> pauseButton; // shown while the game runs
    engine::Ref<engine::GameObject> panel;       // shown while paused
    engine::Ref<engine::Image> soundIcon;
    std::string sfxOn = "sound_on";
    std::string sfxOff = "sound_off";
    // The scene's own way home; with no call wired, HOME loads the menu.
    engine::Event<> onHome;

    void start() override;
    // The "Pause" button toggles; the panel follows the pause state.
    void update() override;

    void pauseClick();
    void resumeClick();
    void homeClick();
    // Toggles "sfx" between 0 (on) and 1 (off), as the menu's sound button does.
    void soundClick();

private:
    void show(bool paused);
    void soundCheck();

    bool shown_ = false;
};

} // namespace game::ui
