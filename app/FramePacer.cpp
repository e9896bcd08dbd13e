#include "FramePacer.hpp"

#include <algorithm>
#include <chrono>
#include <thread>

namespace app {

namespace {
// A sleep ends this much early at least, and never more: past it the spin costs more than
// the sleep's lateness.
constexpr double kLeastMargin = 0.0002;
constexpr double kMostMargin = 0.004;
// Presents at least this share of the display's period apart keep its beat: a granted
// interval the driver does not honour shows frames far quicker.
constexpr double kVsyncShare = 0.75;
// A wait that ends later than this after its deadline starts the beat afresh.
constexpr double kLateBeat = 0.0003;
class SteadyClock final : public FramePacer::Clock {
public:
    double now() override {
        using namespace std::chrono;
        return duration<double>(steady_clock::now().time_since_epoch()).count();
    }
    void sleep(double seconds) override {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
    // A busy machine would not give the thread back in time after a yield: the spin keeps
    // its core for the fraction of a millisecond it lasts.
    void yield() override {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
};
} // namespace

FramePacer::Clock& FramePacer::systemClock() {
    static SteadyClock clock;
    return clock;
}

void FramePacer::setCap(double fps) {
    cap_ = std::max(0.0, fps);
    decide();
}

void FramePacer::setVsync(bool granted, double refreshHz) {
    vsyncGranted_ = granted;
    refresh_ = std::max(0.0, refreshHz);
    decide();
}

void FramePacer::decide() {
    probed_ = 0;
    lastPresent_ = -1;
    deadline_ = -1;
    if (cap_ <= 0)
        state_ = State::Uncapped;
    // The display's refresh paces frames at the cap only when the cap is not below it.
    else if (vsyncGranted_ && refresh_ > 0 && cap_ >= refresh_ - 0.5)
        state_ = State::Probing;
    else
        state_ = State::Limiting;
}

void FramePacer::framePresented() {
    const double now = clock_.now();
    // The presents are watched while the swap paces them too: a swap stops waiting when
    // the window is hidden, or the driver changes its mind.
    if (state_ == State::Probing || state_ == State::Vsync) {
        if (lastPresent_ >= 0)
            probe_[probed_++] = now - lastPresent_;
        lastPresent_ = now;
        if (probed_ == kProbeFrames) {
            probed_ = 0;
            // The median: the slow frames of a scene load say nothing of the swap.
            std::nth_element(probe_, probe_ + kProbeFrames / 2, probe_ + kProbeFrames);
            const bool holds = probe_[kProbeFrames / 2] >= kVsyncShare / refresh_;
            state_ = holds ? State::Vsync : State::Limiting;
        }
        return;
    }
    if (state_ != State::Limiting)
        return;
    const double period = 1 / cap_;
    // A frame that overran its slot starts the beat afresh: catching up would run the
    // next frames short.
    if (deadline_ < 0 || now >= deadline_) {
        deadline_ = now + period;
        return;
    }
    waitUntil(deadline_);
    // A wait the machine woke late from moves the beat too: the next frame would otherwise
    // run short by the lateness, and an animation jump by it.
    const double end = clock_.now();
    deadline_ = end - deadline_ > kLateBeat ? end + period : deadline_ + period;
}

void FramePacer::waitUntil(double deadline) {
    const double wake = deadline - margin_;
    if (double left = wake - clock_.now(); left > 0) {
        clock_.sleep(left);
        // The margin follows the worst lateness lately seen, and forgets it slowly.
        const double late = clock_.now() - wake;
        margin_ = std::clamp(std::max(late * 1.5, margin_ * 0.98), kLeastMargin, kMostMargin);
    }
    while (clock_.now() < deadline)
        clock_.yield();
}

} // namespace app
