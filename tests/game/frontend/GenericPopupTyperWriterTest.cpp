// The typewriter: its pace (one character, then a pause), one character a frame without a
// pause, text set meanwhile kept in front, a reveal hidden before its end completing its
// text, and the steps of a text that is not plain ASCII.
#include "MenuTestScenes.hpp"

#include "game/frontend/TyperWriter.hpp"

#include "engine/ui/Text.hpp"

#include <gtest/gtest.h>

#include <utility>

namespace {

using game::frontend::TyperWriter;

// Loads one object holding the text "Hello" and a typewriter with the given pause, then checks
// what the text reads as time passes. Loading alone wakes the writer: it takes the text as its
// story, empties the text and adds the first character, and later characters follow by pause or by
// frame. The last test needs no scene, as it calls the splitting into steps directly.
void loadStory(engine::testing::Harness& h, float pause) {
    ASSERT_EQ(h.loadSceneText(R"({ "objects": [ { "name": "Story", "components": [
                  { "type": "Text", "text": "Hello" },
                  { "type": "frontend.TyperWriter", "textTimer": )" +
                              nlohmann::json(pause).dump() + " } ] } ] }"),
              "");
}

std::string text(const engine::testing::Harness& h) {
    return h.component<engine::Text>("Story")->text();
}

TEST(TyperWriter, FiveCharactersWithATenthOfASecondAreCompleteAfterFourPauses) {
    engine::testing::Harness h(adstest::options());
    loadStory(h, 0.1f);
    EXPECT_EQ(h.component<TyperWriter>("Story")->story, "Hello");
    std::vector<std::pair<std::string, double>> seen;
    h.runSeconds(1);
    for (const auto& e : h.events("text"))
        seen.emplace_back(e.value("text", ""), e.value("t", -1.0));
    // The empty entry is the clearing of the text. "H" comes at the same instant, since the pause
    // follows a character and does not precede it, so five characters need four pauses: 4 x 0.1 =
    // 0.4 s.
    const std::vector<std::pair<std::string, double>> expected = {
        {"", 0}, {"H", 0}, {"He", 0.1}, {"Hel", 0.2}, {"Hell", 0.3}, {"Hello", 0.4}};
    // Stops the test on a different length, as the loop below indexes both lists with one counter.
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].first, expected[i].first);
        EXPECT_NEAR(seen[i].second, expected[i].second, 1e-3) << seen[i].first;
    }
}

TEST(TyperWriter, WithoutAPauseOneCharacterIsAddedEachFrame) {
    engine::testing::Harness h(adstest::options());
    loadStory(h, 0);
    // The first character is there before any frame has run.
    EXPECT_EQ(text(h), "H");
    // "Hello" stands twice to show that a frame after the end adds nothing.
    for (const char* next : {"He", "Hel", "Hell", "Hello", "Hello"}) {
        h.runFrames(1);
        EXPECT_EQ(text(h), next);
    }
}

TEST(TyperWriter, TextSetMeanwhileStaysAndTheRestFollowsIt) {
    engine::testing::Harness h(adstest::options());
    loadStory(h, 0.1f);
    // 0.15 s lies between the second character at 0.1 s and the third at 0.2 s, so exactly "llo"
    // is left. The writer appends to whatever the text holds at each step, which gives "Hi! " +
    // "llo".
    h.runSeconds(0.15);
    ASSERT_EQ(text(h), "He");
    h.component<engine::Text>("Story")->setText("Hi! ");
    h.runSeconds(1);
    EXPECT_EQ(text(h), "Hi! llo");
}

// The menu's free-cash question types its text once; answering it before the text is out
// hides the typewriter, and the next opening still reads the whole question.
TEST(TyperWriter, HiddenBeforeTheEndItCompletesItsTextForTheNextShowing) {
    constexpr const char* kStory = "Watch a short video and get 50 cash.";
    constexpr const char* kDescription = "Canvas/PopupFreeCash/Question/Description";
    struct Case {
        const char* answer; // pressed while the text is still being typed
        const char* close;  // then closes what the answer left open
    };
    for (const Case& c :
         {Case{"Canvas/PopupFreeCash/Question/BtnWatch", "Canvas/PopupFreeCash/NoVideo/BtnOk"},
          Case{"Canvas/PopupFreeCash/Question/BtnClose", nullptr}}) {
        SCOPED_TRACE(c.answer);
        engine::testing::Harness h(adstest::options());
        menutest::enterMenuDirectly(h); // no ad facade: WATCH answers with the no-video popup
        menutest::press(h, "Canvas/BtnFreeCash");
        h.runSeconds(0.3);
        const std::string partial = h.component<engine::Text>(kDescription)->text();
        ASSERT_LT(partial.size(), std::string(kStory).size());
        ASSERT_EQ(partial, std::string(kStory).substr(0, partial.size()));
        menutest::press(h, c.answer);
        if (c.close)
            menutest::press(h, c.close);
        ASSERT_FALSE(menutest::shown(h, kDescription));
        EXPECT_EQ(h.component<engine::Text>(kDescription)->text(), kStory);
        menutest::press(h, "Canvas/BtnFreeCash");
        ASSERT_TRUE(menutest::shown(h, kDescription));
        h.runSeconds(1.5);
        EXPECT_EQ(h.component<engine::Text>(kDescription)->text(), kStory) << "typed once";
    }
}

TEST(TyperWriter, StepsFollowSixteenBitUnits) {
    using Steps = std::vector<std::string>;
    // Two bytes of UTF-8 but one sixteen-bit unit, hence one step.
    EXPECT_EQ(TyperWriter::units("a\xC3\xA9"), (Steps{"a", "\xC3\xA9"}));
    // A character beyond the basic plane is two units: itself, then a step adding nothing.
    EXPECT_EQ(TyperWriter::units("\xF0\x9F\x98\x80!"), (Steps{"\xF0\x9F\x98\x80", "", "!"}));
    // The literal is split because a hex escape takes every hex digit that follows, and "a" is
    // one.
    EXPECT_EQ(TyperWriter::units("\xFF"
                                 "a"),
              (Steps{"\xFF", "a"}))
        << "a stray byte is a step";
}

} // namespace
