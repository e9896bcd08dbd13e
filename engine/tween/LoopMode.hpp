// Loop modes of a tween and where a tween stands at a given time.
#pragma once

#include <array>
#include <string_view>
#include <utility>

namespace engine {

// Value names for scene files; the primary template is core's (FieldCodec.hpp), where
// enum fields are read and written.
template <class E> struct EnumNames;

enum class LoopMode {
    Unset = 0, // the placeholder a scene field starts with: plays once
    Once,
    PingPong, // forward, then backward, and again
    Restart,  // forward, then from the start again
};

// Where a tween stands: `t` is the share of the way from start to end before easing.
struct LoopPoint {
    float t = 0;
    bool done = false;
};

// The point `elapsed` seconds after the tween began (after its delay). `cycles` is how
// many times the loop runs (a ping-pong cycle is there and back); below 1, endlessly.
// `duration` must be above 0.
[[nodiscard]] LoopPoint loopPoint(LoopMode mode, int cycles, double elapsed, double duration);

template <> struct EnumNames<LoopMode> {
    static constexpr std::array<std::pair<std::string_view, LoopMode>, 4> values{{
        {"unset", LoopMode::Unset},
        {"once", LoopMode::Once},
        {"pingPong", LoopMode::PingPong},
        {"restart", LoopMode::Restart},
    }};
};

} // namespace engine
