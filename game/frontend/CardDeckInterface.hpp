// CardDeckInterface: a 3D carousel of cards seen through the main camera, the base of the
// three layouts. On its first frame it deals one copy of each template card over a short
// intro; every frame it lays the copies out (the layout's ReArrangeCards), follows the
// pointer (drag the deck sideways, tap a card to bring it to the front, hover the front
// card for the tooltip) and, unless a drag is on, glides toward the current position (the
// layout's IndexUpdate), reporting each arrival through OnCardSelected.
//
// Deck positions and card numbers: `index`, `offsett` and the callback's argument are
// deck positions; GetCurrentIndex, SetCurrentIndex, GetCard, GetCurrentCard and a card's
// id are card numbers. DESCENDING deals template k to position k; ASCENDING deals
// template n − 1 − k to position k.
#pragma once

#include "game/frontend/Card.hpp"

#include "engine/core/base/Ray.hpp"
#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"

#include <glm/glm.hpp>

#include <array>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

namespace game::frontend {

enum class SORTING_MODE { ASCENDING = 0, DESCENDING = 1 };

class CardDeckInterface : public engine::Behaviour {
public:
    // Depth in front of the main camera at which a pointer becomes a world point (world
    // units).
    static constexpr float CAMERA_TO_CARD_DISTANCE = 2;

    // --- settings, from the scene ---
    SORTING_MODE sortingMode = SORTING_MODE::DESCENDING; // How the card is sorted
    float tooltipTriggerTime = 2;          // Hover time before tooltip shown (seconds)
    float cardSpacing = 1;                 // Spacing between cards (world units)
    float introDuration = 1;               // Duration of intro animation (seconds)
    float cardMoveSpeed = 1;               // Card move speed: part of the way per frame, × 0.1
    int startingIndex = 0;                 // Starting card index (a deck position)
    std::vector<engine::Ref<Card>> _cards; // Put your cards here (the templates)

    // Called with `index` each time the glide arrives there; set by the deck's user.
    std::function<void(int)> OnCardSelected;

    // --- state: written by the deck, read by the layouts and the deck's user ---
    std::vector<engine::Ref<Card>> cards; // dealt copies by deck position; may hold empties
    bool loop = false;                    // dragging wraps around the ends
    float sizeX = 0;                      // cardSpacing × templates (world units)
    float offsett = 0;                    // scroll position, in deck positions
    int index = 0;                        // the deck position glided to
    bool isSwiping = false;               // a drag is in progress
    glm::vec3 touchBeginPoint{0};         // pointer world point at the press
    float startingOffsett = 0;            // offsett × cardSpacing at the press
    float tooltipDetectTimer = 0;         // hover time on the front card (seconds)
    bool isAnimating = false;             // the intro is dealing cards

    // The number of template cards.
    [[nodiscard]] int Size() const;
    // The card number in front.
    [[nodiscard]] int GetCurrentIndex() const;
    // Makes card number `value` current; outside the deck it is ignored, or wraps to the
    // other end in a looping deck.
    void SetCurrentIndex(int value);
    // The template in front; none while the intro runs.
    [[nodiscard]] engine::Ref<Card> GetCurrentCard() const;
    // The template of card number `id`; none outside the deck or while the intro runs.
    [[nodiscard]] engine::Ref<Card> GetCard(int id) const;
    // Deals a copy of `inspectorCard` as the newest deck position (an empty entry when the
    // template is missing) and glides toward it.
    void AddCard(engine::Ref<Card> inspectorCard);

    void awake() override;
    void start() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;

    // Layout hooks: Init once as the deck starts, ReArrangeCards every frame to place the
    // cards from offsett, IndexUpdate every frame without a drag to glide toward index.
    virtual void Init() = 0;
    virtual void ReArrangeCards() = 0;
    virtual void IndexUpdate();

protected:
    // Calls OnCardSelected with `index` when it is set.
    void arrived();
    // Clamps index into the dealt positions; false when nothing is dealt.
    bool clampIndex();
    // The wheel's and the ring's glide: by the shortest turn of the angle.
    void angularIndexUpdate();

private:
    engine::Coroutine intro();
    void handlePointer();
    void press(glm::vec3 point);
    void release(const engine::Ray& ray);
    void dragStep(glm::vec3 point);
    void hover(const engine::Ray& ray);
    [[nodiscard]] int templateIndex(const Card* inspectorCard) const;

    int dealt_ = 0;                        // templates dealt by the intro so far
    engine::CoroutineId introRoutine_ = 0; // the running intro, 0 when none
    bool duplicate_ = false;               // a second deck on this object: it stays idle
};

} // namespace game::frontend

namespace engine {
template <class E> struct EnumNames;
template <> struct EnumNames<game::frontend::SORTING_MODE> {
    static constexpr std::array<std::pair<std::string_view, game::frontend::SORTING_MODE>, 2>
        values{{{"ASCENDING", game::frontend::SORTING_MODE::ASCENDING},
                {"DESCENDING", game::frontend::SORTING_MODE::DESCENDING}}};
};
} // namespace engine
