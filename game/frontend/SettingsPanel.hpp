// SettingsPanel: the menu's settings — the sound switch (the menu's own, so icon and
// "sfx" stay one), the music and effects volumes, and the privacy choice, which asks the
// consent question again and applies the new answer.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace game::frontend {

class SettingsPanel : public engine::Behaviour {
public:
    engine::Ref<engine::GameObject> popup;           // shown by Open, hidden by Close
    engine::Ref<engine::GameObject> page;            // the settings themselves
    engine::Ref<engine::GameObject> consentQuestion; // asked over the page
    engine::Ref<engine::Image> soundIcon;            // mirrors the menu's sound icon
    engine::Ref<engine::Text> musicLabel;            // "80%"
    engine::Ref<engine::Text> effectsLabel;
    int step = 10; // percent per press of - or +

    void Open();
    void Close();
    // The menu's sound switch, pressed from here.
    void ToggleSound();
    void MusicDown();
    void MusicUp();
    void EffectsDown();
    void EffectsUp();
    // Asks the consent question again.
    void PrivacyChoice();
    void AcceptConsent();
    void RejectConsent();

private:
    void refresh();
    void answer(bool consent);
};

} // namespace game::frontend
