// AnimationCurve: one keyframed float function of time.
//
// Each key says how the segment that leaves it is interpolated: linearly,
// held constant until the next key, or smoothly (cubic Hermite from this
// key's out-tangent to the next key's in-tangent). Tangents not given are
// chosen automatically: flat at the first and last key and at local extremes,
// otherwise the slope between the neighbouring keys, so smooth curves pass
// through their keys without overshooting them. Before the first key the
// curve holds the first value, after the last key the last value. A time
// that is not a finite number (NaN, an infinity), given to evaluate or as a
// key's time, is taken as 0.
#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "core/kernel/field_codec.h"

namespace core {

enum class KeyInterpolation : std::uint8_t { Linear, Constant, Smooth };

template <>
struct EnumNames<KeyInterpolation> {
    static constexpr std::pair<const char*, KeyInterpolation> values[] = {
        {"linear", KeyInterpolation::Linear},
        {"constant", KeyInterpolation::Constant},
        {"smooth", KeyInterpolation::Smooth},
    };
};

struct Keyframe {
    Keyframe() = default;
    // `{time, value}` is a linear key; tangents left out are chosen automatically.
    Keyframe(float time, float value, KeyInterpolation interpolation = KeyInterpolation::Linear,
             std::optional<float> inTangent = {}, std::optional<float> outTangent = {})
        : time(time), value(value), interpolation(interpolation), inTangent(inTangent), outTangent(outTangent) {}

    float time = 0;
    float value = 0;
    KeyInterpolation interpolation = KeyInterpolation::Linear;
    std::optional<float> inTangent;   // slope (value per second) arriving at this key
    std::optional<float> outTangent;  // slope leaving this key
};

class AnimationCurve {
public:
    AnimationCurve() = default;
    // Keys are sorted by time (stably, so equal times keep their order: a jump).
    explicit AnimationCurve(std::vector<Keyframe> keys);

    float evaluate(float time) const;
    bool empty() const { return keys_.empty(); }
    // Time of the last key; 0 for an empty curve.
    float endTime() const { return keys_.empty() ? 0 : keys_.back().time; }
    const std::vector<Keyframe>& keys() const { return keys_; }

private:
    std::vector<Keyframe> keys_;
    // Resolved tangents (given or automatic), one pair per key.
    std::vector<std::pair<float, float>> tangents_;
};

}  // namespace core
