/*
 * Ties the front end's components to the engine under text names and hooks two of them into the
 * reward table. An add call gives a class its registry name and the fields, operations and base
 * class it exposes; the compiler does not check that these texts agree with the C++ identifiers.
 * After the components come the reset of five shared instances and the callbacks through which
 * reward code reaches the menu's music and the selection screen.
 */
#include "game/frontend/Registration.hpp"

#include "game/data/Rewards.hpp"
#include "game/frontend/Card.hpp"
#include "game/frontend/CardDeckInterface.hpp"
#include "game/frontend/CardDeckLayouts.hpp"
#include "game/frontend/CardTooltip.hpp"
#include "game/frontend/GenericPopup.hpp"
#include "game/frontend/MainMenuButton.hpp"
#include "game/frontend/MenuManager.hpp"
#include "game/frontend/MoreGames.hpp"
#include "game/frontend/PopupNotice.hpp"
#include "game/frontend/PrivacyPolicy.hpp"
#include "game/frontend/RateUS_Popup.hpp"
#include "game/frontend/Sample.hpp"
#include "game/frontend/SettingsPanel.hpp"
#include "game/frontend/TyperWriter.hpp"
#include "game/frontend/facebook.hpp"
#include "game/frontend/popupExit.hpp"

#include "engine/core/base/ClassState.hpp"
#include "engine/core/object/Reflection.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

