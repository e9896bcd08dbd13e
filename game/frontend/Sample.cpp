/*
 * Runs the character selection: which card is in front, whether it is unlocked and what choosing
 * it does. The carousel reports a resting card to OnCardChanged, which turns the position into a
 * character number, compares the stored counter with the required count and shows the matching
 * controls. watchAd, afterAdsStatus and onclickSelect then work on the currentCardFront it stored.
 */
#include "game/frontend/Sample.hpp"

#include "game/ads/AdsManager.hpp"
#include "game/data/Keys.hpp"
#include "game/data/Rewards.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/frame/SceneManager.hpp"
#include "engine/core/object/Scene.hpp"
#include "engine/input/Input.hpp"
#include "engine/services/PlayerPrefs.hpp"

#include <string>

namespace game::frontend {

using engine::Log;
using engine::PlayerPrefs;

engine::Ref<Sample> Sample::instance;

namespace {

// Accepts a control the scene left unset, so the callers need no test of their own.
void setShown(const engine::Ref<engine::GameObject>& object, bool shown) {
    if (object)
        object->setActive(shown);
}

} // namespace

void Sample::awake() {
    instance = this;
}

void Sample::start() {
    // A stored count of 1 unlocks the first character as long as its adsRequrired entry is 0 or 1.
    if (adsKey.empty())
        Log::error("Sample has no adsKey entries; no character can be unlocked.", this);
    else
        PlayerPrefs::setInt(adsKey.front(), 1);
    // Both lists are read with the same index; after a mismatch unlockState refuses a character
    // that lacks an entry in either.
    if (adsKey.size() != adsRequrired.size())
        Log::error("Sample has " + std::to_string(adsKey.size()) + " adsKey and " +
                       std::to_string(adsRequrired.size()) +
                       " adsRequrired entries; they go one per character.",
                   this);
    if (!PlayerPrefs::hasKey(data::keys::skinNum))
        PlayerPrefs::setInt(data::keys::skinNum, 0);
    // The listeners hold this reference and test it on each call, so a call that finds the screen
    // gone does nothing.
    const engine::Ref<Sample> self(this);
    if (nextSampleBtn)
        nextSampleBtn->onClick.addListener([self] {
            if (self)
                self->OnNextClick();
        });
    if (prevSampleBtn)
        prevSampleBtn->onClick.addListener([self] {
            if (self)
                self->OnPrevClick();
        });
    // Taken before the first caption is written, because OnCardChanged replaces the label's text
    // and a later read would pull a description into the prefix.
    if (selectedCardText)
        sampleDescription = selectedCardText->text();
    if (cardDeck)
        cardDeck->OnCardSelected = [self](int cardIndex) {
            if (self)
                self->OnCardChanged(cardIndex);
        };
    else
        Log::error("Sample has no cardDeck to show the characters on.", this);
}

void Sample::update() {
    if (!cardDeck)
        return;
    // A drag stopped at either end leaves the deck already resting on the end card, so no
    // arrival follows it: take the card in front from the drag itself. A drag that glides
    // on is read when it arrives.
    const bool swiping = cardDeck->isSwiping;
    // The end of a drag is the frame where the flag was set last time and is clear now, so
    // deckWasSwiping_ may be updated only after this test.
    if (deckWasSwiping_ && !swiping && cardDeck->offsett == float(cardDeck->index))
        OnCardChanged(cardDeck->index);
    deckWasSwiping_ = swiping;
    if (engine::Input::getKeyUp(engine::KeyCode::LeftArrow))
        cardDeck->SetCurrentIndex(cardDeck->GetCurrentIndex() - 1);
    if (engine::Input::getKeyUp(engine::KeyCode::RightArrow))
        cardDeck->SetCurrentIndex(cardDeck->GetCurrentIndex() + 1);
}

// counter and required are written only when the result is true, so callers leave at once on
// false.
bool Sample::unlockState(int character, int& counter, int& required) const {
    if (character < 0 || std::size_t(character) >= adsKey.size() ||
        std::size_t(character) >= adsRequrired.size()) {
        Log::error("Sample has no adsKey/adsRequrired entry for character " +
                       std::to_string(character) + ".",
                   this);
        return false;
    }
    counter = PlayerPrefs::getInt(adsKey[std::size_t(character)]);
    required = adsRequrired[std::size_t(character)];
    return true;
}

void Sample::showLocked(int remaining) {
    if (requiredAdsSpan)
        requiredAdsSpan->gameObject().setActive(true);
    if (requiredAds)
        requiredAds->setText(std::to_string(remaining));
    setShown(selectButton, false);
    setShown(adsButton, true);
    setShown(selectedBtn, false);
}

void Sample::showUnlocked() {
    setShown(selectButton, true);
    setShown(adsButton, false);
    if (requiredAdsSpan)
        requiredAdsSpan->gameObject().setActive(false);
}

void Sample::OnCardChanged(int cardIndex) {
    // Deck positions run opposite to the lists: with 5 characters, position 0 is character 4 and
    // position 4 is character 0. The length of adsRequrired stands for the number of cards, so the
    // two must match.
    currentCardFront = static_cast<int>(adsRequrired.size()) - 1 - cardIndex;
    Log::info(std::to_string(currentCardFront));
    int counter = 0;
    int required = 0;
    if (!unlockState(currentCardFront, counter, required))
        return;
    // With 3 required and 1 watched the badge shows 2; equal counts unlock.
    if (counter < required) {
        showLocked(required - counter);
    } else {
        showUnlocked();
        const bool chosen = currentCardFront == PlayerPrefs::getInt(data::keys::skinNum);
        // showUnlocked has just shown the select button; for the character already chosen the
        // marker takes its place.
        if (chosen)
            setShown(selectButton, false);
        setShown(selectedBtn, chosen);
    }
    if (cardDeck)
        if (const Card* front = cardDeck->GetCurrentCard().get(); front && selectedCardText)
            selectedCardText->setText(sampleDescription + front->tooltipMessage);
}

void Sample::watchAd() {
    auto ads = ads::AdsManager::instanceOrWarn("IsRewardedAd");
    if (!ads || !ads->IsRewardedAd())
        return;
    // OnCardChanged stores the number before unlockState checks it, so it can be out of range
    // here.
    if (currentCardFront < 0 || std::size_t(currentCardFront) >= adsKey.size()) {
        Log::error("Sample has no adsKey entry for character " + std::to_string(currentCardFront) +
                       "; no video is asked for.",
                   this);
        return;
    }
    // The counter's name must be stored before the request, because the request itself names no
    // character and the facade raises the counter named here.
    PlayerPrefs::setString(data::keys::unlockKey, adsKey[std::size_t(currentCardFront)]);
    ads->ShowRewardedAdd(std::string(data::rewardTypes::unlockSkin), 0);
}

void Sample::afterAdsStatus() {
    int counter = 0;
    int required = 0;
    if (!unlockState(currentCardFront, counter, required))
        return;
    // The selected marker is already hidden from the locked state.
    if (counter >= required)
        showUnlocked();
    else
        showLocked(required - counter);
}

void Sample::onclickSelect() {
    // Read before the new number is stored below; otherwise both arguments would be equal and the
    // old model would not be hidden.
    const int previous = PlayerPrefs::getInt(data::keys::skinNum);
    if (menu)
        menu->characterChanged(previous, currentCardFront);
    else
        Log::error("Sample has no menu to show the chosen character's model.", this);
    setShown(selectButton, false);
    setShown(selectedBtn, true);
    PlayerPrefs::setInt(data::keys::skinNum, currentCardFront);
}

void Sample::OnPrevClick() {
    const int active = engine::SceneManager::activeScene().buildIndex();
    if (active > 0)
        engine::SceneManager::loadScene(active - 1);
}

void Sample::OnNextClick() {
    const int active = engine::SceneManager::activeScene().buildIndex();
    // Stepping forward ends at build index 3: from 2 it loads 3, from 3 it does nothing.
    if (active <= 2)
        engine::SceneManager::loadScene(active + 1);
}

} // namespace game::frontend
