// FramePacer: how long a window's frame loop waits between frames, so that
// it never draws faster than the screen shows, and draws only now and then
// while nothing moves.
//
//     FramePacer pacer(displayRefreshRate);     // 0 when the display does not say
//     for (;;) {
//         pacer.beginFrame(now());
//         ... events, one engine frame, present ...
//         const FramePacer::Wait w = pacer.next(idle);
//         sleep until w.sleepUntil;
//         wait for an event until w.listenUntil;  // an event ends this wait at once
//     }
//
// A frame starts at least one refresh period after the one before it:
// `sleepUntil` is that earliest start. Without vsync (a software renderer,
// a virtual display) that sleep is the frame cap; with a working vsync the
// present has already waited out the period and the sleep is nil. A frame
// that ran late (by more than half a period) is not caught up: the next one
// may start at once, and the period is counted from it; smaller delays, such
// as a sleep's own overshoot, are absorbed, so the rate holds. While the loop is idle (paused, unfocused) it
// goes on listening for events until `listenUntil`, one idle period after
// the frame started, and any event (a key, an expose, focus coming back)
// starts the next frame at once: an idle window redraws `idleRate` times a
// second and answers the player without delay. Pure arithmetic on the time
// points given, so it is tested with made-up clocks.
#pragma once

#include <chrono>

namespace core {

class FramePacer {
public:
    using Clock = std::chrono::steady_clock;

    // Frames a second when the display reports no refresh rate (virtual
    // displays report 0), and the bounds a reported rate is held to.
    static constexpr double fallbackRate = 60;
    static constexpr double lowestRate = 24;
    static constexpr double highestRate = 500;
    // Frames a second while idle and no event comes.
    static constexpr double idleRate = 10;

    struct Wait {
        Clock::time_point sleepUntil;   // the earliest start of the next frame
        Clock::time_point listenUntil;  // idle: the latest; otherwise sleepUntil
    };

    explicit FramePacer(double refreshRate);

    // The frames a second the pacer holds the loop to.
    double rate() const { return rate_; }

    // The frame starts now (or was due a little earlier; see above).
    void beginFrame(Clock::time_point now);
    // The wait after the frame begun last; `idle` when nothing on screen
    // needs to move (the game paused, the window without focus).
    Wait next(bool idle) const;

private:
    double rate_;
    Clock::duration period_, idlePeriod_;
    Clock::time_point start_{};  // of the frame in progress, as planned or later
    bool started_ = false;
};

}  // namespace core
