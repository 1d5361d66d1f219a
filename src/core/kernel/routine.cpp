/*
 * Drives coroutines through their waits. start takes over a routine's handle and runs it at once
 * up to its first wait; awaiting a Wait stores its kind and length in the promise, and beginWait
 * stamps when it began. The frame and fixed-step passes then resume the routines whose wait is
 * over. A running routine may start or stop others, so ended entries are only marked dead and are
 * erased once no resume is in progress, which keeps indices valid.
 */
#include "core/kernel/routine.h"

#include <algorithm>
#include <string>

#include "core/log/log.h"
#include "core/kernel/routine_scheduler.h"
#include "core/time/time.h"

namespace core {

void Wait::await_suspend(Routine::Handle h) const noexcept {
    WaitState& w = h.promise().wait;
    w.kind = kind;
    w.seconds = seconds;
    // Without a scheduler only the kind and length are kept, and no starting point is stamped.
    if (h.promise().scheduler) h.promise().scheduler->beginWait(w);
}

RoutineScheduler::RoutineScheduler(Time& time, Log& log, OwnerName ownerName)
    : time_(time), log_(log), ownerName_(std::move(ownerName)) {}

RoutineScheduler::~RoutineScheduler() { stopEverything(); }

void RoutineScheduler::beginWait(WaitState& wait) const {
    // A fixed-step wait counts physics steps, every other wait counts frames.
    wait.frame = wait.kind == WaitKind::FixedStep ? time_.fixedStepCount() : time_.frameCount();
    // A wait of 1.5 seconds begun at 12.0 ends at the first frame whose time is 13.5 or later; one
    // of 0 seconds still lasts until the next frame.
    if (wait.kind == WaitKind::GameSeconds) wait.until = time_.timeSinceStart() + wait.seconds;
    if (wait.kind == WaitKind::RealSeconds) wait.until = time_.realTimeSinceStart() + wait.seconds;
}

bool RoutineScheduler::ready(const WaitState& wait, Phase phase) const {
    // A fixed-step wait ends only after a physics step, every other wait only
    // at the routine phase of a frame.
    if (phase == Phase::FixedStep) return wait.kind == WaitKind::FixedStep && time_.fixedStepCount() > wait.frame;
    if (time_.frameCount() <= wait.frame) return false;  // never in the frame the wait began
    switch (wait.kind) {
        case WaitKind::None:
        case WaitKind::Frame: return true;
        case WaitKind::GameSeconds: return time_.timeSinceStart() >= wait.until;
        case WaitKind::RealSeconds: return time_.realTimeSinceStart() >= wait.until;
        case WaitKind::FixedStep: return false;
    }
    return false;
}

RoutineScheduler::Entry* RoutineScheduler::findEntry(RoutineId id) {
    for (auto& e : entries_)
        if (e.id == id) return &e;
    return nullptr;
}

// Returns 0 when the routine is empty, or when it ended or was stopped during its first run, so
// any other id belongs to a routine that is now waiting.
RoutineId RoutineScheduler::start(Component& owner, Routine routine) {
    Routine::Handle h = routine.release();
    if (!h) return 0;
    h.promise().scheduler = this;
    const RoutineId id = nextId_++;
    entries_.push_back({h, &owner, id});
    resume(entries_.size() - 1);
    const Entry* e = findEntry(id);
    return e && !e->dead ? id : 0;
}

void RoutineScheduler::resume(std::size_t index) {
    if (entries_[index].dead || entries_[index].running) return;
    // The id and handle are copied because a routine started inside the resume can make entries_
    // reallocate, which would leave a reference into it dangling.
    const RoutineId id = entries_[index].id;
    // A copy, not const: some standard libraries (the web build's) declare resume and destroy non-const.
    Routine::Handle handle = entries_[index].handle;
    Component* owner = entries_[index].owner;
    entries_[index].running = true;
    ++resuming_;
    handle.resume();
    --resuming_;

    // The list may have grown while the routine ran: find the entry again.
    Entry* e = findEntry(id);
    // The entry is still there: compact erases nothing while resuming_ is above zero, and it has
    // not run since the count dropped.
    e->running = false;
    const bool finished = handle.done();
    // The exception is rethrown only to read its message; it is logged here and does not reach
    // whoever resumed the routine.
    if (finished && handle.promise().error) {
        try {
            std::rethrow_exception(handle.promise().error);
        } catch (const std::exception& ex) {
            log_.error("Routine of " + ownerName_(*owner) + " stopped by an error: " + ex.what());
        } catch (...) {
            log_.error("Routine of " + ownerName_(*owner) + " stopped by an unknown error");
        }
    }
    if (finished || e->stopRequested) {
        handle.destroy();
        e->dead = true;
        e->handle = {};
    }
    compact();
}

void RoutineScheduler::stop(RoutineId id) {
    Entry* e = findEntry(id);
    if (!e || e->dead) return;
    // A coroutine must not be destroyed while it executes, so one that stops itself is marked, and
    // resume destroys it once it suspends or finishes.
    if (e->running) {
        e->stopRequested = true;
        return;
    }
    e->handle.destroy();
    e->handle = {};
    e->dead = true;
    compact();
}

void RoutineScheduler::stopAll(const Component& owner) {
    // Ids are gathered first because each stop may compact entries_ and shift its elements.
    std::vector<RoutineId> ids;
    for (const auto& e : entries_)
        if (e.owner == &owner && !e.dead) ids.push_back(e.id);
    for (RoutineId id : ids) stop(id);
}

void RoutineScheduler::stopEverything() {
    std::vector<RoutineId> ids;
    for (const auto& e : entries_)
        if (!e.dead) ids.push_back(e.id);
    for (RoutineId id : ids) stop(id);
}

void RoutineScheduler::resumeFixedStep() { resumeReady(Phase::FixedStep); }

void RoutineScheduler::resumeFrame() { resumeReady(Phase::Frame); }

void RoutineScheduler::resumeReady(Phase phase) {
    // Routines started while this pass runs wait for the next one.
    const std::size_t count = entries_.size();
    // Held above zero for the whole pass, so nothing is erased and an index keeps naming the same
    // entry.
    ++resuming_;
    for (std::size_t i = 0; i < count && i < entries_.size(); ++i) {
        const Entry& e = entries_[i];
        if (e.dead || !e.handle || e.running) continue;
        if (ready(e.handle.promise().wait, phase)) resume(i);
    }
    --resuming_;
    compact();
}

void RoutineScheduler::compact() {
    if (resuming_ != 0) return;
    std::erase_if(entries_, [](const Entry& e) { return e.dead; });
}

std::size_t RoutineScheduler::running() const {
    return static_cast<std::size_t>(std::count_if(entries_.begin(), entries_.end(), [](const Entry& e) { return !e.dead; }));
}

std::size_t RoutineScheduler::runningFor(const Component& owner) const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [&](const Entry& e) { return !e.dead && e.owner == &owner; }));
}

}  // namespace core
