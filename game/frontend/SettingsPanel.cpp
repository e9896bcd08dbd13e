/*
 * The buttons change state held elsewhere: the sound switch in the menu, the volumes in
 * AudioVolumes and the consent in AdsManager. After a sound or volume change, refresh reads the
 * values back and redraws the icon and labels, so the panel holds no copy that could drift. The
 * settings page and the consent question take turns: PrivacyChoice swaps one for the other, and
 * answer swaps them back.
 */
#include "game/frontend/SettingsPanel.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/AudioVolumes.hpp"
#include "game/frontend/MenuManager.hpp"

#include "engine/core/base/Log.hpp"

#include <string>

namespace game::frontend {

using data::AudioVolumes;

void SettingsPanel::Open() {
    if (page)
        page->setActive(true);
    // Close hides only the popup, so a question left unanswered would still be showing at the next
    // opening without this.
    if (consentQuestion)
        consentQuestion->setActive(false);
    if (popup)
        popup->setActive(true);
    else
        engine::Log::error("SettingsPanel has no popup to show.", this);
    refresh();
}

void SettingsPanel::Close() {
    if (popup)
        popup->setActive(false);
}

void SettingsPanel::ToggleSound() {
    MenuManager* menu = MenuManager::instance.get();
    if (!menu) {
        engine::Log::error("SettingsPanel: no menu to switch the sound of.", this);
        return;
    }
    menu->onclicksfx();
    refresh();
}

void SettingsPanel::MusicDown() {
    // The label is filled from what AudioVolumes returns afterwards, not from this difference; a
    // stored 80 with the default step asks for 70.
    AudioVolumes::setMusic(AudioVolumes::music() - step);
    refresh();
}

void SettingsPanel::MusicUp() {
    AudioVolumes::setMusic(AudioVolumes::music() + step);
    refresh();
}

void SettingsPanel::EffectsDown() {
    AudioVolumes::setEffects(AudioVolumes::effects() - step);
    refresh();
}

void SettingsPanel::EffectsUp() {
    AudioVolumes::setEffects(AudioVolumes::effects() + step);
    refresh();
}

void SettingsPanel::PrivacyChoice() {
    if (page)
        page->setActive(false);
    if (consentQuestion)
        consentQuestion->setActive(true);
}

void SettingsPanel::AcceptConsent() {
    answer(true);
}

void SettingsPanel::RejectConsent() {
    answer(false);
}

void SettingsPanel::answer(bool consent) {
    ads::AdsManager::changeConsent(consent);
    if (consentQuestion)
        consentQuestion->setActive(false);
    if (page)
        page->setActive(true);
}

void SettingsPanel::refresh() {
    // The menu's icon is the one truth of what the switch shows.
    const MenuManager* menu = MenuManager::instance.get();
    if (soundIcon && menu && menu->Sfx)
        soundIcon->sprite = menu->Sfx->sprite;
    if (musicLabel)
        musicLabel->setText(std::to_string(AudioVolumes::music()) + "%");
    if (effectsLabel)
        effectsLabel->setText(std::to_string(AudioVolumes::effects()) + "%");
}

} // namespace game::frontend
