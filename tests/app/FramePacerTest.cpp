// The frame limiter's waits, driven by a fake clock: frames end on the cap's beat whatever
// the frame's own work, the wait is slept but for its last fraction of a millisecond, and
// a vsync the driver grants is trusted only when the presents keep its beat.
#include "app/FramePacer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

using app::FramePacer;

// Time moves only when the pacer waits or a frame works; a sleep ends `oversleep` late,
// as a loaded machine's do.
class FakeClock final : public FramePacer::Clock {
public:
    double now() override { return t; }
    void sleep(double seconds) override {
        slept += seconds;
        t += seconds + oversleep + once;
        once = 0;
    }
    void yield() override {
        t += kTurn;
        spun += kTurn;
    }
    static constexpr double kTurn = 2e-6;
    double t = 100, oversleep = 0, slept = 0, spun = 0;
    double once = 0; // lateness of the next sleep alone (the machine was busy)
};

// Runs `frames` frames of `work` seconds each; the times at which each frame's wait ended.
std::vector<double> run(FakeClock& clock, FramePacer& pacer, int frames, double work) {
    std::vector<double> ends;
    for (int i = 0; i < frames; ++i) {
        clock.t += work;
        pacer.framePresented();
        ends.push_back(clock.t);
    }
    return ends;
}

constexpr double kPeriod = 1.0 / 60;

TEST(FramePacer, FramesKeepTheCapWhateverTheirWorkAndTheSleepsLateness) {
    struct Case {
        double work, oversleep;
    };
    for (Case c : {Case{0.0005, 0}, Case{0.004, 0.0001}, Case{0.010, 0.0008}, Case{0.015, 0.003},
                   Case{0.004, 0.006}}) {
        FakeClock clock;
        clock.oversleep = c.oversleep;
        FramePacer pacer(clock);
        pacer.setVsync(false, 60);
        ASSERT_TRUE(pacer.limiting());
        auto ends = run(clock, pacer, 120, c.work);
        // Once the margin has learnt the sleep's lateness, every frame is within the
        // spin's turn of the period.
        for (std::size_t i = 20; i < ends.size(); ++i)
            EXPECT_NEAR(ends[i] - ends[i - 1], kPeriod, c.oversleep > 0.004 ? 0.0021 : 1e-5)
                << "work " << c.work << " oversleep " << c.oversleep << " frame " << i;
        // The wait is slept; only what the sleep's lateness asks is spun, and never more
        // than 4 ms a frame.
        const double waited = clock.slept + clock.spun;
        EXPECT_LE(clock.spun / double(ends.size()), std::min(kPeriod - c.work, 0.004) + 1e-5)
            << "work " << c.work;
        if (c.oversleep <= 0.001) {
            EXPECT_LT(clock.spun, waited * 0.2) << "work " << c.work;
        }
    }
}

TEST(FramePacer, AnOverrunFrameOrALateWakeStartsTheBeatAfreshWithoutShortFrames) {
    FakeClock clock;
    FramePacer pacer(clock);
    pacer.setVsync(false, 0);
    auto before = run(clock, pacer, 10, 0.002);
    const double slow = clock.t;
    clock.t += 0.050; // a scene load
    pacer.framePresented();
    EXPECT_DOUBLE_EQ(clock.t, slow + 0.050) << "an overrun frame waits no more";
    auto after = run(clock, pacer, 10, 0.002);
    EXPECT_NEAR(after[0] - (slow + 0.050), kPeriod, 1e-5);
    for (std::size_t i = 1; i < after.size(); ++i)
        EXPECT_NEAR(after[i] - after[i - 1], kPeriod, 1e-5) << i;

    // A wait woken 5 ms late makes one long frame, and the next is not short for it.
    clock.once = 0.005;
    auto late = run(clock, pacer, 10, 0.002);
    EXPECT_GT(late[0] - after.back(), kPeriod + 0.003);
    for (std::size_t i = 1; i < late.size(); ++i)
        EXPECT_NEAR(late[i] - late[i - 1], kPeriod, 1e-5) << i;
}

TEST(FramePacer, GrantedVsyncIsTrustedOnlyWhenThePresentsKeepItsBeat) {
    struct Case {
        const char* what;
        double refresh, present; // seconds between presents the swap gives
        int loadFrames;          // slow frames first
        bool holds;
    };
    for (Case c :
         {Case{"kept", 60, kPeriod, 0, true}, Case{"kept at 144 Hz", 144, 1 / 144.0, 0, true},
          Case{"kept, after a slow load", 60, kPeriod, 12, true},
          Case{"granted, not kept (software)", 60, 0.0036, 0, false},
          Case{"not kept, after a slow load", 60, 0.0036, 12, false}}) {
        FakeClock clock;
        FramePacer pacer(clock);
        pacer.setCap(c.refresh); // the display's rate, as by default
        pacer.setVsync(true, c.refresh);
        EXPECT_FALSE(pacer.limiting()) << c.what;
        run(clock, pacer, c.loadFrames, 0.2);
        run(clock, pacer, FramePacer::kProbeFrames + 1 - c.loadFrames, c.present);
        EXPECT_EQ(pacer.vsyncHolds(), c.holds) << c.what;
        EXPECT_EQ(pacer.limiting(), !c.holds) << c.what;
        const double sleptBefore = clock.slept;
        auto ends = run(clock, pacer, 60, c.present);
        if (c.holds) {
            EXPECT_EQ(clock.slept, sleptBefore)
                << c.what << ": the swap paces, the pacer waits not";
        } else {
            for (std::size_t i = 2; i < ends.size(); ++i)
                EXPECT_NEAR(ends[i] - ends[i - 1], kPeriod, 1e-5) << c.what << " frame " << i;
        }
    }
}

TEST(FramePacer, ASwapThatStopsWaitingIsCaughtWithinTheWatch) {
    FakeClock clock;
    FramePacer pacer(clock);
    pacer.setVsync(true, 60);
    run(clock, pacer, 3 * FramePacer::kProbeFrames, kPeriod);
    ASSERT_TRUE(pacer.vsyncHolds());
    run(clock, pacer, 2 * FramePacer::kProbeFrames, 0.0005); // the window was hidden
    EXPECT_TRUE(pacer.limiting());
    auto ends = run(clock, pacer, 10, 0.0005);
    EXPECT_NEAR(ends.back() - ends[ends.size() - 2], kPeriod, 1e-5);
}

TEST(FramePacer, TheCapDecidesWhetherToWait) {
    struct Case {
        const char* what;
        double cap;
        bool vsync;
        double refresh;
        bool limitingAtOnce;
    };
    for (Case c :
         {Case{"uncapped", 0, false, 60, false}, Case{"uncapped with vsync", 0, true, 60, false},
          Case{"below the refresh", 30, true, 60, true}, Case{"refresh unknown", 60, true, 0, true},
          Case{"no vsync", 60, false, 60, true}}) {
        FakeClock clock;
        FramePacer pacer(clock);
        pacer.setCap(c.cap);
        pacer.setVsync(c.vsync, c.refresh);
        EXPECT_EQ(pacer.limiting(), c.limitingAtOnce) << c.what;
        auto ends = run(clock, pacer, 40, 0.001);
        if (c.cap == 0) {
            EXPECT_EQ(clock.slept + clock.spun, 0) << c.what;
            EXPECT_FALSE(pacer.limiting()) << c.what;
        } else if (c.limitingAtOnce) {
            EXPECT_NEAR(ends.back() - ends[ends.size() - 2], 1 / c.cap, 1e-5) << c.what;
        }
    }
}

} // namespace
