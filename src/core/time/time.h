// Time: the clocks of one engine.
//
// Frame time is real time scaled by the time scale and clamped to
// `maximumDeltaTime`, so that a long stall runs a bounded number of fixed steps.
// Game time (`timeSinceStart`) is the sum of frame times: it stands still at
// time scale 0. Inside a fixed step, `deltaTime` reads as the fixed step.
#pragma once

#include <cstdint>

namespace core {

class Time {
public:
    float deltaTime() const { return inFixedStep_ ? fixedDeltaTime_ : deltaTime_; }
    float unscaledDeltaTime() const { return unscaledDeltaTime_; }
    double timeSinceStart() const { return time_; }
    double realTimeSinceStart() const { return realTime_; }
    double fixedTime() const { return fixedTime_; }
    std::uint64_t frameCount() const { return frameCount_; }
    std::uint64_t fixedStepCount() const { return fixedStepCount_; }

    float timeScale() const { return timeScale_; }
    // Negative scales are taken as 0.
    void setTimeScale(float scale) { timeScale_ = scale > 0 ? scale : 0; }

    float fixedDeltaTime() const { return fixedDeltaTime_; }
    void setFixedDeltaTime(float seconds) { fixedDeltaTime_ = seconds > 0 ? seconds : fixedDeltaTime_; }
    float maximumDeltaTime() const { return maximumDeltaTime_; }
    void setMaximumDeltaTime(float seconds) { maximumDeltaTime_ = seconds > 0 ? seconds : maximumDeltaTime_; }
    bool inFixedStep() const { return inFixedStep_; }

    // Engine side: begins a frame that took `realSeconds` of wall time.
    void beginFrame(double realSeconds);
    // Engine side: true while another fixed step is due in this frame; advances the fixed clock.
    bool nextFixedStep();
    void setInFixedStep(bool inside) { inFixedStep_ = inside; }

private:
    float timeScale_ = 1;
    float fixedDeltaTime_ = 0.02f;
    float maximumDeltaTime_ = 1.0f / 3.0f;
    float deltaTime_ = 0;
    float unscaledDeltaTime_ = 0;
    double time_ = 0;
    double realTime_ = 0;
    double fixedTime_ = 0;
    std::uint64_t frameCount_ = 0;
    std::uint64_t fixedStepCount_ = 0;
    bool inFixedStep_ = false;
};

}  // namespace core
