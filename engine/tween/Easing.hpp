// Easing curves for tweens: each maps the share of time passed (0..1) to the share of
// the way travelled (0 at 0, 1 at 1; back and elastic curves overshoot in between).
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace engine {

// Value names for scene files; the primary template is core's (FieldCodec.hpp), where
// enum fields are read and written.
template <class E> struct EnumNames;

enum class Ease {
    Unset = 0, // the placeholder a scene field starts with: eases linearly
    Linear,
    InQuad,
    OutQuad,
    InOutQuad,
    InCubic,
    OutCubic,
    InOutCubic,
    InQuart,
    OutQuart,
    InOutQuart,
    InQuint,
    OutQuint,
    InOutQuint,
    InSine,
    OutSine,
    InOutSine,
    InExpo,
    OutExpo,
    InOutExpo,
    InCirc,
    OutCirc,
    InOutCirc,
    InBounce,
    OutBounce,
    InOutBounce,
    InBack,
    OutBack,
    InOutBack,
    InElastic,
    OutElastic,
    InOutElastic,
};

// The value of curve `ease` at `t`; `t` is clamped to 0..1.
[[nodiscard]] float evaluateEase(Ease ease, float t);

template <> struct EnumNames<Ease> {
    static constexpr std::array<std::pair<std::string_view, Ease>, 32> values{{
        {"unset", Ease::Unset},
        {"linear", Ease::Linear},
        {"easeInQuad", Ease::InQuad},
        {"easeOutQuad", Ease::OutQuad},
        {"easeInOutQuad", Ease::InOutQuad},
        {"easeInCubic", Ease::InCubic},
        {"easeOutCubic", Ease::OutCubic},
        {"easeInOutCubic", Ease::InOutCubic},
        {"easeInQuart", Ease::InQuart},
        {"easeOutQuart", Ease::OutQuart},
        {"easeInOutQuart", Ease::InOutQuart},
        {"easeInQuint", Ease::InQuint},
        {"easeOutQuint", Ease::OutQuint},
        {"easeInOutQuint", Ease::InOutQuint},
        {"easeInSine", Ease::InSine},
        {"easeOutSine", Ease::OutSine},
        {"easeInOutSine", Ease::InOutSine},
        {"easeInExpo", Ease::InExpo},
        {"easeOutExpo", Ease::OutExpo},
        {"easeInOutExpo", Ease::InOutExpo},
        {"easeInCirc", Ease::InCirc},
        {"easeOutCirc", Ease::OutCirc},
        {"easeInOutCirc", Ease::InOutCirc},
        {"easeInBounce", Ease::InBounce},
        {"easeOutBounce", Ease::OutBounce},
        {"easeInOutBounce", Ease::InOutBounce},
        {"easeInBack", Ease::InBack},
        {"easeOutBack", Ease::OutBack},
        {"easeInOutBack", Ease::InOutBack},
        {"easeInElastic", Ease::InElastic},
        {"easeOutElastic", Ease::OutElastic},
        {"easeInOutElastic", Ease::InOutElastic},
    }};
};

} // namespace engine
