// Text: a text element drawn in the DejaVu font inside its rectangle. Changing the text
// from code is traced ("text" with the object's path and the new text).
#pragma once

#include "engine/ui/Graphic.hpp"

#include <array>
#include <string>
#include <string_view>
#include <utility>

namespace engine {

enum class TextAnchor {
    UpperLeft,
    UpperCenter,
    UpperRight,
    MiddleLeft,
    MiddleCenter,
    MiddleRight,
    LowerLeft,
    LowerCenter,
    LowerRight
};
enum class FontStyle { Normal, Bold };
enum class HorizontalWrapMode { Wrap, Overflow };

template <class E> struct EnumNames;
template <> struct EnumNames<TextAnchor> {
    static constexpr std::array<std::pair<std::string_view, TextAnchor>, 9> values{{
        {"UpperLeft", TextAnchor::UpperLeft},
        {"UpperCenter", TextAnchor::UpperCenter},
        {"UpperRight", TextAnchor::UpperRight},
        {"MiddleLeft", TextAnchor::MiddleLeft},
        {"MiddleCenter", TextAnchor::MiddleCenter},
        {"MiddleRight", TextAnchor::MiddleRight},
        {"LowerLeft", TextAnchor::LowerLeft},
        {"LowerCenter", TextAnchor::LowerCenter},
        {"LowerRight", TextAnchor::LowerRight},
    }};
};
template <> struct EnumNames<FontStyle> {
    static constexpr std::array<std::pair<std::string_view, FontStyle>, 2> values{
        {{"Normal", FontStyle::Normal}, {"Bold", FontStyle::Bold}}};
};
template <> struct EnumNames<HorizontalWrapMode> {
    static constexpr std::array<std::pair<std::string_view, HorizontalWrapMode>, 2> values{
        {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}}};
};

class Text : public Graphic {
public:
    Text() { color = {0.196f, 0.196f, 0.196f, 1}; }

    float fontSize = 40; // canvas units (line height)
    TextAnchor alignment = TextAnchor::UpperLeft;
    FontStyle fontStyle = FontStyle::Normal;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    float lineSpacing = 1; // multiple of the font size

    [[nodiscard]] const std::string& text() const { return text_; }
    // Sets the text; a change of content is traced.
    void setText(std::string text);

    void paint(Painter& painter, const Rect& rect) const override;

    // Scene loading and copies set the text without a trace.
    [[nodiscard]] std::string textValue() const { return text_; }
    void loadText(std::string text) { text_ = std::move(text); }

private:
    std::string text_;
};

} // namespace engine
