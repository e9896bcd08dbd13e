// Easing curves against their known values, and loop modes against the clock.
#include "engine/tween/Easing.hpp"
#include "engine/tween/LoopMode.hpp"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

// One sample of a curve: at progress t, evaluateEase must give expected. That value may lie
// outside 0..1, as for InBack at 0.5 with about -0.088.
struct CurvePoint {
    Ease ease;
    float t;
    float expected;
};

// Values worked out from each curve's closed form.
const CurvePoint knownValues[] = {
    {Ease::Unset, 0.25f, 0.25f},
    {Ease::Linear, 0.25f, 0.25f},
    {Ease::InQuad, 0.5f, 0.25f},
    {Ease::OutQuad, 0.5f, 0.75f},
    {Ease::InOutQuad, 0.25f, 0.125f},
    {Ease::InOutQuad, 0.75f, 0.875f},
    {Ease::InCubic, 0.5f, 0.125f},
    {Ease::OutCubic, 0.5f, 0.875f},
    {Ease::InOutCubic, 0.25f, 0.0625f},
    {Ease::InQuart, 0.5f, 0.0625f},
    {Ease::OutQuart, 0.5f, 0.9375f},
    {Ease::InOutQuart, 0.25f, 0.03125f},
    {Ease::InQuint, 0.5f, 0.03125f},
    {Ease::OutQuint, 0.5f, 0.96875f},
    {Ease::InOutQuint, 0.25f, 0.015625f},
    {Ease::InSine, 0.5f, 0.29289322f},
    {Ease::OutSine, 0.5f, 0.70710678f},
    {Ease::InOutSine, 0.25f, 0.14644661f},
    {Ease::InExpo, 0.5f, 0.03125f},
    {Ease::OutExpo, 0.5f, 0.96875f},
    {Ease::InOutExpo, 0.25f, 0.015625f},
    {Ease::InCirc, 0.5f, 0.13397460f},
    {Ease::OutCirc, 0.5f, 0.86602540f},
    {Ease::InOutCirc, 0.25f, 0.06698730f},
    {Ease::OutBounce, 0.2f, 0.3025f},
    {Ease::OutBounce, 1.0f / 2.75f, 1.0f}, // the first landing
    {Ease::OutBounce, 0.5f, 0.765625f},
    {Ease::InBounce, 0.5f, 0.234375f},
    {Ease::InOutBounce, 0.25f, 0.1171875f},
    {Ease::InBack, 0.5f, -0.0876975f},
    {Ease::OutBack, 0.5f, 1.0876975f},
    {Ease::InOutBack, 0.25f, -0.09968184f},
    {Ease::InElastic, 0.5f, -0.015625f},
    {Ease::OutElastic, 0.5f, 1.015625f},
    {Ease::InOutElastic, 0.25f, 0.01196944f},
    {Ease::InOutElastic, 0.75f, 0.98803056f},
};

// Returns the first match in the enum's name table, or "?" for a value without an entry, so a
// failure message can still be printed.
std::string nameOf(Ease e) {
    for (const auto& [name, value] : EnumNames<Ease>::values)
        if (value == e)
            return std::string(name);
    return "?";
}

TEST(Easing, CurvesPassThroughTheirKnownValues) {
    for (const CurvePoint& p : knownValues)
        EXPECT_NEAR(evaluateEase(p.ease, p.t), p.expected, 2e-6f)
            << nameOf(p.ease) << " at " << p.t;
}

// The curves come from the name table, so one added there is checked here too. EXPECT_EQ allows no
// rounding: a formula that ends at 0.999999 fails.
TEST(Easing, EveryCurveStartsAtZeroAndEndsAtOneExactly) {
    for (const auto& [name, ease] : EnumNames<Ease>::values) {
        EXPECT_EQ(evaluateEase(ease, 0.0f), 0.0f) << name;
        EXPECT_EQ(evaluateEase(ease, 1.0f), 1.0f) << name;
        // Outside the range the curve holds its ends.
        EXPECT_EQ(evaluateEase(ease, -0.5f), 0.0f) << name;
        EXPECT_EQ(evaluateEase(ease, 1.5f), 1.0f) << name;
    }
}

TEST(Easing, InOutCurvesPassTheMiddleAndMirrorTheirHalves) {
    for (const auto& [name, ease] : EnumNames<Ease>::values) {
        // Curves are picked by their spelling in the name table, so one named without "InOut"
        // would be skipped with no failure.
        if (name.find("InOut") == std::string_view::npos)
            continue;
        EXPECT_NEAR(evaluateEase(ease, 0.5f), 0.5f, 1e-6f) << name;
        // Points below the middle are enough, since each is compared with its mirror above it:
        // InOutQuad gives 0.08 at 0.2 and 0.92 at 0.8, and 1 - 0.92 = 0.08.
        for (float t : {0.1f, 0.2f, 0.3f, 0.4f})
            EXPECT_NEAR(evaluateEase(ease, t), 1.0f - evaluateEase(ease, 1.0f - t), 1e-5f)
                << name << " at " << t;
    }
}

