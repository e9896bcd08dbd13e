#include "game/frontend/TyperWriter.hpp"

#include "engine/core/base/Log.hpp"
#include "engine/core/object/GameObject.hpp"

namespace game::frontend {

namespace {

// Length of the UTF-8 sequence that starts at `text[i]`, 0 when it is not a valid one.
std::size_t sequenceLength(std::string_view text, std::size_t i) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t n = lead < 0x80           ? 1
                          : (lead >> 5) == 0x6  ? 2
                          : (lead >> 4) == 0xE  ? 3
                          : (lead >> 3) == 0x1E ? 4
                                                : 0;
    // A sequence cut off by the end of the text is refused here, before the loop reads its
    // following bytes.
    if (n == 0 || i + n > text.size())
        return 0;
    for (std::size_t k = 1; k < n; ++k)
        if ((static_cast<unsigned char>(text[i + k]) >> 6) != 0x2)
            return 0;
    return n;
}

} // namespace

std::vector<std::string> TyperWriter::units(std::string_view text) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t n = sequenceLength(text, i);
        // An invalid byte becomes a unit of its own, so the loop moves on.
        if (n == 0)
            n = 1;
        out.emplace_back(text.substr(i, n));
        // PlayText types nothing for the empty unit but still waits, giving a four-byte character
        // two waits.
        if (n == 4)
            out.emplace_back(); // the second half of a surrogate pair
        i += n;
    }
    return out;
}

void TyperWriter::awake() {
    txt = getComponent<engine::Text>();
    if (!txt) {
        engine::Log::error("TyperWriter has no text element on its object to type into.", this);
        return;
    }
    story = txt->text();
    txt->setText("");
    routine_ = startCoroutine("PlayText");
}

void TyperWriter::onDisable() {
    if (!routine_)
        return;
    // Hiding stops the reveal; a question answered before its text was out would otherwise
    // read cut short at every later showing, as it types only once.
    stopCoroutine(routine_);
    routine_ = 0;
    std::string rest;
    for (std::size_t i = typed_; i < steps_.size(); ++i)
        rest += steps_[i];
    steps_.clear();
    if (txt && !rest.empty())
        txt->setText(txt->text() + rest);
}

engine::Coroutine TyperWriter::PlayText() {
    steps_ = units(story);
    typed_ = 0;
    while (typed_ < steps_.size() && txt) {
        const std::string& unit = steps_[typed_++];
        if (!unit.empty())
            txt->setText(txt->text() + unit);
        co_await engine::waitForSeconds(textTimer);
    }
    steps_.clear();
    routine_ = 0;
}

} // namespace game::frontend
