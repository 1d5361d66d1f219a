// AnimationState: the playback of one clip on one Animation component.
//
// The settable parts are plain fields, the way game code drives them
// (`state->time = offset; state->enabled = true;`). An enabled state is
// playing: each frame it advances by the frame time times `speed` and applies
// its pose. Time wraps into [0, length) for Loop and [0, 2 length) for
// PingPong as it advances, so long-running loops keep their precision. A
// time that an advance leaves non-finite (a huge or NaN speed) starts over at 0.
#pragma once

#include <memory>
#include <string>

#include "core/anim/animation_clip.h"

namespace core {

class AnimationState {
public:
    explicit AnimationState(std::shared_ptr<AnimationClip> clip)
        : time(0), wrapMode(clip->wrapMode()), clip_(std::move(clip)) {}

    float time;                  // seconds into the clip
    float speed = 1;             // negative plays backwards
    bool enabled = false;        // an enabled state advances and applies its pose
    float weight = 1;            // kept for scene data; poses are not blended
    WrapMode wrapMode;           // starts as the clip's

    const std::string& name() const { return clip_->name(); }
    const AnimationClip& clip() const { return *clip_; }
    float length() const { return clip_->length(); }
    float normalizedTime() const;
    void setNormalizedTime(float t) { time = t * length(); }

    // A Once or ClampForever state that has run to its end in the direction
    // it plays. Loop and PingPong never do.
    bool reachedEnd() const;
    // Time within the clip at which the pose is taken.
    float clipTime() const { return clip_->wrapTime(time, wrapMode); }

private:
    std::shared_ptr<AnimationClip> clip_;
};

}  // namespace core
