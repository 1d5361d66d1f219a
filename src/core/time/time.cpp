#include "core/time/time.h"

#include <algorithm>

namespace core {

void Time::beginFrame(double realSeconds) {
    realSeconds = std::max(0.0, realSeconds);
    ++frameCount_;
    realTime_ += realSeconds;
    unscaledDeltaTime_ = static_cast<float>(realSeconds);
    const double scaled = std::min(realSeconds * timeScale_, static_cast<double>(maximumDeltaTime_));
    deltaTime_ = static_cast<float>(scaled);
    time_ += scaled;
}

bool Time::nextFixedStep() {
    // Compare with a small tolerance so that a frame time that is a whole
    // multiple of the fixed step runs that many steps despite rounding.
    if (fixedTime_ + fixedDeltaTime_ > time_ + 1e-9) return false;
    fixedTime_ += fixedDeltaTime_;
    ++fixedStepCount_;
    return true;
}

}  // namespace core
