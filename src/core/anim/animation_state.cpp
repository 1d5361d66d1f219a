/*
 * Tells how far playback has come against the clip's length; a length of zero normalizes to 0
 * instead of dividing.
 */
#include "core/anim/animation_state.h"

namespace core {

float AnimationState::normalizedTime() const {
    const float len = length();
    return len > 0 ? time / len : 0;
}

bool AnimationState::reachedEnd() const {
    if (wrapMode == WrapMode::Loop || wrapMode == WrapMode::PingPong) return false;
    return speed < 0 ? time <= 0 : time >= length();
}

}  // namespace core
