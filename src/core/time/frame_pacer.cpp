/*
 * Keeps a planned start for each frame and measures both waits from it, so small delays do not add
 * up.
 */
#include "core/time/frame_pacer.h"

#include <algorithm>

namespace core {

namespace {

FramePacer::Clock::duration periodOf(double rate) {
    return std::chrono::duration_cast<FramePacer::Clock::duration>(std::chrono::duration<double>(1.0 / rate));
}

}  // namespace

FramePacer::FramePacer(double refreshRate)
    : rate_(refreshRate > 0 ? std::clamp(refreshRate, lowestRate, highestRate) : fallbackRate),
      period_(periodOf(rate_)),
      idlePeriod_(periodOf(idleRate)) {}

void FramePacer::beginFrame(Clock::time_point now) {
    const Clock::time_point due = start_ + period_;
    // At 100 frames a second the period is 10 ms: a frame begun 14 ms after the last start counts
    // from 10, one begun at 16 ms counts from 16.
    if (!started_ || now > due + period_ / 2) start_ = now;
    else start_ = due;
    started_ = true;
}

FramePacer::Wait FramePacer::next(bool idle) const {
    const Clock::time_point earliest = start_ + period_;
    return {earliest, idle ? std::max(earliest, start_ + idlePeriod_) : earliest};
}

}  // namespace core
