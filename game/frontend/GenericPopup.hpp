// GenericPopup: a registry of named message boxes that outlives scene loads. A caller shows
// one by name with a heading and a description, optionally letting it close itself after a
// few seconds; the popup may bring a short-lived decoration and play its sound.
#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/Behaviour.hpp"
#include "engine/core/GameObject.hpp"
#include "engine/core/Ref.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace engine {
template <class R> class RecordBuilder;
}

namespace game::frontend {

// One named popup of the registry.
struct Popup {
    // The name callers show it by; "null" also marks a placeholder that is never shown.
    std::string popupName = "null";
    // Shown and hidden as a whole.
    engine::Ref<engine::GameObject> panel;
    engine::Ref<engine::Text> heading;
    engine::Ref<engine::Text> description;
    // Played once when the popup shows (while "Sound" is 1).
    engine::AudioClip audio;
    // Closes the popup.
    engine::Ref<engine::Button> btn_ok;
    // Extra decoration; only the first entry is used, and only until it has been destroyed.
    std::vector<engine::Ref<engine::GameObject>> additionalObjs;

    static void reflect(engine::RecordBuilder<Popup>& b);
};

class GenericPopup : public engine::Behaviour {
public:
    // The registry created last. Older ones from earlier loads keep working.
    static engine::Ref<GenericPopup> instance;
    // Plays the popups' sounds.
    engine::Ref<engine::AudioSource> startAudioSource;
    // The registered popups, searched in list order.
    std::vector<Popup> popups;

    // Seconds before a popup shown with DisablePopup hides itself.
    static constexpr float autoCloseDelay = 3;
    // Seconds the decoration stays before it is destroyed.
    static constexpr float decorationLife = 1;

    // Becomes the instance, is kept across loads, hides every popup and wires its OK button.
    void awake() override;

    // Shows the first popup called `name` with the texts; with DisablePopup it hides 3 s
    // later whatever happened meanwhile. False, with an error line, when there is none.
    bool ShowPopup(std::string name, std::string heading, std::string description,
                   bool DisablePopup);
    // Hides the given object (for buttons wired in the scene).
    void BtnOkClick(engine::Ref<engine::GameObject> ObjectToDisable);
    // Destroys the given object.
    void OnPoppersDestroy(engine::Ref<engine::GameObject> poppers);

private:
    engine::Coroutine hideAfter(engine::Ref<engine::GameObject> panel, float seconds);
    engine::Coroutine destroyAfter(engine::Ref<engine::GameObject> decoration, float seconds);
};

} // namespace game::frontend