namespace game::frontend {

// The callbacks at the end capture nothing and look up the shared instance when they run, so they
// follow whichever menu or screen is current and need no new registration after a scene load. The
// two music callbacks use MenuManager::instance without a test, so a caller has to ask exists
// first. On a repeated call the add, setMusic and setGrant calls run again with the same
// arguments, while the reset hook is not added twice.
void registerComponents() {
    auto& registry = engine::Registry::instance();

    // characterChanged takes two arguments, so it is called from code, not wired.
    registry.add<MenuManager>("frontend.MenuManager")
        .field("Sfx", &MenuManager::Sfx)
        .field("sfxOn", &MenuManager::sfxOn)
        .field("sfxOff", &MenuManager::sfxOff)
        .field("audioPlayer", &MenuManager::audioPlayer)
        .field("players", &MenuManager::players)
        .field("clothBtn", &MenuManager::clothBtn)
        .field("clothBtn2", &MenuManager::clothBtn2)
        .op("SoundCheck", &MenuManager::SoundCheck)
        .op("onclicksfx", &MenuManager::onclicksfx)
        .op("onClickPlay", &MenuManager::onClickPlay)
        .op("stopSound", &MenuManager::stopSound)
        .op("startSound", &MenuManager::startSound);

    // The texts follow the members' own spelling, popupPrivcyPolicy included; a text changed on
    // its own would change the name the registry knows, with no compile error.
    registry.add<MainMenuButton>("frontend.MainMenuButton")
        .field("popupMoreGame", &MainMenuButton::popupMoreGame)
        .field("popupPrivcyPolicy", &MainMenuButton::popupPrivcyPolicy)
        .field("popupFacebook", &MainMenuButton::popupFacebook)
        .field("popupFreeCash", &MainMenuButton::popupFreeCash)
        .field("popupExit", &MainMenuButton::popupExit)
        .op("OnClickExit", &MainMenuButton::OnClickExit)
        .op("OnClickRateus", &MainMenuButton::OnClickRateus)
        .op("OnClickMoreGames", &MainMenuButton::OnClickMoreGames)
        .op("OnClickPrivcyPolicy", &MainMenuButton::OnClickPrivcyPolicy)
        .op("OnclickFacebook", &MainMenuButton::OnclickFacebook)
        .op("OnClickbtnFreeCash", &MainMenuButton::OnClickbtnFreeCash);

    // rateUScount is exposed too, so a starting value can bring the first showing forward: from 2,
    // with displayPopupAfter at 3, the second call opens the popup. The text enableLater is also
    // the one CheckRateUS passes to invoke; keep the two alike.
    registry.add<RateUS_Popup>("frontend.RateUS_Popup")
        .field("BtnLater", &RateUS_Popup::BtnLater)
        .field("displayPopupAfter", &RateUS_Popup::displayPopupAfter)
        .field("popUp", &RateUS_Popup::popUp)
        .field("rateUScount", &RateUS_Popup::rateUScount)
        .field("storeHost", &RateUS_Popup::storeHost)
        .op("CheckRateUS", &RateUS_Popup::CheckRateUS)
        .op("enableLater", &RateUS_Popup::enableLater)
        .op("SetGameAsRated", &RateUS_Popup::SetGameAsRated)
        .op("btnRateClick", &RateUS_Popup::btnRateClick)
        .op("btnNoClick", &RateUS_Popup::btnNoClick);

    // This popupExit is the class; the popupExit listed under frontend.MainMenuButton is a field
    // of that class and a separate entry.
    registry.add<popupExit>("frontend.popupExit")
        .field("descritions", &popupExit::descritions)
        .field("showRandomDescriptions", &popupExit::showRandomDescriptions)
        .field("descriptionText", &popupExit::descriptionText)
        .op("btnYes", &popupExit::btnYes)
        .op("btnNo", &popupExit::btnNo);

    registry.add<facebook>("frontend.facebook")
        .field("pageId", &facebook::pageId)
        .field("webPageAddress", &facebook::webPageAddress)
        .op("btnYes", &facebook::btnYes)
        .op("FacebookClick", &facebook::FacebookClick)
        .op("checkPackageAppIsPresent", &facebook::checkPackageAppIsPresent)
        .op("btnNo", &facebook::btnNo);

    // The address is a field, so a scene can carry its own page in place of the header's default.
    registry.add<PrivacyPolicy>("frontend.PrivacyPolicy")
        .field("privacyPolicyUrl", &PrivacyPolicy::privacyPolicyUrl)
        .op("btnYes", &PrivacyPolicy::btnYes)
        .op("btnNo", &PrivacyPolicy::btnNo);

    registry.add<SettingsPanel>("frontend.SettingsPanel")
        .field("popup", &SettingsPanel::popup)
        .field("page", &SettingsPanel::page)
        .field("consentQuestion", &SettingsPanel::consentQuestion)
        .field("soundIcon", &SettingsPanel::soundIcon)
        .field("musicLabel", &SettingsPanel::musicLabel)
        .field("effectsLabel", &SettingsPanel::effectsLabel)
        .field("step", &SettingsPanel::step)
        .op("Open", &SettingsPanel::Open)
        .op("Close", &SettingsPanel::Close)
        .op("ToggleSound", &SettingsPanel::ToggleSound)
        .op("MusicDown", &SettingsPanel::MusicDown)
        .op("MusicUp", &SettingsPanel::MusicUp)
        .op("EffectsDown", &SettingsPanel::EffectsDown)
        .op("EffectsUp", &SettingsPanel::EffectsUp)
        .op("PrivacyChoice", &SettingsPanel::PrivacyChoice)
        .op("AcceptConsent", &SettingsPanel::AcceptConsent)
        .op("RejectConsent", &SettingsPanel::RejectConsent);

    // The text differs from the class name on purpose of the scene data: under
    // "frontend.MoreGames" a scene that says "frontend._MoreGames" would find no match.
    registry.add<MoreGames>("frontend._MoreGames")
        .op("btnYes", &MoreGames::btnYes)
        .op("btnNo", &MoreGames::btnNo);

    // The carousel. Card ids are dealt, not read from the scene.
    registry.add<Card>("frontend.Card").field("tooltipMessage", &Card::tooltipMessage);
    registry.add<CardTooltip>("frontend.CardTooltip").op("SetMessage", &CardTooltip::SetMessage);
    // OnCardSelected is not listed because Sample assigns it in code. The three decks below name
    // this class as their base, so the shared fields are listed here once.
    registry.add<CardDeckInterface>("frontend.CardDeckInterface")
        .field("sortingMode", &CardDeckInterface::sortingMode)
        .field("tooltipTriggerTime", &CardDeckInterface::tooltipTriggerTime)
        .field("cardSpacing", &CardDeckInterface::cardSpacing)
        .field("introDuration", &CardDeckInterface::introDuration)
        .field("cardMoveSpeed", &CardDeckInterface::cardMoveSpeed)
        .field("startingIndex", &CardDeckInterface::startingIndex)
        .field("_cards", &CardDeckInterface::_cards)
        .op("SetCurrentIndex", &CardDeckInterface::SetCurrentIndex);
    // Only what the curved deck adds to CardDeckInterface is listed; a new field common to the
    // decks belongs in the base entry above.
    registry.add<SimpleCurvedCardDeck>("frontend.SimpleCurvedCardDeck")
        .base<CardDeckInterface>()
        .field("curveStrength", &SimpleCurvedCardDeck::curveStrength);
    // The pie and ring decks both register a field named radius, but under separate types, so the
    // two values are set independently.
    registry.add<PieCardDeck>("frontend.PieCardDeck")
        .base<CardDeckInterface>()
        .field("radius", &PieCardDeck::radius);
    registry.add<RingCardDeck>("frontend.RingCardDeck")
        .base<CardDeckInterface>()
        .field("radius", &RingCardDeck::radius);

    // The scene-step buttons are bound in code as the screen starts.
    registry.add<Sample>("frontend.Sample")
        .field("cardDeck", &Sample::cardDeck)
        .field("selectedCardText", &Sample::selectedCardText)
        .field("nextSampleBtn", &Sample::nextSampleBtn)
        .field("prevSampleBtn", &Sample::prevSampleBtn)
        .field("adsKey", &Sample::adsKey)
        .field("adsRequrired", &Sample::adsRequrired)
        .field("adsButton", &Sample::adsButton)
        .field("selectButton", &Sample::selectButton)
        .field("selectedBtn", &Sample::selectedBtn)
        .field("requiredAdsSpan", &Sample::requiredAdsSpan)
        .field("requiredAds", &Sample::requiredAds)
        .field("menu", &Sample::menu)
        .op("OnCardChanged", &Sample::OnCardChanged)
        .op("watchAd", &Sample::watchAd)
        .op("afterAdsStatus", &Sample::afterAdsStatus)
        .op("onclickSelect", &Sample::onclickSelect)
        .op("OnPrevClick", &Sample::OnPrevClick)
        .op("OnNextClick", &Sample::OnNextClick);
    // ShowPopup takes four arguments, so it is called from code (or through PopupNotice).
    registry.add<GenericPopup>("frontend.GenericPopup")
        .field("startAudioSource", &GenericPopup::startAudioSource)
        .field("popups", &GenericPopup::popups)
        .op("BtnOkClick", &GenericPopup::BtnOkClick)
        .op("OnPoppersDestroy", &GenericPopup::OnPoppersDestroy);

    // Show takes no arguments and can be wired to a button directly; what ShowPopup needs comes
    // from these fields, with chest supplying the amount for the placeholder.
    registry.add<PopupNotice>("frontend.PopupNotice")
        .field("popupName", &PopupNotice::popupName)
        .field("heading", &PopupNotice::heading)
        .field("description", &PopupNotice::description)
        .field("DisablePopup", &PopupNotice::DisablePopup)
        .field("chest", &PopupNotice::chest)
        .op("Show", &PopupNotice::Show);

    registry.add<TyperWriter>("frontend.TyperWriter")
        .field("textTimer", &TyperWriter::textTimer)
        .op("PlayText", &TyperWriter::PlayText);

    // The initializer of a function-local static runs once per process, so one reset callback is
    // registered however often registerComponents is called. The bool carries no information: it
    // only gives the lambda something to initialize, and the void cast below keeps the compiler
    // from warning about an unused variable.
    static const bool resetRegistered = [] {
        // RateUS_Popup::awake takes the shared place only when it is empty, so the reset leaves it
        // free for the first copy of the next test engine. A class that gains a shared instance
        // needs a line here as well.
        engine::testing::registerReset([] {
            MenuManager::instance.reset();
            RateUS_Popup::instance.reset();
            Sample::instance.reset();
            CardTooltip::instance.reset();
            GenericPopup::instance.reset();
        });
        return true;
    }();
    (void)resetRegistered;

    // The ad facade stops the menu music around a video and starts it again.
    data::Rewards::setMusic(data::Rewards::Controller::menu,
                            {.exists = [] { return static_cast<bool>(MenuManager::instance); },
                             .stopSound = [] { MenuManager::instance->stopSound(); },
                             .startSound = [] { MenuManager::instance->startSound(); }});

    // The facade has raised the counter named by "unlockKey"; the screen shows the new
    // count. Called without a test: an unlock is asked for only from the screen.
    data::Rewards::setGrant(data::rewardTypes::unlockSkin,
                            [] { Sample::instance->afterAdsStatus(); });
}

} // namespace game::frontend
