// RoutineScheduler: keeps the running routines of one engine and resumes them
// at the frame's fixed-step and routine phases.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/kernel/routine.h"

namespace core {

class Component;
class Log;
class Time;

using RoutineId = std::uint64_t;

class RoutineScheduler {
public:
    // How a routine's owner is named in the log line of a routine that
    // failed; the scheduler itself knows nothing of objects.
    using OwnerName = std::function<std::string(const Component&)>;

    RoutineScheduler(Time& time, Log& log, OwnerName ownerName);
    ~RoutineScheduler();
    RoutineScheduler(const RoutineScheduler&) = delete;
    RoutineScheduler& operator=(const RoutineScheduler&) = delete;

    // Runs `routine` up to its first wait on behalf of `owner`. Returns 0 when
    // it finished at once (or was empty), else an id for stop().
    RoutineId start(Component& owner, Routine routine);
    void stop(RoutineId id);
    void stopAll(const Component& owner);
    void stopEverything();

    // Resumes routines waiting for the fixed step (after each physics step).
    void resumeFixedStep();
    // Resumes routines waiting for a frame or for game or real seconds.
    void resumeFrame();

    std::size_t running() const;
    std::size_t runningFor(const Component& owner) const;

    // Called by Wait::await_suspend: fixes when the wait ends.
    void beginWait(WaitState& wait) const;

private:
    struct Entry {
        Routine::Handle handle;
        Component* owner;
        RoutineId id;
        bool dead = false;
        bool running = false;        // inside resume(), maybe further up a chain of nested calls
        bool stopRequested = false;  // stopped while running: destroyed once it suspends
    };
    // The two points of a frame at which waits end.
    enum class Phase { FixedStep, Frame };

    Entry* findEntry(RoutineId id);
    bool ready(const WaitState& wait, Phase phase) const;
    void resumeReady(Phase phase);
    void resume(std::size_t index);
    void compact();

    Time& time_;
    Log& log_;
    OwnerName ownerName_;
    std::vector<Entry> entries_;
    RoutineId nextId_ = 1;
    int resuming_ = 0;
};

}  // namespace core
