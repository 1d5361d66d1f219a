// One measured window of game frames beside its reference: the engine plays
// `frames` frames, each timed on its own (what runs between frames — a bot
// looking at the screen, the recorder, the game-state check — is not timed),
// while a WorldRecorder writes down what the engine does to its Box2D world;
// the record is verified against the engine's world, then replayed on a bare
// world, each frame timed the same way. The first frame is left out on both
// sides: the replay makes its copy of the world there.
#pragma once

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "core/kernel/engine.h"
#include "core/physics/physics_system.h"
#include "world_replay.h"

namespace bench_support {

struct FrameWindow {
    double engineSeconds = 0;     // timed frames of the engine, summed
    double referenceSeconds = 0;  // the same frames of the replay, summed
    int timedFrames = 0;
    RecordCounts counts;
    std::string fault;            // non-empty: the window measured other work
    double engineMicros() const { return timedFrames ? engineSeconds * 1e6 / timedFrames : 0; }
    double referenceMicros() const { return timedFrames ? referenceSeconds * 1e6 / timedFrames : 0; }
};

// `before()` runs ahead of every frame (untimed); `check()` after it, and
// returns a non-empty text when the game left the state the window measures.
template <class Before, class Check>
FrameWindow measureWindow(core::Engine& engine, int frames, Before&& before, Check&& check) {
    using clock = std::chrono::steady_clock;
    FrameWindow w;
    WorldRecorder recorder(engine.system<core::PhysicsSystem>()->world());
    for (int i = 0; i < frames; ++i) {
        before();
        recorder.beforeFrame();
        const auto steps = engine.time().fixedStepCount();
        const auto t0 = clock::now();
        engine.step(1);
        const auto t1 = clock::now();
        if (i > 0) w.engineSeconds += std::chrono::duration<double>(t1 - t0).count();
        if (!recorder.afterFrame(engine.time().fixedStepCount() - steps)) {
            w.fault = "a frame took more than one fixed step";
            return w;
        }
        if (std::string f = check(); !f.empty()) {
            w.fault = f + " (frame " + std::to_string(i) + " of the window)";
            return w;
        }
    }
    w.timedFrames = frames - 1;
    w.counts = recorder.counts();
    if (std::string f = recorder.verify(); !f.empty()) {
        w.fault = "the reference would do other work: " + f;
        return w;
    }
    WorldReplay replay(recorder.record());
    replay.frame(0);
    for (int i = 1; i < frames; ++i) {
        const auto t0 = clock::now();
        replay.frame(static_cast<std::size_t>(i));
        const auto t1 = clock::now();
        w.referenceSeconds += std::chrono::duration<double>(t1 - t0).count();
    }
    return w;
}

inline double median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace bench_support
