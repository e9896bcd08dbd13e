// FramePacer: holds the window's frame rate at a cap where the display's refresh does not
// (vsync refused, or granted and not kept, as under software rendering). It sleeps for most
// of the wait and spins the last fraction of a millisecond, so frames end on the cap's
// beat. The clock is handed in: tests drive it with a fake one.
#pragma once

namespace app {

class FramePacer {
public:
    // Seconds since any fixed point, and the waits the pacer asks for.
    class Clock {
    public:
        virtual ~Clock() = default;
        [[nodiscard]] virtual double now() = 0;
        virtual void sleep(double seconds) = 0;
        virtual void yield() = 0; // one turn of the spin
    };

    // Frames a second of the cap the window runs at when nothing else is known.
    static constexpr double kDefaultCap = 60;
    // Presents watched before trusting (or not) the vsync the driver granted, and then
    // again each time while it is trusted.
    static constexpr int kProbeFrames = 30;

    // `clock` must outlive the pacer.
    explicit FramePacer(Clock& clock) : clock_(clock) {}

    // The cap in frames a second; 0 runs uncapped.
    void setCap(double fps);
    [[nodiscard]] double cap() const { return cap_; }
    // Whether the driver granted a swap interval, and the display's refresh in hertz (0
    // when unknown). Vsync granted is believed only once the presents keep its beat.
    void setVsync(bool granted, double refreshHz);

    // Called once a frame, right after it was presented: waits for the end of its slot
    // when the pacer limits.
    void framePresented();

    // Whether the pacer waits for the cap (vsync does not hold, or the cap is below it).
    [[nodiscard]] bool limiting() const { return state_ == State::Limiting; }
    // Whether the presents were seen to keep the display's beat.
    [[nodiscard]] bool vsyncHolds() const { return state_ == State::Vsync; }
    // How early the sleep ends before the deadline, in seconds (grows with the
    // oversleeps seen).
    [[nodiscard]] double spinMargin() const { return margin_; }

    // The process's steady clock, sleeping the thread.
    [[nodiscard]] static Clock& systemClock();

private:
    enum class State { Uncapped, Probing, Vsync, Limiting };
    void decide();
    void waitUntil(double deadline);

    Clock& clock_;
    double cap_ = kDefaultCap;
    bool vsyncGranted_ = false;
    double refresh_ = 0;
    State state_ = State::Limiting;
    double lastPresent_ = -1;
    double probe_[kProbeFrames] = {};
    int probed_ = 0;
    double deadline_ = -1; // end of the current frame's slot; < 0 before the first
    double margin_ = 0.001;
};

} // namespace app
