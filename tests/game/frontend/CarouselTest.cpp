// The card carousel: its arithmetic on plain numbers, then decks of each layout on a small
// scene seen through a camera at the origin, driven by simulated mouse and touch input.
#include "../ads/AdsTestScenes.hpp"

#include "game/frontend/CardDeckInterface.hpp"
#include "game/frontend/CardDeckLayouts.hpp"
#include "game/frontend/CardDeckMath.hpp"
#include "game/frontend/CardTooltip.hpp"

#include "engine/input/Input.hpp"
#include "engine/render/Camera.hpp"
#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

namespace deckmath = game::frontend::deckmath;
using engine::Input;
using game::frontend::CardDeckInterface;
using game::frontend::CardTooltip;

// ------------------------------------------------------------------ arithmetic

TEST(CarouselMath, ShortestTurnTakesTheNearWayRound) {
    struct Case {
        float from, to, turn;
    };
    // The turn is signed degrees and never more than half a circle: 270 to 0 is +90, not -270. An
    // exact half turn is +180 from either side. Angles beyond one circle are reduced first, so 720
    // to 90 is 90.
    for (const Case c : {Case{270, 0, 90}, Case{0, 270, -90}, Case{10, 350, -20}, Case{350, 10, 20},
                         Case{0, 180, 180}, Case{180, 0, 180}, Case{90, 90, 0}, Case{-30, 30, 60},
                         Case{720, 90, 90}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        EXPECT_FLOAT_EQ(deckmath::shortestTurn(c.from, c.to), c.turn);
    }
}

TEST(CarouselMath, FrontIndexRoundsTiesToEvenAndWrapsIntoTheDeck) {
    struct Round {
        float value;
        int nearest;
    };
    // Ties go to the even neighbour, so 2.5 and 1.5 both give 2, unlike std::round, which moves
    // ties away from zero.
    for (const Round r : {Round{2.5f, 2}, Round{3.5f, 4}, Round{-2.5f, -2}, Round{0.5f, 0},
                          Round{1.5f, 2}, Round{1.49f, 1}, Round{1.51f, 2}})
        EXPECT_EQ(deckmath::roundHalfEven(r.value), r.nearest) << r.value;

    struct Wrap {
        int index, n, wrapped;
    };
    // Only one deck length is made up below zero: -1 of 4 becomes 3, but -6 becomes -2, still
    // outside the deck. Callers must not pass an index below -n and expect a valid position.
    for (const Wrap w : {Wrap{-1, 4, 3}, Wrap{4, 4, 0}, Wrap{2, 4, 2}, Wrap{9, 4, 1},
                         Wrap{-6, 4, -2}, Wrap{0, 1, 0}})
        EXPECT_EQ(deckmath::wrapIndex(w.index, w.n), w.wrapped) << w.index << " of " << w.n;
}

TEST(CarouselMath, LayoutsPutTheScrollPositionInFront) {
    // Curved row of 4 cards 1 apart: front bowed towards the camera, half a row away bowed
    // back, higher positions towards -x.
    EXPECT_NEAR(deckmath::curvedRow(1, 1, 1, 4, 3).z, -3, 1e-5);
    // Arguments are the card's position, the scroll position, spacing, card count and bow.
    // Position 3 seen from scroll 1 is two cards away, so x is -2, and z has gone from -3 through
    // 0 at one card to +3.
    EXPECT_NEAR(deckmath::curvedRow(1, 1, 1, 4, 3).x, 0, 1e-6);
    EXPECT_NEAR(deckmath::curvedRow(3, 1, 1, 4, 3).z, 3, 1e-5);
    EXPECT_NEAR(deckmath::curvedRow(3, 1, 1, 4, 3).x, -2, 1e-6);
    EXPECT_NEAR(deckmath::curvedRow(2, 1, 1, 4, 3).z, 0, 1e-5);
    // Wheel: front at the bottom with its small depth step; ring: front nearest the camera.
    const glm::vec3 w = deckmath::wheel(2, 2, 4, 5);
    EXPECT_NEAR(w.x, 0, 1e-5);
    EXPECT_NEAR(w.y, -5, 1e-5);
    EXPECT_NEAR(w.z, 0.01f, 1e-6);
    EXPECT_NEAR(deckmath::wheel(3, 2, 4, 5).x, -5, 1e-5); // a quarter turn on
    // With four cards each step is 90 degrees, so a card two positions from the front lies
    // diametrically opposite, at z = +5.
    const glm::vec3 r = deckmath::ring(1, 1, 4, 5);
    EXPECT_NEAR(r.x, 0, 1e-5);
    EXPECT_NEAR(r.z, -5, 1e-5);
    EXPECT_NEAR(deckmath::ring(3, 1, 4, 5).z, 5, 1e-5); // opposite side
    // The factor is held within 0..1. Above 1 a glide would overshoot its target, and below 0 it
    // would move away from it; the zero tolerance demands the exact limits.
    EXPECT_NEAR(deckmath::glideFactor(20), 1, 0);
    EXPECT_NEAR(deckmath::glideFactor(-1), 0, 0);
}

// ------------------------------------------------------------------ decks on a scene

struct DeckScene {
    std::string layout = "frontend.SimpleCurvedCardDeck";
    // DESCENDING deals the templates in list order, ASCENDING from last to first.
    std::string sortingMode = "DESCENDING";
    int cards = 3;
    // A position in the dealt row, not a template number: with ASCENDING, position 0 holds the
    // last template.
    int startingIndex = 0;
    // The time for the whole deal, shared among the cards: 0.9 seconds for three cards deals one
    // every 0.3 seconds, the first at once.
    float introDuration = 0.3f;
    bool tooltip = false;
    bool missingSecond = false; // the second template entry is empty
};

// A camera at the origin looking down +z at a deck 2 units away (the pointer's depth), so
// a pointer's world x moves the deck one position per unit.
nlohmann::json deckScene(const DeckScene& s) {
    using nlohmann::json;
    json templates = json::array();
    json refs = json::array();
    for (int i = 0; i < s.cards; ++i) {
        // The name must match the path built below. The collider is 0.8 wide against a spacing of
        // 1, so a card at x = -1 is hit from -1.4 to -0.6 and neighbours never overlap.
        templates.push_back(
            {{"name", "Card" + std::to_string(i)},
             {"components",
              {{{"type", "frontend.Card"}, {"tooltipMessage", "card " + std::to_string(i)}},
               {{"type", "BoxCollider"}, {"size", {0.8, 1, 0.05}}}}}});
        refs.push_back(s.missingSecond && i == 1 ? json(nullptr)
                                                 : json("Templates/Card" + std::to_string(i)));
    }
    json deck = {{"type", s.layout},          {"sortingMode", s.sortingMode},
                 {"cardSpacing", 1},          {"introDuration", s.introDuration},
                 {"cardMoveSpeed", 1},        {"startingIndex", s.startingIndex},
                 {"tooltipTriggerTime", 0.5}, {"_cards", refs}};
    // A flat row keeps every card at the deck's depth, so the points made by the fixture's
    // screen() land on the cards they are meant for. The wheel and ring take a radius instead.
    if (s.layout == "frontend.SimpleCurvedCardDeck")
        deck["curveStrength"] = 0;
    else
        deck["radius"] = 1;
    // Templates are inactive, so they neither show nor take pointer hits; only the dealt copies
    // do. Deck must stay the third object, as a later test adds a component to it by that index.
    json objects = {
        {{"name", "Camera"}, {"tag", "MainCamera"}, {"components", {{{"type", "Camera"}}}}},
        {{"name", "Templates"}, {"active", false}, {"children", templates}},
        {{"name", "Deck"}, {"position", {0, 0, 2}}, {"components", {deck}}}};
    // The canvas is appended last so that the indexes of the other objects do not shift.
    if (s.tooltip) {
        json text = {{"name", "Text"},
                     {"components", {{{"type", "RectTransform"}}, {{"type", "Text"}}}}};
        json tooltip = {
            {"name", "Tooltip"},
            {"components", {{{"type", "RectTransform"}}, {{"type", "frontend.CardTooltip"}}}},
            {"children", {text}}};
        objects.push_back(
            {{"name", "Canvas"}, {"components", {{{"type", "Canvas"}}}}, {"children", {tooltip}}});
    }
    return {{"objects", objects}};
}

// Loads a deck scene into `h` and runs until the intro is over and the deck rests.
CardDeckInterface* restingDeck(engine::testing::Harness& h, const DeckScene& s) {
    // For tests that loop over layouts or modes with a harness of their own. The fixture's deck
    // stays null there, so they must use the returned pointer, which belongs to the scene and dies
    // with it.
    EXPECT_EQ(h.loadScene(deckScene(s)), "");
    h.runFrames(1);
    auto* d = h.component<CardDeckInterface>("Deck");
    // Comparing floats exactly is sound here because a glide ends by setting offsett to the index
    // itself.
    EXPECT_TRUE(h.runUntil([d] { return !d->isAnimating && d->offsett == float(d->index); }, 5));
    return d;
}

// Holds one scene and records each position the deck reports on arriving. Call load first, as deck
// is null until then and screen() needs the scene's camera. Then settle waits out the intro and
// empties the record, so that what follows counts only the test's own moves. Use framesToArrival
// after a move to time its glide.
class Carousel : public testing::Test {
protected:
    void load(const DeckScene& s) {
        ASSERT_EQ(h.loadScene(deckScene(s)), "");
        h.runFrames(1);
        deck = h.component<CardDeckInterface>("Deck");
        ASSERT_NE(deck, nullptr);
        // Set after the first frame, so arrivals during the rest of the intro are recorded too;
        // settle drops them.
        deck->OnCardSelected = [this](int i) { arrivals.push_back(i); };
    }
    // Runs until the intro is over and the deck rests.
    void settle() {
        ASSERT_TRUE(h.runUntil(
            [this] { return !deck->isAnimating && deck->offsett == float(deck->index); }, 5));
        // The extra frame lets an arrival reported just after the deck comes to rest land before
        // the list is cleared.
        h.runFrames(1);
        arrivals.clear();
    }
    // The screen point of a world point at the pointer's depth.
    static glm::vec2 screen(float worldX, float worldY = 0) {
        // Projecting at the cards' depth is what makes one world unit of pointer movement equal
        // one deck position.
        return glm::vec2(engine::Camera::main()->worldToScreenPoint(
            {worldX, worldY, CardDeckInterface::CAMERA_TO_CARD_DISTANCE}));
    }
    // Frames until the deck reports an arrival (at most `limit`), or -1; earlier arrivals
    // are forgotten first.
    int framesToArrival(int limit = 400) {
        // Call it straight after the move: an arrival that has already been reported is thrown
        // away here, and the wait would then end in -1.
        arrivals.clear();
        for (int f = 1; f <= limit; ++f) {
            h.runFrames(1);
            if (!arrivals.empty())
                return f;
        }
        return -1;
    }
    // Presses the mouse at `from`, moves to `to` and releases there, a frame apiece.
    void mouseDrag(glm::vec2 from, glm::vec2 to) {
        // Press, move and release fall in separate frames so the deck sees each stage. The release
        // frame already includes one step of the glide, which tests reading offsett afterwards
        // must allow for.
        Input::simulateMouseMove(from);
        Input::simulateMouseDown(0, from);
        h.runFrames(1);
        Input::simulateMouseMove(to);
        h.runFrames(1);
        Input::simulateMouseUp(0, to);
        h.runFrames(1);
    }

    engine::testing::Harness h{adstest::options()};
    CardDeckInterface* deck = nullptr;
    std::vector<int> arrivals;
};

std::vector<int> ids(const CardDeckInterface& d) {
    std::vector<int> out;
    // An empty position becomes -1, which keeps the list as long as the deck.
    for (const auto& c : d.cards)
        out.push_back(c ? c->id : -1);
    return out;
}

TEST_F(Carousel, IntroDealsOneCopyPerTemplateInTheSortingOrder) {
    load({});
    EXPECT_TRUE(deck->isAnimating);
    // During the deal GetCurrentCard and GetCard return nothing, even for a card already on the
    // table.
    EXPECT_EQ(deck->cards.size(), 1u) << "the first card is dealt at once";
    EXPECT_FALSE(deck->GetCurrentCard());
    EXPECT_FALSE(deck->GetCard(0));
    settle();
    EXPECT_EQ(ids(*deck), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(deck->GetCurrentIndex(), 0);
    EXPECT_EQ(deck->GetCurrentCard().get(), h.component<game::frontend::Card>("Templates/Card0"))
        << "the template, not the copy";
    // The copies hang under the deck, so they move and hide with it.
    for (const auto& c : deck->cards)
        EXPECT_EQ(&c->transform().parent()->gameObject(), &deck->gameObject());
}

TEST_F(Carousel, AscendingDealsInReverseAndCountsCardsFromTheOtherEnd) {
    load({.sortingMode = "ASCENDING"});
    // The intro glides to the newest card; the rest reports the starting position.
    ASSERT_TRUE(h.runUntil([this] { return !deck->isAnimating; }, 5));
    // The callback reports the position in the row, 0, while GetCurrentIndex counts in template
    // order and gives 2.
    ASSERT_TRUE(h.runUntil([this] { return !arrivals.empty() && arrivals.back() == 0; }, 5));
    EXPECT_EQ(ids(*deck), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(deck->index, 0);
    EXPECT_EQ(deck->GetCurrentIndex(), 2);
    // Card number and position mirror each other when ascending: with three cards, card 0 is at
    // position 2 - 0 = 2.
    deck->SetCurrentIndex(0);
    EXPECT_EQ(deck->index, 2);
}

TEST_F(Carousel, MissingTemplateDealsAnEmptyPositionThatStillCounts) {
    load({.missingSecond = true});
    settle();
    EXPECT_EQ(ids(*deck), (std::vector<int>{0, -1, 2}));
    deck->SetCurrentIndex(1);
    // An empty position takes the same 44 frames to reach as a filled one, so the gap keeps its
    // place in the spacing and in the count.
    EXPECT_EQ(framesToArrival(), 44);
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
}

TEST_F(Carousel, StepPastTheEndIsIgnoredOnARowAndWrapsOnAWheel) {
    for (const char* layout :
         {"frontend.SimpleCurvedCardDeck", "frontend.PieCardDeck", "frontend.RingCardDeck"}) {
        SCOPED_TRACE(layout);
        // A harness per layout gives each round a newly loaded deck, resting on the last of its
        // three cards.
        engine::testing::Harness local(adstest::options());
        auto* d = restingDeck(local, {.layout = layout, .startingIndex = 2});
        const bool loops = std::string(layout) != "frontend.SimpleCurvedCardDeck";
        EXPECT_EQ(d->loop, loops);
        d->SetCurrentIndex(d->GetCurrentIndex() + 1);
        EXPECT_EQ(d->index, loops ? 0 : 2);
        d->SetCurrentIndex(-1);
        EXPECT_EQ(d->index, 2) << "a wheel wraps below the first card to the last";
        // The wheel goes to position 0 and not to 7 mod 3 = 1: any index past the end counts as
        // one step over it. The row ignores the call and stays at 2.
        d->SetCurrentIndex(7);
        EXPECT_EQ(d->index, loops ? 0 : 2) << "far outside: a wheel wraps to the first card";
    }
}

TEST_F(Carousel, GlideFromOnePositionAwaySnapsOnThe44thFrame) {
    load({});
    settle();
    // Each frame covers a tenth of the remaining distance. After 43 frames 0.0108 is left and
    // after 44 it is 0.0097, small enough for the deck to snap, so offsett is exactly 1.
    deck->SetCurrentIndex(1);
    EXPECT_EQ(framesToArrival(), 44); // 0.9^44 is the first power below 0.01
    EXPECT_EQ(deck->offsett, 1.0f);
    EXPECT_EQ(arrivals, (std::vector<int>{1}));
    h.runFrames(5);
    EXPECT_EQ(arrivals.size(), 1u) << "at rest the callback is quiet";
    arrivals.clear();
    deck->SetCurrentIndex(0);
    EXPECT_EQ(framesToArrival(), 44) << "the same from above";
}

TEST_F(Carousel, WheelAndRingTurnTheShortWayRound) {
    for (const char* layout : {"frontend.PieCardDeck", "frontend.RingCardDeck"}) {
        SCOPED_TRACE(layout);
        // The local decks report into the fixture's list, so the first layout's arrival must go or
        // the loop below would end at once.
        arrivals.clear();
        engine::testing::Harness local(adstest::options());
        auto* d = restingDeck(local, {.layout = layout, .cards = 4, .startingIndex = 3});
        ASSERT_EQ(d->offsett, 3.0f);
        d->OnCardSelected = [this](int i) { arrivals.push_back(i); };
        d->SetCurrentIndex(0);
        local.runFrames(1);
        // C = 270, T = 0: a tenth of the 90-degree turn forward, not back through 270.
        EXPECT_NEAR(d->offsett, 3.1f, 1e-4);
        float last = d->offsett;
        int frames = 1;
        while (arrivals.empty() && frames < 400) {
            local.runFrames(1);
            ++frames;
            // The arrival frame is left out of the comparison because the snap may bring offsett
            // back into the deck's range, from just under 4 to 0.
            if (arrivals.empty()) {
                EXPECT_GT(d->offsett, last);
                last = d->offsett;
            }
        }
        EXPECT_EQ(arrivals, (std::vector<int>{0}));
        // Adding 4 before taking the remainder accepts either 0 or 4 as the resting value, since
        // both put card 0 in front.
        EXPECT_NEAR(std::fmod(d->offsett + 4, 4.0f), 0, 1e-4);
        EXPECT_LT(frames, 100);
    }
}

TEST_F(Carousel, DragPastTheEndClampsAndTheReleaseGlidesNowhere) {
    load({});
    settle();
    // Dragging towards +x raises offsett. The pull of 2.6 would pass the last position, 2, so it
    // stops there, already equal to index, and no glide or arrival follows.
    mouseDrag(screen(0), screen(2.6f));
    EXPECT_FLOAT_EQ(deck->offsett, 2);
    EXPECT_EQ(deck->index, 2);
    EXPECT_FALSE(deck->isSwiping);
    h.runFrames(3);
    EXPECT_TRUE(arrivals.empty()) << "the release finds the deck already at rest there";
    // And the other way, past the first card.
    mouseDrag(screen(0), screen(-3.4f));
    // From 2 the pull of -3.4 would reach -1.4, which is held at 0.
    EXPECT_FLOAT_EQ(deck->offsett, 0);
    EXPECT_EQ(deck->index, 0);
}

TEST_F(Carousel, DragRoundsTheFrontIndexTiesToEvenThenGlidesThereOnRelease) {
    load({.cards = 4});
    settle();
    struct Case {
        float by;
        int index;
    };
    // Ties are exact only on plain numbers (above); through the screen they are not.
    for (const Case c : {Case{1.6f, 2}, Case{0.4f, 0}, Case{2.7f, 3}, Case{1.4f, 1}}) {
        SCOPED_TRACE(c.by);
        deck->SetCurrentIndex(0);
        // Each round must start at exactly 0, since the drag adds to the current offsett and the
        // checks expect the sum to equal c.by.
        h.runUntil([this] { return deck->offsett == 0.0f; }, 3);
        arrivals.clear();
        Input::simulateMouseMove(screen(0));
        Input::simulateMouseDown(0, screen(0));
        h.runFrames(1);
        Input::simulateMouseMove(screen(c.by));
        h.runFrames(1);
        EXPECT_TRUE(deck->isSwiping);
        EXPECT_NEAR(deck->offsett, c.by, 1e-3);
        // The index follows the drag before the release: at 1.6 it is already 2, at 1.4 it is 1.
        EXPECT_EQ(deck->index, c.index);
        h.runFrames(3);
        EXPECT_NEAR(deck->offsett, c.by, 1e-3) << "no glide while the drag is on";
        Input::simulateMouseUp(0, screen(c.by));
        // A positive count means the deck arrived; -1 would mean the release never let it glide.
        EXPECT_GT(framesToArrival(), 0);
        EXPECT_EQ(arrivals.back(), c.index);
    }
}

TEST_F(Carousel, TapSelectsTheCardButAMovedPressDragsInstead) {
    load({.startingIndex = 1});
    settle();
    // At rest on position 1, the card at position 2 sits one unit towards -x.
    const glm::vec2 card2 = screen(-1);
    Input::simulateMouseMove(card2);
    Input::simulateMouseDown(0, card2);
    h.runFrames(1);
    // The choice between tap and drag is made from how far the pointer moved since the press, so a
    // release on the same point selects the card under it.
    Input::simulateMouseUp(0, card2);
    h.runFrames(1);
    EXPECT_EQ(deck->index, 2);
    ASSERT_GT(framesToArrival(), 0);
    deck->SetCurrentIndex(1);
    ASSERT_GT(framesToArrival(), 0);

    // Moved by 0.2 at card depth and released over card 2: a drag, which selects nothing.
    mouseDrag(screen(-0.9f), screen(-0.7f));
    // The drag takes offsett from 1 to 1.2, which rounds to index 1; the release frame then covers
    // a tenth of 0.2, leaving 1.18.
    EXPECT_NEAR(deck->offsett, 1.18f, 1e-3) << "dragged to 1.2, then a frame's glide back";
    EXPECT_EQ(deck->index, 1);
    ASSERT_GT(framesToArrival(), 0);

    // Moved by less than 0.1: still a tap.
    mouseDrag(screen(-1), screen(-1.05f));
    // A shift of 0.05 leaves offsett at 1, so the first glide step towards 2 gives 1.1.
    EXPECT_EQ(deck->index, 2);
    EXPECT_NEAR(deck->offsett, 1.1f, 1e-3) << "a frame's glide towards 2, not a drag to 0.95";
}

TEST_F(Carousel, TouchDragsAndTapsAndACanceledTouchEndsTheDrag) {
    load({});
    settle();
    Input::simulateTouchDown(0, screen(0));
    h.runFrames(1);
    Input::simulateTouchMove(0, screen(1.2f));
    h.runFrames(1);
    EXPECT_TRUE(deck->isSwiping);
    EXPECT_EQ(deck->index, 1);
    // A cancel brings no release, so the deck must end the swipe by itself; otherwise isSwiping
    // would stay set and block the glide to position 1.
    Input::simulateTouchCancel(0);
    h.runFrames(2);
    EXPECT_FALSE(deck->isSwiping) << "the system took the finger: the deck glides again";
    ASSERT_GT(framesToArrival(), 0);
    EXPECT_EQ(arrivals.back(), 1);

    // A touch that lands and lifts on a card taps it.
    Input::simulateTouchDown(0, screen(-1));
    // The deck rests on position 1 here, so the point at x = -1 is card 2.
    h.runFrames(1);
    Input::simulateTouchUp(0, screen(-1));
    h.runFrames(1);
    EXPECT_EQ(deck->index, 2);
}

TEST_F(Carousel, TooltipShowsAfterTheHoverTimeOnTheFrontCardOnly) {
    for (const char* mode : {"DESCENDING", "ASCENDING"}) {
        SCOPED_TRACE(mode);
        engine::testing::Harness local(adstest::options());
        // With ASCENDING the front card is card 2 although the position is 0, so the expected text
        // comes from GetCurrentIndex.
        auto* d = restingDeck(local, {.sortingMode = mode, .tooltip = true});
        local.runFrames(1);
        ASSERT_TRUE(CardTooltip::instance);
        engine::GameObject& tip = CardTooltip::instance->gameObject();
        EXPECT_FALSE(tip.activeSelf()) << "hidden while the pointer is elsewhere";

        Input::simulateMouseMove(screen(0.1f, 0.1f)); // on the front card
        local.runFrames(1);
        // 0.45 seconds stays under the trigger time of 0.5, and the further 0.1 goes past it.
        local.runSeconds(0.45);
        EXPECT_FALSE(tip.activeSelf());
        EXPECT_GT(d->tooltipDetectTimer, 0.4f);
        local.runSeconds(0.1);
        ASSERT_TRUE(tip.activeSelf());
        const std::string front = "card " + std::to_string(d->GetCurrentIndex());
        EXPECT_EQ(CardTooltip::instance->text->text(), front);

        Input::simulateMouseMove(screen(-1)); // the next card
        local.runFrames(1);
        EXPECT_FALSE(tip.activeSelf());
        // Leaving the front card clears the timer, so hover time is not saved up from one visit to
        // the next.
        EXPECT_EQ(d->tooltipDetectTimer, 0);
        local.runSeconds(1);
        EXPECT_FALSE(tip.activeSelf()) << "never on a card that is not in front";
    }
}

TEST_F(Carousel, HidingTheDeckDuringTheIntroResumesTheDealWhenShownAgain) {
    load({.introDuration = 0.9f});
    // With 0.9 seconds for three cards, the second is dealt at 0.3 and the third would come at
    // 0.6.
    h.runSeconds(0.35); // two cards dealt
    deck->gameObject().setActive(false);
    // Long enough to finish the deal if it went on while hidden. The ids checked below also show
    // that it resumes rather than starting again, which would repeat cards.
    h.runSeconds(2);
    EXPECT_TRUE(deck->isAnimating);
    deck->gameObject().setActive(true);
    settle();
    EXPECT_EQ(ids(*deck), (std::vector<int>{0, 1, 2}));
    EXPECT_TRUE(deck->GetCurrentCard());
}

TEST_F(Carousel, ASecondDeckOnTheSameObjectStaysIdle) {
    nlohmann::json scene = deckScene({});
    // Index 2 is the Deck object in the list built by deckScene.
    scene["objects"][2]["components"].push_back(
        {{"type", "frontend.PieCardDeck"}, {"_cards", {"Templates/Card0"}}});
    ASSERT_EQ(h.loadScene(scene), "");
    h.runSeconds(1);
    auto decks = h.find("Deck")->getComponents<CardDeckInterface>();
    ASSERT_EQ(decks.size(), 2u);
    // The first deck keeps the object and deals as usual; the second logs an error and deals
    // nothing, so two decks never compete for the same input.
    EXPECT_EQ(decks[0]->cards.size(), 3u);
    EXPECT_TRUE(decks[1]->cards.empty());
    EXPECT_TRUE(h.logged(engine::LogLevel::Error, "already has a card deck"));
}

TEST_F(Carousel, DeckWithoutTemplatesSaysSoAndKeepsRunning) {
    load({.cards = 0});
    // The drag arrives with no card to hit and no last position to stop at, and the deck must get
    // through it and the following second without dealing anything.
    mouseDrag(screen(0), screen(1));
    h.runSeconds(1);
    EXPECT_TRUE(deck->cards.empty());
    EXPECT_FALSE(deck->GetCurrentCard());
    EXPECT_TRUE(h.logged(engine::LogLevel::Error, "has no template cards"));
}

} // namespace
