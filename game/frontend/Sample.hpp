// Sample: the character selection screen's controller and shared instance. The characters
// are cards of a carousel; for the card that comes to rest in front it shows the watch
// button (still locked: videos left to watch, on a badge), the select button (unlocked) or
// the selected marker (the chosen character). Selecting stores "skinNum" and swaps the
// menu's model.
#pragma once

#include "game/frontend/CardDeckInterface.hpp"
#include "game/frontend/MenuManager.hpp"

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/ui/Button.hpp"
#include "engine/ui/Image.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <vector>

namespace game::frontend {

class Sample : public engine::Behaviour {
public:
    // The screen of the latest load; set in awake, never cleared.
    static engine::Ref<Sample> instance;

    // The carousel showing the characters, one template card per character.
    engine::Ref<CardDeckInterface> cardDeck;
    // The caption: the scene's prefix followed by the front character's description.
    engine::Ref<engine::Text> selectedCardText;
    // Step to the next or previous scene of the build order; optional.
    engine::Ref<engine::Button> nextSampleBtn;
    engine::Ref<engine::Button> prevSampleBtn;
    // The caption's prefix, taken from selectedCardText on the first frame.
    std::string sampleDescription;
    // The skin number of the character in front.
    int currentCardFront = 0;
    // Per character, in the carousel's template order: the name of its unlock counter in
    // the preference store, and the count at which it is unlocked (0: free from the start).
    std::vector<std::string> adsKey;
    std::vector<int> adsRequrired;
    // The watch button, the select button and the selected marker.
    engine::Ref<engine::GameObject> adsButton;
    engine::Ref<engine::GameObject> selectButton;
    engine::Ref<engine::GameObject> selectedBtn;
    // The badge with the number of videos still needed.
    engine::Ref<engine::Image> requiredAdsSpan;
    engine::Ref<engine::Text> requiredAds;
    // The menu of the same scene, which shows the chosen character's model.
    engine::Ref<MenuManager> menu;

    void awake() override;
    // Gives the first character its watched video, makes sure "skinNum" exists, takes the
    // caption's prefix and listens to the carousel.
    void start() override;
    // Reads the card in front when a drag ends; the arrow keys step the carousel back and
    // forward.
    void update() override;

    // A deck position came to rest in front: shows its controls and caption.
    void OnCardChanged(int cardIndex);
    // Asks for an unlock video for the character in front, when one is ready.
    void watchAd();
    // An unlock video was watched to the end and its counter raised: shows the new count.
    void afterAdsStatus();
    // Chooses the character in front.
    void onclickSelect();
    // Load the scene one before or after the active one in the build order.
    void OnPrevClick();
    void OnNextClick();

private:
    // The counter and the required count of `character`; false (logged) when the scene's
    // lists have no entry for it.
    bool unlockState(int character, int& counter, int& required) const;
    void showLocked(int remaining);
    void showUnlocked();

    bool deckWasSwiping_ = false; // the carousel's drag as this screen last saw it
};

} // namespace game::frontend
