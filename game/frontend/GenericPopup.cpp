/*
 * Shows message boxes by name and decides when a registry replaced by a newer one may go. awake
 * retires the previous instance, which stays usable until idle. An OK press, a timed close and the
 * end of a decoration each call removeIfIdle, which destroys the registry's object once it is
 * retired, its pending count is zero and no panel is active. Each coroutine holds a PendingWork,
 * so the count follows the life of its frame.
 */
#include "game/frontend/GenericPopup.hpp"

#include "game/data/Keys.hpp"

#include "engine/audio/AudioFields.hpp"
#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/services/PlayerPrefs.hpp"

#include <algorithm>
#include <utility>

namespace game::frontend {

engine::Ref<GenericPopup> GenericPopup::instance;

void Popup::reflect(engine::RecordBuilder<Popup>& b) {
    b.field("popupName", &Popup::popupName)
        .field("panel", &Popup::panel)
        .field("heading", &Popup::heading)
        .field("description", &Popup::description)
        .field("audio", &Popup::audio)
        .field("btn_ok", &Popup::btn_ok)
        .field("additionalObjs", &Popup::additionalObjs);
}

GenericPopup::PendingWork::PendingWork(GenericPopup& owner) : owner_(&owner) {
    ++owner.pendingWork_;
}

GenericPopup::PendingWork::~PendingWork() {
    // A routine stopped before its end (its registry hidden or destroyed) counts off here.
    if (owner_)
        --owner_->pendingWork_;
}

void GenericPopup::PendingWork::finish() {
    if (!owner_)
        return;
    GenericPopup& owner = *owner_;
    // Emptied before the count drops, because the destructor still runs when the frame ends and
    // would subtract a second time. With two routines running, the first finish takes the count
    // from 2 to 1 and the registry stays; the second reaches 0.
    owner_ = {};
    --owner.pendingWork_;
    owner.removeIfIdle();
}

void GenericPopup::awake() {
    // Every visit to the menu brings a registry; the one before would otherwise be kept
    // for the rest of the session.
    if (instance && instance.get() != this)
        instance->retire();
    instance = this;
    engine::SceneManager::dontDestroyOnLoad(gameObject());
    const engine::Ref<GenericPopup> self(this);
    for (const Popup& popup : popups) {
        if (popup.panel)
            popup.panel->setActive(false);
        if (popup.btn_ok) {
            engine::Ref<engine::GameObject> panel = popup.panel;
            // Both Refs are tested at the press, since either object may be gone by then. The
            // panel is hidden first because removeIfIdle takes an active panel as a reason to
            // stay.
            popup.btn_ok->onClick.addListener([self, panel] {
                if (panel)
                    panel->setActive(false);
                if (self)
                    self->removeIfIdle();
            });
        }
    }
}

void GenericPopup::retire() {
    retired_ = true;
    removeIfIdle();
}

void GenericPopup::removeIfIdle() {
    if (!retired_ || pendingWork_ > 0 || isDestroyed())
        return;
    for (const Popup& popup : popups)
        if (popup.panel && popup.panel->activeSelf())
            return; // on show until its OK button closes it
    engine::destroy(gameObject());
}

bool GenericPopup::ShowPopup(std::string name, std::string heading, std::string description,
                             bool DisablePopup) {
    auto found = std::find_if(popups.begin(), popups.end(),
                              [&](const Popup& p) { return p.popupName == name; });
    // "null" is refused even when found, since it is the default name of an entry nobody filled
    // in.
    if (found == popups.end() || found->popupName == "null") {
        engine::Log::error("popup " + name + " not available.", this);
        return false;
    }
    Popup& popup = *found;
    // Each call starts its own timer, and a later showing does not restart an earlier one: shown
    // at 0 s and again at 2 s, the panel hides at 3 s.
    if (DisablePopup)
        startCoroutine(hideAfter(popup.panel, autoCloseDelay));
    if (popup.heading)
        popup.heading->setText(std::move(heading));
    if (popup.description)
        popup.description->setText(std::move(description));
    if (popup.panel)
        popup.panel->setActive(true);
    else
        engine::Log::error("popup " + name + " has no panel to show.", this);
    if (!popup.additionalObjs.empty() && popup.additionalObjs.front()) {
        popup.additionalObjs.front()->setActive(true);
        startCoroutine(destroyAfter(popup.additionalObjs.front(), decorationLife));
    }
    // Without a stored "Sound" value the default 0 applies, and the popup shows silently.
    if (engine::PlayerPrefs::getInt(data::keys::Sound, 0) == 1 && startAudioSource)
        startAudioSource->playOneShot(popup.audio);
    return true;
}

void GenericPopup::BtnOkClick(engine::Ref<engine::GameObject> ObjectToDisable) {
    if (ObjectToDisable)
        ObjectToDisable->setActive(false);
    removeIfIdle();
}

void GenericPopup::OnPoppersDestroy(engine::Ref<engine::GameObject> poppers) {
    if (poppers)
        engine::destroy(*poppers);
}

engine::Coroutine GenericPopup::hideAfter(engine::Ref<engine::GameObject> panel, float seconds) {
    // Declared before the wait so that the count covers the whole delay. finish comes after the
    // hiding: called earlier, it would find the panel active and keep a retired registry.
    PendingWork work(*this);
    co_await engine::waitForSeconds(seconds);
    if (panel)
        panel->setActive(false);
    work.finish();
}

engine::Coroutine GenericPopup::destroyAfter(engine::Ref<engine::GameObject> decoration,
                                             float seconds) {
    PendingWork work(*this);
    co_await engine::waitForSeconds(seconds);
    OnPoppersDestroy(std::move(decoration));
    work.finish();
}

} // namespace game::frontend
