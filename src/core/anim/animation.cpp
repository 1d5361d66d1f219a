/*
 * Plays clips on an object by keeping one state per clip name and letting the system call
 * advance() on it. Play, queue and stop calls only change the states' enabled flags and times and
 * the queue; poses are written by advance() and sample(). Within advance() the order matters:
 * times move first, finished Once states stop, due queue entries start, and then the enabled
 * states are applied.
 */
#include "core/anim/animation.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/anim/animation_system.h"
#include "core/kernel/engine.h"

namespace core {

Animation::~Animation() {
    if (system_) system_->remove(*this);
}

void Animation::awake() { syncStates(); }

void Animation::onEnable() {
    if (auto* s = engine().system<AnimationSystem>()) {
        s->add(*this);
    } else {
        engine().log().warnOnce("anim:no-system",
                                "Animation components are in use but the animation module is not installed: "
                                "clips will not advance");
    }
    // play() does not rewind, so a default clip that was midway when the component was disabled
    // goes on from that time.
    if (playAutomatically && clip) play();
}

void Animation::onDisable() {
    if (system_) system_->remove(*this);
}

// The first clip of a name keeps the state; a later one with the same name gets that state back.
// States live on the heap, so the pointers in queue_ stay valid when the vector grows.
AnimationState& Animation::ensureState(const std::shared_ptr<AnimationClip>& c) {
    for (auto& s : states_)
        if (s->name() == c->name()) return *s;
    states_.push_back(std::make_unique<AnimationState>(c));
    return *states_.back();
}

void Animation::syncStates() {
    if (clip) ensureState(clip.asset);
    for (const auto& c : clips)
        if (c) ensureState(c.asset);
}

AnimationState& Animation::setDefaultClip(std::shared_ptr<AnimationClip> defaultClip) {
    clip = {defaultClip->name(), defaultClip};
    return ensureState(defaultClip);
}

AnimationState& Animation::addClip(std::shared_ptr<AnimationClip> added) {
    clips.push_back({added->name(), added});
    return ensureState(added);
}

AnimationState* Animation::state(std::string_view name) {
    for (auto& s : states_)
        if (s->name() == name) return s.get();
    return nullptr;
}

AnimationState* Animation::findOrComplain(std::string_view name, const char* operation) {
    AnimationState* s = state(name);
    if (!s)
        engine().log().error(fmt::format("Animation on \"{}\": cannot {} \"{}\": it has no clip of that name",
                                         object().path(), operation, name));
    return s;
}

void Animation::stopState(AnimationState& s) {
    s.enabled = false;
    s.time = 0;
}

void Animation::stopOthers(const AnimationState* keep) {
    for (auto& s : states_)
        if (s.get() != keep && s->enabled) stopState(*s);
}

bool Animation::play() {
    if (!clip) return false;
    return play(clip->name());
}

bool Animation::play(std::string_view name, PlayMode /*mode*/) {
    // With a single layer, StopSameLayer and StopAll stop the same states.
    AnimationState* s = findOrComplain(name, "play");
    if (!s) return false;
    queue_.clear();
    stopOthers(s);
    // The time is left alone: it is 0 after a stop, or whatever the caller set beforehand.
    s->enabled = true;
    return true;
}

void Animation::startFresh(AnimationState& s) {
    // A queued start is a new run of the clip, whatever the state was doing.
    stopOthers(&s);
    s.time = 0;
    s.enabled = true;
}

bool Animation::playQueued(std::string_view name, QueueMode mode) {
    AnimationState* s = findOrComplain(name, "queue");
    if (!s) return false;
    if (mode == QueueMode::PlayNow) {
        // Entries already waiting in the queue are kept and follow after this clip.
        startFresh(*s);
        return true;
    }
    queue_.push_back(s);
    // With nothing running, the clip starts within this call instead of waiting for the next
    // advance().
    startDueQueued();
    return true;
}

void Animation::startDueQueued() {
    // In order: while the front entry waits, so does everything behind it.
    while (!queue_.empty()) {
        // This includes the state at the front of the queue itself: a clip queued behind its own
        // run waits for that run to end.
        const bool othersRunning = std::any_of(states_.begin(), states_.end(), [](const auto& s) {
            return s->enabled && !s->reachedEnd();
        });
        if (othersRunning) return;
        AnimationState* next = queue_.front();
        queue_.pop_front();
        startFresh(*next);
    }
}

void Animation::stop() {
    queue_.clear();
    for (auto& s : states_) stopState(*s);
}

void Animation::stop(std::string_view name) {
    AnimationState* s = state(name);
    if (!s) return;
    stopState(*s);
    // The queue may hold the same state several times; all its entries go.
    std::erase(queue_, s);
}

bool Animation::isPlaying() const {
    return std::any_of(states_.begin(), states_.end(), [](const auto& s) { return s->enabled; });
}

bool Animation::isPlaying(std::string_view name) const {
    return std::any_of(states_.begin(), states_.end(), [&](const auto& s) { return s->enabled && s->name() == name; });
}

void Animation::applyPose(const AnimationState& s) { s.clip().apply(object(), s.clipTime()); }

void Animation::sample() {
    for (const auto& s : states_)
        if (s->enabled) applyPose(*s);
}

void Animation::rewind() {
    for (auto& s : states_) s->time = 0;
}

namespace {

float wrapStored(float time, float period) {
    if (period <= 0) return 0;
    float t = std::fmod(time, period);
    if (t < 0) t += period;
    return t >= period ? 0 : t;
}

}  // namespace

void Animation::advance(float dt) {
    for (auto& s : states_) {
        if (!s->enabled) continue;
        s->time += dt * s->speed;
        // A speed from data (a background's follows the camera) may be huge
        // enough to overflow the time; the state starts over instead of
        // carrying NaN into its pose.
        if (!std::isfinite(s->time)) s->time = 0;
        const float len = s->length();
        if (s->wrapMode == WrapMode::Loop) s->time = wrapStored(s->time, len);
        else if (s->wrapMode == WrapMode::PingPong) s->time = wrapStored(s->time, 2 * len);
        else if (s->wrapMode == WrapMode::Once && s->reachedEnd()) {
            // The pose stays at the end it ran into (Once clamps the clip
            // time); the state itself stops.
            applyPose(*s);
            stopState(*s);
        }
    }
    // After the loop, so that a clip queued behind one that ended in this frame starts at once and
    // sample() shows its first pose without a gap.
    startDueQueued();
    sample();
}

}  // namespace core
