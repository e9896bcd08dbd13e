// MenuManager: the main menu's controller and shared instance. It starts the menu music,
// shows the selected character's model, runs the sound switch, decides which scene the
// play button loads, and lets the ad facade stop and restart the music around a video.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Image.hpp"

#include <string>
#include <vector>

namespace engine {
class AudioSource;
}

namespace game::frontend {

class MenuManager : public engine::Behaviour {
public:
    // The menu of the latest load of the menu scene; set in awake, never cleared.
    static engine::Ref<MenuManager> instance;

    // The sound switch's icon, and its pictures (picture names) for sound on and off.
    engine::Ref<engine::Image> Sfx;
    std::string sfxOn = "sound_on";
    std::string sfxOff = "sound_off";
    // Carries the audio source of the menu music.
    engine::Ref<engine::GameObject> audioPlayer;
    // One character model per skin number; only the selected one is shown.
    std::vector<engine::Ref<engine::GameObject>> players;
    // Buttons hidden until the tutorial has been finished.
    engine::Ref<engine::GameObject> clothBtn;
    engine::Ref<engine::GameObject> clothBtn2;

    void awake() override;
    // Menu start: sound icon, hidden buttons, music, model, rate-us count, banner.
    void start() override;

    // Sets the icon for the stored switch (0 on, 1 off; other values leave it). Also run
    // at the menu's start.
    void SoundCheck();
    // The sound switch: toggles "sfx" between 0 and 1 with the music and the icon.
    void onclicksfx();
    // The tutorial until it is finished, then the match (5 in 9) or the run (4 in 9).
    void onClickPlay();
    // Hides the model at previousCharacter, shows the one at newCharacter.
    void characterChanged(int previousCharacter, int newCharacter);
    // Stops the menu music.
    void stopSound();
    // Starts the menu music, whatever the sound switch says.
    void startSound();

private:
    [[nodiscard]] engine::AudioSource* music() const;
    void setIcon(const std::string& picture);
    void showModel(int index, bool visible);
};

} // namespace game::frontend
