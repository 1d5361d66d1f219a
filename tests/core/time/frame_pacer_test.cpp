// The window loop's pacing, on a made-up clock: the loop below does what the
// executable's loop does (begin, work, sleep, listen for events while idle),
// with the frame's own cost, a sleep's overshoot, a present that waits for
// the screen and the events that arrive all given by the case.
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/time/frame_pacer.h"

namespace {

using core::FramePacer;
using Clock = FramePacer::Clock;
using namespace std::chrono_literals;

struct Loop {
    double refreshRate = 0;
    Clock::duration work = 1ms;                 // the frame's own cost
    Clock::duration overshoot = 0ms;            // how late every sleep wakes
    std::optional<Clock::duration> vsync{};     // a present that waits for this screen period
    bool idle = false;
    std::vector<Clock::duration> events{};      // times events arrive, from the start
    Clock::duration length = 10s;
};

struct LoopRun {
    std::vector<Clock::time_point> starts;
    Clock::duration slept{};
    Clock::duration shortestGap = Clock::duration::max();
};

LoopRun play(const Loop& loop) {
    FramePacer pacer(loop.refreshRate);
    const Clock::time_point zero{};
    Clock::time_point t = zero;
    LoopRun run;
    std::size_t nextEvent = 0;
    while (t < zero + loop.length) {
        pacer.beginFrame(t);
        if (!run.starts.empty()) run.shortestGap = std::min(run.shortestGap, t - run.starts.back());
        run.starts.push_back(t);
        t += loop.work;
        if (loop.vsync) t = zero + ((t - zero) + *loop.vsync - Clock::duration(1)) / *loop.vsync * *loop.vsync;
        // Events that came during the frame are handled by it.
        while (nextEvent < loop.events.size() && zero + loop.events[nextEvent] <= t) ++nextEvent;
        const FramePacer::Wait wait = pacer.next(loop.idle);
        if (wait.sleepUntil > t) {
            run.slept += wait.sleepUntil - t + loop.overshoot;
            t = wait.sleepUntil + loop.overshoot;
        }
        if (wait.listenUntil > t) {
            const bool event = nextEvent < loop.events.size() && zero + loop.events[nextEvent] <= wait.listenUntil;
            t = event ? std::max(t, zero + loop.events[nextEvent++]) : wait.listenUntil;
        }
    }
    return run;
}

double perSecond(const LoopRun& run, const Loop& loop) {
    return static_cast<double>(run.starts.size()) / std::chrono::duration<double>(loop.length).count();
}

TEST(FramePacer, HoldsTheLoopToTheDisplaysRateWithoutVsyncAndAddsNothingWhenVsyncWaits) {
    struct Case {
        const char* name;
        Loop loop;
        double expectedRate;
        bool sleeps;
    };
    const std::vector<Case> cases = {
        {"no refresh rate reported: 60 a second", {.refreshRate = 0}, 60, true},
        {"a 144 Hz display", {.refreshRate = 144}, 144, true},
        {"sleeps that wake late keep the rate", {.refreshRate = 60, .overshoot = 300us}, 60, true},
        {"a nearly full frame", {.refreshRate = 60, .work = 16ms}, 60, true},
        {"a working vsync waits out the period itself", {.refreshRate = 60, .work = 3ms, .vsync = 16'666'666ns}, 60, false},
        {"frames slower than the period are not held back", {.refreshRate = 60, .work = 25ms}, 40, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LoopRun run = play(c.loop);
        EXPECT_NEAR(perSecond(run, c.loop), c.expectedRate, 0.01 * c.expectedRate);
        if (c.sleeps) EXPECT_GT(run.slept, 0ns);
        else EXPECT_EQ(run.slept, 0ns) << "slept although the frame had waited long enough";
    }
}

TEST(FramePacer, AReportedRateIsHeldToSaneBounds) {
    const std::pair<double, double> rates[] = {{0, 60}, {-5, 60}, {59.94, 59.94}, {1, 24}, {100000, 500}};
    for (const auto& [reported, held] : rates) EXPECT_DOUBLE_EQ(FramePacer(reported).rate(), held) << reported;
}

TEST(FramePacer, ALateFrameIsNotCaughtUpWithABurst) {
    // One frame takes 200 ms; the frames after it keep their spacing.
    FramePacer pacer(60);
    Clock::time_point t{};
    std::vector<Clock::duration> gaps;
    Clock::time_point last = t;
    for (int i = 0; i < 30; ++i) {
        pacer.beginFrame(t);
        if (i > 0) gaps.push_back(t - last);
        last = t;
        t += i == 5 ? 200ms : 1ms;
        t = std::max(t, pacer.next(false).sleepUntil);
    }
    for (std::size_t i = 6; i < gaps.size(); ++i) EXPECT_GE(gaps[i], 16ms) << "frame " << i + 1 << " came early";
}

TEST(FramePacer, AnIdleLoopSleepsAndAnEventStartsTheNextFrameAtOnce) {
    // Idle with nothing happening: a few frames a second.
    const Loop quiet{.refreshRate = 60, .idle = true};
    const LoopRun still = play(quiet);
    EXPECT_LE(perSecond(still, quiet), FramePacer::idleRate + 0.1);

    // A key, an expose or focus coming back: the frame starts when it comes.
    const Loop woken{.refreshRate = 60, .idle = true, .events = {1234ms, 5'000'500us}, .length = 6s};
    const LoopRun run = play(woken);
    for (const Clock::duration e : woken.events) {
        const auto at = Clock::time_point{} + e;
        EXPECT_NE(std::find(run.starts.begin(), run.starts.end(), at), run.starts.end())
            << "no frame started when the event came at " << std::chrono::duration<double>(e).count() << " s";
    }

    // A flood of events (the mouse moving over a paused window) wakes it,
    // but never past the display's rate.
    Loop flood{.refreshRate = 60, .idle = true};
    for (int ms = 0; ms < 10'000; ++ms) flood.events.push_back(std::chrono::milliseconds(ms));
    const LoopRun busy = play(flood);
    EXPECT_LE(perSecond(busy, flood), 60.1);
    EXPECT_GE(busy.shortestGap, 16ms);
}

}  // namespace
