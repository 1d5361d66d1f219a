#include "core/anim/animation_curve.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Slope between the two neighbours: for (0 s, 0), (1 s, 1), (3 s, 6) the middle key gets 6 / 3 =
// 2. End keys get 0.
float autoTangent(const std::vector<Keyframe>& keys, std::size_t i) {
    if (i == 0 || i + 1 >= keys.size()) return 0;
    const Keyframe& prev = keys[i - 1];
    const Keyframe& next = keys[i + 1];
    const float v = keys[i].value;
    // Flat at a local extreme, so the curve never swings past the key's value.
    if ((v >= prev.value && v >= next.value) || (v <= prev.value && v <= next.value)) return 0;
    const float span = next.time - prev.time;
    return span > 0 ? (next.value - prev.value) / span : 0;
}

}  // namespace

AnimationCurve::AnimationCurve(std::vector<Keyframe> keys) : keys_(std::move(keys)) {
    // A NaN time would break the sort's ordering and every search after it.
    for (Keyframe& k : keys_)
        if (!std::isfinite(k.time)) k.time = 0;
    std::stable_sort(keys_.begin(), keys_.end(), [](const Keyframe& a, const Keyframe& b) { return a.time < b.time; });
    tangents_.reserve(keys_.size());
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        const float a = autoTangent(keys_, i);
        tangents_.emplace_back(keys_[i].inTangent.value_or(a), keys_[i].outTangent.value_or(a));
    }
}

float AnimationCurve::evaluate(float time) const {
    if (keys_.empty()) return 0;
    // NaN fails both range checks below and would send the search past the
    // last key; infinity is no point of the curve either.
    if (!std::isfinite(time)) time = 0;
    if (time <= keys_.front().time) return keys_.front().value;
    if (time >= keys_.back().time) return keys_.back().value;
    // The first key after `time`; the segment runs from the key before it.
    const auto next = std::upper_bound(keys_.begin(), keys_.end(), time,
                                       [](float t, const Keyframe& k) { return t < k.time; });
    const std::size_t i1 = static_cast<std::size_t>(next - keys_.begin());
    const std::size_t i0 = i1 - 1;
    const Keyframe& k0 = keys_[i0];
    const Keyframe& k1 = keys_[i1];
    const float span = k1.time - k0.time;
    const float s = (time - k0.time) / span;
    switch (k0.interpolation) {
        case KeyInterpolation::Constant: return k0.value;
        case KeyInterpolation::Linear: return k0.value + (k1.value - k0.value) * s;
        case KeyInterpolation::Smooth: break;
    }
    const float s2 = s * s;
    const float s3 = s2 * s;
    const float h00 = 2 * s3 - 3 * s2 + 1;
    const float h10 = s3 - 2 * s2 + s;
    const float h01 = -2 * s3 + 3 * s2;
    const float h11 = s3 - s2;
    return h00 * k0.value + h10 * span * tangents_[i0].second + h01 * k1.value + h11 * span * tangents_[i1].first;
}

}  // namespace core
