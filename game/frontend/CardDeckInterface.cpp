/*
 * Runs a card carousel: copies of the template cards in _cards are dealt one by one into cards,
 * and a fractional deck position, offsett, then glides towards the whole position in index. Each
 * frame lays the cards out, reads the pointer and, unless a drag is under way, advances the glide.
 * Drags write both offsett and index, while taps and SetCurrentIndex change index alone and leave
 * the movement to the glide. Deck positions and template numbers run in opposite directions when
 * the sorting mode is ASCENDING, so values must be converted between the two.
 */
#include "game/frontend/CardDeckInterface.hpp"

#include "game/frontend/CardDeckMath.hpp"
#include "game/frontend/CardTooltip.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"
#include "engine/core/object/Transform.hpp"
#include "engine/core/scene/Prefab.hpp"
#include "engine/input/Input.hpp"
#include "engine/physics/Physics.hpp"
#include "engine/render/Camera.hpp"
#include "engine/services/Time.hpp"

#include <cmath>

namespace game::frontend {

using engine::Input;
using engine::Log;

namespace {
// Where a dealt copy waits until the next layout pass places it: out of view.
constexpr glm::vec3 kOutOfView{999999, 999999, 999999};
// A held mouse drags once it has moved this far (squared, world units at card depth).
constexpr float kDragThreshold2 = 0.01f;
} // namespace

// Counts templates, not dealt copies, so it gives the full number even while the intro is still
// filling cards.
int CardDeckInterface::Size() const {
    return static_cast<int>(_cards.size());
}

// Turns the deck position into a template number. With 5 cards in ASCENDING mode, position 0 is
// template 4.
int CardDeckInterface::GetCurrentIndex() const {
    return sortingMode == SORTING_MODE::DESCENDING ? index : Size() - 1 - index;
}

// Takes a template number, the reverse of GetCurrentIndex. With 5 cards, ASCENDING and loop on, 5
// becomes -1, which wraps to position 4 and so selects template 0. Without loop an out-of-range
// value changes nothing, and an empty deck ignores every value.
void CardDeckInterface::SetCurrentIndex(int value) {
    if (sortingMode == SORTING_MODE::ASCENDING)
        value = Size() - 1 - value;
    if (loop) {
        if (value < 0)
            value = Size() - 1;
        if (value > Size() - 1)
            value = 0;
    }
    if (value >= 0 && value < Size())
        index = value;
}

engine::Ref<Card> CardDeckInterface::GetCurrentCard() const {
    return GetCard(GetCurrentIndex());
}

// Gives the template, not its dealt copy, and nothing while the intro runs.
engine::Ref<Card> CardDeckInterface::GetCard(int id) const {
    if (isAnimating || id < 0 || id >= Size())
        return {};
    return _cards[std::size_t(id)];
}

// Matches by identity, so a card that is not one of the templates gives -1.
int CardDeckInterface::templateIndex(const Card* inspectorCard) const {
    for (std::size_t i = 0; i < _cards.size(); ++i)
        if (_cards[i].get() == inspectorCard)
            return static_cast<int>(i);
    return -1;
}

void CardDeckInterface::AddCard(engine::Ref<Card> inspectorCard) {
    engine::Ref<Card> copy;
    if (const Card* original = inspectorCard.get()) {
        engine::GameObject* object = engine::instantiate(original->gameObject());
        if (object) {
            object->transform().setParent(&transform(), true);
            object->transform().setPosition(kOutOfView);
            if (Card* card = object->getComponent<Card>()) {
                card->id = templateIndex(original);
                copy = card;
            }
        }
    }
    // Pushed even when no copy could be made, so later cards keep their deck positions; an entry
    // in cards can therefore be empty.
    cards.push_back(copy);
    // The newest card becomes the target, so the glide follows the deal during the intro.
    index = static_cast<int>(cards.size()) - 1;
}

void CardDeckInterface::awake() {
    // One deck per object: a second one, of whatever layout, stays idle.
    for (const CardDeckInterface* deck : gameObject().getComponents<CardDeckInterface>()) {
        // Reaching itself first means no other deck comes before it, so this one stays active.
        if (deck == this)
            break;
        duplicate_ = true;
        Log::error("'" + gameObject().path() + "' already has a card deck; this one is left idle.",
                   this);
        setEnabled(false);
        return;
    }
}

void CardDeckInterface::start() {
    if (duplicate_)
        return;
    cards.clear();
    sizeX = cardSpacing * float(Size());
    offsett = 0;
    index = 0;
    Init();
    isSwiping = false;
    isAnimating = false;
    if (_cards.empty())
        Log::error("The card deck has no template cards; there is nothing to show.", this);
    dealt_ = 0;
    introRoutine_ = startCoroutine(intro());
}

void CardDeckInterface::onEnable() {
    // An intro cut short by hiding the deck goes on where it stopped.
    if (isAnimating && !introRoutine_)
        introRoutine_ = startCoroutine(intro());
}

void CardDeckInterface::onDisable() {
    // Hiding the object stops its routines anyway; disabling the deck alone does the same.
    stopCoroutine(introRoutine_);
    // onEnable restarts the intro only when this is 0 and isAnimating is still true.
    introRoutine_ = 0;
}

engine::Coroutine CardDeckInterface::intro() {
    isAnimating = true;
    const int n = Size();
    while (dealt_ < n) {
        // Advanced before the wait, so an intro resumed after an interruption goes on with the
        // next card and deals none twice.
        const int i = dealt_++;
        // ASCENDING deals the templates backwards (4, 3, 2, 1, 0 for five), which is the order
        // GetCurrentIndex assumes.
        AddCard(_cards[std::size_t(sortingMode == SORTING_MODE::DESCENDING ? i : n - 1 - i)]);
        co_await engine::waitForSeconds(introDuration / float(n));
    }
    // startingIndex is a deck position, not a template number.
    index = startingIndex;
    isAnimating = false;
    introRoutine_ = 0;
}

void CardDeckInterface::update() {
    // The layout comes first, so it shows the offset left by the previous frame's drag or glide.
    ReArrangeCards();
    handlePointer();
    if (!isSwiping)
        IndexUpdate();
}

void CardDeckInterface::handlePointer() {
    const engine::Camera* camera = engine::Camera::main();
    if (!camera)
        return;
    auto worldPoint = [camera](glm::vec2 screen) {
        return camera->screenToWorldPoint({screen, CAMERA_TO_CARD_DISTANCE});
    };
    if (Input::touchCount() > 0) {
        const engine::Touch touch = Input::getTouch(0);
        const engine::Ray ray = camera->screenPointToRay(touch.position);
        switch (touch.phase) {
        case engine::TouchPhase::Began:
            press(worldPoint(touch.position));
            break;
        // Touch has no distance threshold: one Moved phase makes it a drag, and its release then
        // selects nothing.
        case engine::TouchPhase::Moved:
            dragStep(worldPoint(touch.position));
            break;
        case engine::TouchPhase::Ended:
            release(ray);
            break;
        case engine::TouchPhase::Canceled:
            // The system took the finger away: the drag ends where it is, nothing is tapped.
            isSwiping = false;
            break;
        case engine::TouchPhase::Stationary:
            break;
        }
    } else {
        const glm::vec2 mouse = Input::mousePosition();
        const engine::Ray ray = camera->screenPointToRay(mouse);
        if (Input::getMouseButtonDown(0))
            press(worldPoint(mouse));
        if (Input::getMouseButton(0)) {
            const glm::vec3 p = worldPoint(mouse);
            const glm::vec3 d = p - touchBeginPoint;
            if (glm::dot(d, d) > kDragThreshold2)
                dragStep(p);
        }
        if (Input::getMouseButtonUp(0))
            release(ray);
        hover(ray);
    }
    // With loop on, a drag may round to a position outside the deck, so index is brought back into
    // range before the glide uses it.
    const int n = Size();
    if (n > 0)
        index = deckmath::wrapIndex(index, n);
}

// Keeps the starting offset in world units, so that dragStep can add the pointer's travel to it
// directly.
void CardDeckInterface::press(glm::vec3 point) {
    touchBeginPoint = point;
    startingOffsett = offsett * cardSpacing;
}

// A release without a drag is a tap. The card's id is a template number, so it goes through
// SetCurrentIndex rather than straight into index.
void CardDeckInterface::release(const engine::Ray& ray) {
    if (!isSwiping) {
        engine::RaycastHit hit;
        if (engine::Physics::raycast(ray, hit) && hit.gameObject)
            if (const Card* card = hit.gameObject->getComponent<Card>())
                SetCurrentIndex(card->id);
    }
    isSwiping = false;
}

void CardDeckInterface::dragStep(glm::vec3 point) {
    if (cardSpacing == 0)
        return; // no spacing: a drag has no deck positions to cross
    // With a spacing of 2, a press at offset 1 starts from 2; dragging 3.2 to the right gives 5.2
    // / 2 = 2.6, so index becomes 3.
    offsett = (startingOffsett + (point.x - touchBeginPoint.x)) / cardSpacing;
    if (!loop) {
        const float top = float(Size() - 1);
        if (offsett > top)
            offsett = top;
        if (offsett < 0)
            offsett = 0;
    }
    isSwiping = true;
    index = deckmath::roundHalfEven(offsett);
}

// Time gathers only while the pointer stays on the front card; a frame spent elsewhere hides the
// tooltip and starts the wait again.
void CardDeckInterface::hover(const engine::Ray& ray) {
    CardTooltip* tooltip = CardTooltip::instance.get();
    if (!tooltip)
        return;
    engine::RaycastHit hit;
    const Card* card = nullptr;
    if (engine::Physics::raycast(ray, hit) && hit.gameObject)
        card = hit.gameObject->getComponent<Card>();
    // The front card: its number, not its deck position, is what a card's id holds.
    if (card && card->id == GetCurrentIndex()) {
        tooltipDetectTimer += engine::Time::deltaTime();
        if (tooltipDetectTimer > tooltipTriggerTime) {
            tooltip->SetMessage(card->tooltipMessage);
            tooltip->gameObject().setActive(true);
            tooltip->MoveTo(Input::mousePosition());
        }
    } else {
        tooltip->gameObject().setActive(false);
        tooltipDetectTimer = 0;
    }
}

// Reports the deck position, not the template number. It can also fire during the intro, when
// GetCurrentCard still gives nothing.
void CardDeckInterface::arrived() {
    if (OnCardSelected)
        OnCardSelected(index);
}

// Limits index to the cards dealt so far, which are fewer than Size() during the intro; false
// means none is dealt yet.
bool CardDeckInterface::clampIndex() {
    const int top = static_cast<int>(cards.size()) - 1;
    if (top < 0)
        return false;
    if (index < 0)
        index = 0;
    if (index > top)
        index = top;
    return true;
}

void CardDeckInterface::IndexUpdate() {
    if (!clampIndex())
        return;
    const float t = float(index);
    if (offsett == t)
        return;
    // Each step covers the fraction k of the remaining distance and would only creep up on the
    // target, hence the snap below 0.01. With k at 0.5, a move from 0 to 1 snaps on the seventh
    // step, when 0.0078 is left.
    const float k = deckmath::glideFactor(cardMoveSpeed);
    if (offsett < t) {
        offsett += (t - offsett) * k;
        if (t - offsett < 0.01f) {
            offsett = t;
            arrived();
        }
    }
    if (offsett > t) {
        offsett += (t - offsett) * k;
        if (offsett - t < 0.01f) {
            offsett = t;
            arrived();
        }
    }
}

// The same glide on a ring, taking the shorter way round. With 8 cards, going from position 0 to 7
// turns back 45 degrees instead of forward 315.
void CardDeckInterface::angularIndexUpdate() {
    if (!clampIndex())
        return;
    const float m = float(cards.size());
    const float target = float(index) / m * 360;
    const float current = offsett / m * 360;
    if (current == target)
        return;
    float a =
        current + deckmath::shortestTurn(current, target) * deckmath::glideFactor(cardMoveSpeed);
    if (std::abs(deckmath::shortestTurn(a, target)) < 0.01f) {
        arrived();
        a = target;
    }
    // May leave 0 … m: the layouts read it through sine and cosine only.
    offsett = a / 360 * m;
}

} // namespace game::frontend
