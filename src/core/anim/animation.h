// Animation: the legacy clip-animation component of a scene object.
//
// It holds one AnimationState per clip, named after the clip, and plays them
// on its own object and that object's descendants. There is one layer, so
// "stop the same layer" stops every other state. The AnimationSystem
// advances it once per frame by the scaled frame time while it is active
// and enabled.
//
// Play rules: play(name) enables that state and stops the others; it does
// not touch the time of the state it plays. Stopping a state (stop(), a
// Once clip reaching its end, another clip being played) rewinds it to 0, so
// a stopped clip plays again from the start, a playing one goes on without
// rewinding, and a state whose time was set while it was disabled starts
// from that time. Stopping leaves the pose where it was.
//
// The settings `clip` and `clips` are read when the component wakes; after
// that, add clips with setDefaultClip/addClip.
#pragma once

#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/anim/animation_clip.h"
#include "core/anim/animation_state.h"
#include "core/kernel/reflect.h"
#include "core/kernel/asset_ref.h"

namespace core {

class AnimationSystem;

enum class PlayMode : std::uint8_t { StopSameLayer, StopAll };
enum class QueueMode : std::uint8_t {
    CompleteOthers,  // starts once every playing state has completed (a looping one never does)
    PlayNow,         // starts at once, from the beginning
};

class Animation : public Component {
public:
    static void describe(TypeBuilder<Animation>& t) {
        t.name("Animation");
        t.field("clip", &Animation::clip);
        t.field("clips", &Animation::clips);
        t.field("playAutomatically", &Animation::playAutomatically);
        t.field("animatePhysics", &Animation::animatePhysics);
        t.op("Play", &Animation::playMessage);
        t.op("PlayClip", &Animation::playClipMessage);
        t.op("PlayQueued", &Animation::playQueuedMessage);
        t.op("Stop", &Animation::stopMessage);
        t.op("StopClip", &Animation::stopClipMessage);
        t.op("Rewind", &Animation::rewind);
        t.op("Sample", &Animation::sample);
    }

    ~Animation() override;

    // Settings.
    AssetRef<AnimationClip> clip;                 // the default clip
    std::vector<AssetRef<AnimationClip>> clips;   // the default clip is added when missing
    bool playAutomatically = true;                // play the default clip whenever enabled
    bool animatePhysics = false;                  // accepted from scene data, without effect

    // Building in code; the clip must not be null. Both give the state of
    // the clip (the existing one when a clip of that name is already there).
    AnimationState& setDefaultClip(std::shared_ptr<AnimationClip> defaultClip);
    AnimationState& addClip(std::shared_ptr<AnimationClip> added);

    // The state of the clip named `name`; nullptr when there is none.
    AnimationState* state(std::string_view name);
    const AnimationClip* defaultClip() const { return clip.get(); }
    const std::vector<std::unique_ptr<AnimationState>>& states() const { return states_; }

    // Plays the default clip; false when there is none.
    bool play();
    // Plays the named clip; false (and an error logged) when there is no such clip.
    // Pending queued clips are dropped: the layer is taken over.
    bool play(std::string_view name, PlayMode mode = PlayMode::StopSameLayer);
    // Queues the named clip; false (and an error logged) when there is no such clip.
    bool playQueued(std::string_view name, QueueMode mode = QueueMode::CompleteOthers);
    // Stops every state and drops the queue.
    void stop();
    // Stops the named state and drops its pending queued starts.
    void stop(std::string_view name);
    bool isPlaying() const;
    bool isPlaying(std::string_view name) const;
    // Applies the pose of every enabled state at its current time, without advancing it.
    void sample();
    // Sets every state's time to 0 without stopping it.
    void rewind();

    // System side: advances enabled states by dt × speed, applies their poses,
    // ends Once states at their end and starts queued states that are due.
    void advance(float dt);

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    friend class AnimationSystem;

    AnimationState& ensureState(const std::shared_ptr<AnimationClip>& c);
    void syncStates();
    AnimationState* findOrComplain(std::string_view name, const char* operation);
    void stopOthers(const AnimationState* keep);
    static void stopState(AnimationState& s);
    void startFresh(AnimationState& s);
    void startDueQueued();
    void applyPose(const AnimationState& s);

    void playMessage() { play(); }
    void playClipMessage(std::string name) { play(name); }
    void playQueuedMessage(std::string name) { playQueued(name); }
    void stopMessage() { stop(); }
    void stopClipMessage(std::string name) { stop(name); }

    std::vector<std::unique_ptr<AnimationState>> states_;
    std::deque<AnimationState*> queue_;
    AnimationSystem* system_ = nullptr;  // set while registered
    std::size_t slot_ = 0;               // index in the system's list while listed
    bool parked_ = false;                // registered, but its tree sleeps: not listed
};

}  // namespace core
