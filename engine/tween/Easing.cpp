// The curves are the classic polynomial, trigonometric and exponential easing equations.
// Each in-out form runs the in curve over the first half and the out curve, mirrored,
// over the second, so every in-out curve passes through (0.5, 0.5).
#include "engine/tween/Easing.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float pi = std::numbers::pi_v<float>;
constexpr float backOvershoot = 1.70158f;         // about 10% past the end
constexpr float elasticPeriod = 2.0f * pi / 3.0f; // three wobbles over the curve
constexpr float elasticPeriodInOut = 2.0f * pi / 4.5f;

float power(float t, int n) {
    float r = 1;
    for (int i = 0; i < n; ++i)
        r *= t;
    return r;
}

float inPower(float t, int n) {
    return power(t, n);
}
// The in curve turned half round: for n = 2 and t = 0.25 it gives 1 - 0.75 * 0.75 = 0.4375, where
// inPower gives 0.0625.
float outPower(float t, int n) {
    return 1.0f - power(1.0f - t, n);
}
float inOutPower(float t, int n) {
    return t < 0.5f ? power(2.0f * t, n) / 2.0f : 1.0f - power(2.0f - 2.0f * t, n) / 2.0f;
}

float outBounce(float t) {
    constexpr float k = 7.5625f, d = 2.75f;
    if (t < 1.0f / d)
        return k * t * t;
    if (t < 2.0f / d) {
        // Measures t from the middle of this arc: t = 0.5 becomes about -0.045, and the result is
        // 0.765625.
        t -= 1.5f / d;
        return k * t * t + 0.75f;
    }
    if (t < 2.5f / d) {
        t -= 2.25f / d;
        return k * t * t + 0.9375f;
    }
    t -= 2.625f / d;
    return k * t * t + 0.984375f;
}

} // namespace

float evaluateEase(Ease ease, float t) {
    // Also keeps the circular curves real: beyond 1, InCirc would take the root of a negative
    // number.
    t = std::clamp(t, 0.0f, 1.0f);
    // Exact ends for every curve, whatever rounding the formulas do.
    if (t == 0.0f)
        return 0.0f;
    if (t == 1.0f)
        return 1.0f;
    switch (ease) {
    case Ease::Unset:
    case Ease::Linear:
        return t;
    case Ease::InQuad:
        return inPower(t, 2);
    case Ease::OutQuad:
        return outPower(t, 2);
    case Ease::InOutQuad:
        return inOutPower(t, 2);
    case Ease::InCubic:
        return inPower(t, 3);
    case Ease::OutCubic:
        return outPower(t, 3);
    case Ease::InOutCubic:
        return inOutPower(t, 3);
    case Ease::InQuart:
        return inPower(t, 4);
    case Ease::OutQuart:
        return outPower(t, 4);
    case Ease::InOutQuart:
        return inOutPower(t, 4);
    case Ease::InQuint:
        return inPower(t, 5);
    case Ease::OutQuint:
        return outPower(t, 5);
    case Ease::InOutQuint:
        return inOutPower(t, 5);
    case Ease::InSine:
        return 1.0f - std::cos(t * pi / 2.0f);
    case Ease::OutSine:
        return std::sin(t * pi / 2.0f);
    case Ease::InOutSine:
        return (1.0f - std::cos(pi * t)) / 2.0f;
    case Ease::InExpo:
        // At t = 0 the formula alone gives 2^-10, about 0.001, so the exact ends above are what
        // make it start at 0. OutExpo needs them in the same way at 1.
        return std::pow(2.0f, 10.0f * t - 10.0f);
    case Ease::OutExpo:
        return 1.0f - std::pow(2.0f, -10.0f * t);
    case Ease::InOutExpo:
        return t < 0.5f ? std::pow(2.0f, 20.0f * t - 10.0f) / 2.0f
                        : (2.0f - std::pow(2.0f, -20.0f * t + 10.0f)) / 2.0f;
    case Ease::InCirc:
        return 1.0f - std::sqrt(1.0f - t * t);
    case Ease::OutCirc:
        return std::sqrt(1.0f - (t - 1.0f) * (t - 1.0f));
    case Ease::InOutCirc:
        return t < 0.5f ? (1.0f - std::sqrt(1.0f - 4.0f * t * t)) / 2.0f
                        : (std::sqrt(1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t)) + 1.0f) / 2.0f;
    case Ease::InBounce:
        // Bounce played backwards and upside down: t = 0.5 gives 1 - 0.765625 = 0.234375.
        return 1.0f - outBounce(1.0f - t);
    case Ease::OutBounce:
        return outBounce(t);
    case Ease::InOutBounce:
        return t < 0.5f ? (1.0f - outBounce(1.0f - 2.0f * t)) / 2.0f
                        : (1.0f + outBounce(2.0f * t - 1.0f)) / 2.0f;
    case Ease::InBack: {
        constexpr float s = backOvershoot;
        // Negative while t is below s / (s + 1), about 0.63, which is the pull backwards before
        // the move: t = 0.5 gives about -0.088.
        return t * t * ((s + 1.0f) * t - s);
    }
    case Ease::OutBack: {
        constexpr float s = backOvershoot;
        float u = t - 1.0f;
        return 1.0f + u * u * ((s + 1.0f) * u + s);
    }
    case Ease::InOutBack: {
        // Each half is scaled down by 2, so the constant is raised to about 2.59 to keep the
        // overshoot near 10%.
        constexpr float s = backOvershoot * 1.525f;
        if (t < 0.5f) {
            float u = 2.0f * t;
            return u * u * ((s + 1.0f) * u - s) / 2.0f;
        }
        float u = 2.0f * t - 2.0f;
        return (u * u * ((s + 1.0f) * u + s) + 2.0f) / 2.0f;
    }
    case Ease::InElastic:
        // The shift of 10.75 puts the sine at -1 when t = 1, so the growing wobble arrives at 1.
        // OutElastic's 0.75 does the same at t = 0, where -1 + 1 gives 0.
        return -std::pow(2.0f, 10.0f * t - 10.0f) * std::sin((10.0f * t - 10.75f) * elasticPeriod);
    case Ease::OutElastic:
        return std::pow(2.0f, -10.0f * t) * std::sin((10.0f * t - 0.75f) * elasticPeriod) + 1.0f;
    case Ease::InOutElastic:
        // At t = 0.5 the sine is -1 and the power is 1, so both halves give 0.5 and join without a
        // jump.
        return t < 0.5f ? -(std::pow(2.0f, 20.0f * t - 10.0f) *
                            std::sin((20.0f * t - 11.125f) * elasticPeriodInOut)) /
                              2.0f
                        : std::pow(2.0f, -20.0f * t + 10.0f) *
                                  std::sin((20.0f * t - 11.125f) * elasticPeriodInOut) / 2.0f +
                              1.0f;
    }
    // Reached only by a value that names no curve, such as a cast integer; it eases linearly.
    return t;
}

} // namespace engine