TEST(Easing, OutCurvesMirrorTheirInCurves) {
    // OutQuad at 0.3 is 1 - 0.7 * 0.7 = 0.51. The pairs are listed by hand, so a new family of
    // curves is checked only once it has a pair here.
    const std::pair<Ease, Ease> pairs[] = {
        {Ease::InQuad, Ease::OutQuad},   {Ease::InCubic, Ease::OutCubic},
        {Ease::InQuart, Ease::OutQuart}, {Ease::InQuint, Ease::OutQuint},
        {Ease::InSine, Ease::OutSine},   {Ease::InExpo, Ease::OutExpo},
        {Ease::InCirc, Ease::OutCirc},   {Ease::InBounce, Ease::OutBounce},
        {Ease::InBack, Ease::OutBack},   {Ease::InElastic, Ease::OutElastic}};
    for (auto [in, out] : pairs)
        for (float t : {0.1f, 0.3f, 0.6f, 0.9f})
            EXPECT_NEAR(evaluateEase(out, t), 1.0f - evaluateEase(in, 1.0f - t), 1e-5f)
                << nameOf(out) << " at " << t;
}

TEST(Easing, BackAndElasticOvershootWhileTheOthersStayInRange) {
    float lowest = 0, highest = 1;
    for (int i = 1; i < 100; ++i) {
        float t = float(i) / 100.0f;
        for (const auto& [name, ease] : EnumNames<Ease>::values) {
            float v = evaluateEase(ease, t);
            bool overshoots = name.find("Back") != std::string_view::npos ||
                              name.find("Elastic") != std::string_view::npos;
            if (!overshoots) {
                EXPECT_GE(v, 0.0f) << name << " at " << t;
                EXPECT_LE(v, 1.0f) << name << " at " << t;
            } else {
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
    }
    // The extremes are shared by all back and elastic curves, so these checks show that some curve
    // passes each end, not that every one does.
    EXPECT_LT(lowest, -0.05f);
    EXPECT_GT(highest, 1.05f);
}

struct LoopCase {
    LoopMode mode;
    // -1 sets no limit, though Once and Unset still end after one play. A ping-pong cycle is the
    // way out and back, so one takes 4 s here.
    int cycles;
    double elapsed; // seconds, with a duration of 2 s
    float t;
    bool done;
};

TEST(LoopModes, StandWhereTheClockSays) {
    const LoopCase cases[] = {
        // The placeholder plays once.
        {LoopMode::Unset, -1, 0.5, 0.25f, false},
        {LoopMode::Unset, -1, 2.0, 1.0f, true},
        {LoopMode::Once, -1, 1.0, 0.5f, false},
        {LoopMode::Once, -1, 1.9999995, 1.0f, true}, // within the engine's due tolerance
        {LoopMode::Once, -1, 7.0, 1.0f, true},
        // Restart: from the start again at every boundary.
        {LoopMode::Restart, -1, 1.0, 0.5f, false},
        {LoopMode::Restart, -1, 2.0, 0.0f, false},
        {LoopMode::Restart, -1, 5.0, 0.5f, false},
        {LoopMode::Restart, 2, 3.0, 0.5f, false},
        {LoopMode::Restart, 2, 4.0, 1.0f, true},
        // Ping-pong: out, then back, then out again.
        {LoopMode::PingPong, -1, 1.0, 0.5f, false},
        {LoopMode::PingPong, -1, 2.0, 1.0f, false},
        {LoopMode::PingPong, -1, 2.5, 0.75f, false},
        {LoopMode::PingPong, -1, 4.0, 0.0f, false},
        {LoopMode::PingPong, -1, 4.5, 0.25f, false},
        {LoopMode::PingPong, 1, 3.0, 0.5f, false},
        {LoopMode::PingPong, 1, 4.0, 0.0f, true},
    };
    for (const LoopCase& c : cases) {
        // PingPong at 2.5 s has run 2.5 / 2 = 1.25 legs, a quarter of the way back, so t is 1 -
        // 0.25 = 0.75. The last cycle does not wrap: Restart with 2 cycles holds 1 at 4 s.
        LoopPoint p = loopPoint(c.mode, c.cycles, c.elapsed, 2.0);
        EXPECT_NEAR(p.t, c.t, 1e-5f) << int(c.mode) << " at " << c.elapsed;
        EXPECT_EQ(p.done, c.done) << int(c.mode) << " at " << c.elapsed;
    }
}

TEST(LoopModes, EndlessLoopsStayExactOverLongRuns) {
    // A frame-time sum over ten minutes lands on a boundary, not a frame off it.
    double elapsed = 0;
    // 36000 frames make 600 s, or 300 whole cycles, but 1/60 has no exact binary form and the sum
    // can fall just short. A plain remainder would then give t close to 1 instead of 0.
    for (int i = 0; i < 36000; ++i)
        elapsed += 1.0 / 60.0;
    LoopPoint p = loopPoint(LoopMode::Restart, -1, elapsed, 2.0);
    EXPECT_NEAR(p.t, 0.0f, 1e-4f);
}

} // namespace
