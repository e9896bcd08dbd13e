// TyperWriter: reveals the text of the text element on its object one character at a time,
// pausing textTimer seconds of game time after each. It runs once per creation; text set on
// the element meanwhile stays, and the rest is appended behind it. Hidden before the end,
// it appends the rest at once, so the next showing reads in full.
#pragma once

#include "engine/core/base/Ref.hpp"
#include "engine/core/object/Behaviour.hpp"
#include "engine/ui/Text.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace game::frontend {

class TyperWriter : public engine::Behaviour {
public:
    // The text element on the same object, found at creation.
    engine::Ref<engine::Text> txt;
    // The element's full text, taken at creation.
    std::string story;
    // Seconds of game time after each character; 0 adds one a frame.
    float textTimer = 0;

    // Takes the story, empties the element and starts PlayText.
    void awake() override;
    // A reveal still under way completes the text at once.
    void onDisable() override;

    // Appends the story's characters one by one, waiting textTimer after each.
    engine::Coroutine PlayText();

    // The story's steps: one per 16-bit text unit, so a character beyond the basic plane
    // takes two steps (the whole character on the first, nothing on the second). Bytes
    // that are not UTF-8 take a step each.
    [[nodiscard]] static std::vector<std::string> units(std::string_view text);

private:
    std::vector<std::string> steps_;  // the story's steps while a reveal runs
    std::size_t typed_ = 0;           // steps appended by the running reveal
    engine::CoroutineId routine_ = 0; // the running reveal, 0 when none
};

} // namespace game::frontend
