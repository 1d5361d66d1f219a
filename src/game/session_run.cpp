// The two frame loops a session runs: headless (as fast as it goes, a
// fixed frame each) and in a window (paced to the display).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <thread>

#include <SDL.h>
#include <fmt/format.h>

#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"
#include "core/time/frame_pacer.h"
#include "game/game_session.h"
#include "game/window_events.h"

namespace Pillarleap {

namespace {

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int GameSession::finishRun(const RunLimits& limits, std::uint64_t frames, double wall, bool summary) {
    std::string error;
    if (!saveRecording(limits.record, frames, error)) {
        std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
        return 1;
    }
    if (summary) {
        std::printf("%s\n", this->summary(frames, wall).c_str());
        std::fflush(stdout);
    }
    return 0;
}

int GameSession::runHeadless(const RunLimits& limits) {
    core::Engine& engine = *engine_;
    const auto wallStart = std::chrono::steady_clock::now();
    const double seconds = limits.seconds > 0 ? limits.seconds : (players_.bot ? 60.0 : 10.0);
    const std::uint64_t frames = players_.replayer ? players_.recording.frames
                                 : limits.frames > 0 ? static_cast<std::uint64_t>(limits.frames)
                                                     : static_cast<std::uint64_t>(std::ceil(seconds / engine.fixedFrameTime()));
    for (std::uint64_t i = 0; i < frames; ++i) step();
    if (!limits.screenshot.empty()) {
        const std::string error = engine.system<core::RenderSystem>()->screenshot(limits.screenshot);
        if (!error.empty()) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            return 1;
        }
    }
    const double wall = secondsSince(wallStart);
    const bool played = players_.bot || players_.replayer;
    if (const int status = finishRun(limits, frames, wall, played)) return status;
    if (!played) {
        std::printf("%s\n", fmt::format(R"({{"scene": "{}", "frames": {}, "simulatedSeconds": {:.3f}, "wallSeconds": {:.3f}}})",
                                        engine.scenes().currentName(), frames, engine.time().timeSinceStart(), wall)
                                .c_str());
        std::fflush(stdout);
    }
    return 0;
}

// A plain run steps the engine by the real time each frame took. A recorded
// or replayed one steps exactly one fixed frame per frame shown, paced to the
// fixed frame time, so that the run is the one a headless replay of it plays:
// the same frames, each the same length. A plain run is held to the
// display's refresh rate (a vsync that does not wait, as on a virtual
// display or with the software renderer, would let it spin a core), and
// while paused or unfocused it draws a few frames a second, waiting on the
// window's events in between so that a key, an expose or the focus coming
// back is answered at once.
int GameSession::runWindow(const RunLimits& limits) {
    core::Engine& engine = *engine_;
    WindowEvents& events = *events_;
    const bool fixed = players_.recorder || players_.replayer;
    auto& device = engine.system<core::RenderSystem>()->device();
    engine.setRendering(true);
    const auto wallStart = std::chrono::steady_clock::now();
    [[maybe_unused]] const auto frameTime = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(engine.fixedFrameTime()));
    [[maybe_unused]] auto due = wallStart;  // the web build paces by the page instead
    Uint64 last = SDL_GetPerformanceCounter();
    core::FramePacer pacer(device.refreshRate());
    std::uint64_t frames = 0;
    // One frame: false once the window is to close (or the player quit).
    auto frame = [&]() -> bool {
        if (!(players_.replayer ? events.pumpQuitOnly() : events.pump()) || engine.quitRequested()) return false;
        if (players_.replayer && players_.replayer->finished()) return false;
        if (limits.frames > 0 && frames >= static_cast<std::uint64_t>(limits.frames)) return false;
        // Pads start once the first frame is on the screen (see startGamepads).
        if (frames == 1) events.startGamepads();
        players_.beforeFrame();
        if (fixed) {
            engine.step(1);
#ifndef __EMSCRIPTEN__
            // Paced to the fixed frame time; a frame that ran late is not caught up.
            due += frameTime;
            const auto now = std::chrono::steady_clock::now();
            if (due > now) std::this_thread::sleep_until(due);
            else due = now;
#endif
        } else {
            pacer.beginFrame(std::chrono::steady_clock::now());
            const Uint64 now = SDL_GetPerformanceCounter();
            const double dt = static_cast<double>(now - last) / static_cast<double>(SDL_GetPerformanceFrequency());
            last = now;
            engine.frame(dt);
#ifndef __EMSCRIPTEN__
            const bool idle = !engine.applicationFocused() || engine.time().timeScale() == 0;
            const core::FramePacer::Wait wait = pacer.next(idle);
            std::this_thread::sleep_until(wait.sleepUntil);
            const auto listen = wait.listenUntil - std::chrono::steady_clock::now();
            SDL_Event e;
            if (listen > listen.zero() &&
                SDL_WaitEventTimeout(&e, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(listen).count())))
                events.handle(e);
#endif
        }
        ++frames;
        return true;
    };
    if (limits.driveFrames) {
        // Handed to whoever owns the thread (a web page's animation frames);
        // it may never return, and what `frame` refers to stays alive.
        limits.driveFrames(frame);
    } else {
        while (frame()) {
        }
    }
    if (!fixed) return 0;
    return finishRun(limits, frames, secondsSince(wallStart), true);
}

int GameSession::run(const RunLimits& limits) {
    const int status = events_ && windowed_ ? runWindow(limits) : runHeadless(limits);
    if (status == 0 && !limits.drawList.empty()) {
        const std::string error = engine_->system<core::RenderSystem>()->device().writeDrawList(limits.drawList);
        if (!error.empty()) {
            std::fprintf(stderr, "pillarleap: %s\n", error.c_str());
            return 1;
        }
    }
    return status;
}

}  // namespace Pillarleap
