// GenericPopup: a registry of named message boxes that outlives scene loads. A caller shows
// one by name with a heading and a description, optionally letting it close itself after a
// few seconds; the popup may bring a short-lived decoration and play its sound. Each load
// of its scene brings a new registry; the one before keeps working until its timed closes
// and decorations have run and no popup of it is on show, and then removes itself.
#pragma once

#include "engine/audio/AudioClip.hpp"
#include "engine/audio/AudioSource.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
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
    // The registry created last. An older one keeps working until it has nothing left to
    // do, then goes.
    static engine::Ref<GenericPopup> instance;
    // Plays the popups' sounds.
    engine::Ref<engine::AudioSource> startAudioSource;
    // The registered popups, searched in list order.
    std::vector<Popup> popups;

    // Seconds before a popup shown with DisablePopup hides itself.
    static constexpr float autoCloseDelay = 3;
    // Seconds the decoration stays before it is destroyed.
    static constexpr float decorationLife = 1;

    // Becomes the instance (retiring the one before), is kept across loads, hides every
    // popup and wires its OK button.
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
    // Counts one routine of this registry as pending work for as long as its frame lives,
    // however the routine ends.
    class PendingWork {
    public:
        explicit PendingWork(GenericPopup& owner);
        ~PendingWork();
        PendingWork(const PendingWork&) = delete;
        PendingWork& operator=(const PendingWork&) = delete;
        // The work is done: stops counting and lets a retired registry go.
        void finish();

    private:
        engine::Ref<GenericPopup> owner_;
    };

    engine::Coroutine hideAfter(engine::Ref<engine::GameObject> panel, float seconds);
    engine::Coroutine destroyAfter(engine::Ref<engine::GameObject> decoration, float seconds);
    // A newer registry is the instance now: this one goes once it is idle.
    void retire();
    // Destroys a retired registry that has no pending work and no popup on show.
    void removeIfIdle();

    int pendingWork_ = 0; // timed closes and decorations still to run
    bool retired_ = false;
};

} // namespace game::frontend
