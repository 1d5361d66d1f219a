// AnimationClip: a named set of keyframed curves, each driving one property
// of an object found by a relative path below the animated object.
//
// Clips are immutable assets once built: several Animation components share
// one clip, and each keeps its own playback state. They come from JSON files
// `<data>/anims/<name>.json` (see loadAnimationClip) or are built in code.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/anim/animation_curve.h"
#include "core/kernel/field_codec.h"

namespace core {

class Engine;
class LoadContext;
class SceneObject;

// What happens when a state's time runs past the clip's end (or before its start).
enum class WrapMode : std::uint8_t {
    Once,          // the state stops at the end; the pose stays at the last key
    Loop,          // time wraps around, in both directions
    PingPong,      // time runs forwards then backwards
    ClampForever,  // the state keeps playing, holding the pose at the end
};

template <>
struct EnumNames<WrapMode> {
    static constexpr std::pair<const char*, WrapMode> values[] = {
        {"Once", WrapMode::Once},
        {"Loop", WrapMode::Loop},
        {"PingPong", WrapMode::PingPong},
        {"ClampForever", WrapMode::ClampForever},
    };
};

enum class AnimatedProperty : std::uint8_t {
    PositionX, PositionY, PositionZ,  // local position
    ScaleX, ScaleY, ScaleZ,           // local scale
    Rotation,                         // local z rotation, degrees
    Alpha,                            // through AnimatedAlpha
    OffsetX, OffsetY,                 // through AnimatedOffset
};

template <>
struct EnumNames<AnimatedProperty> {
    static constexpr std::pair<const char*, AnimatedProperty> values[] = {
        {"position.x", AnimatedProperty::PositionX}, {"position.y", AnimatedProperty::PositionY},
        {"position.z", AnimatedProperty::PositionZ}, {"scale.x", AnimatedProperty::ScaleX},
        {"scale.y", AnimatedProperty::ScaleY},       {"scale.z", AnimatedProperty::ScaleZ},
        {"rotation", AnimatedProperty::Rotation},    {"alpha", AnimatedProperty::Alpha},
        {"offset.x", AnimatedProperty::OffsetX},     {"offset.y", AnimatedProperty::OffsetY},
    };
};

// One curve and the property it drives. `path` is relative to the animated
// object: "" is the object itself, "Text" its child, "Panel/Text" deeper.
struct CurveBinding {
    std::string path;
    AnimatedProperty property = AnimatedProperty::PositionX;
    AnimationCurve curve;
};

class AnimationClip {
public:
    explicit AnimationClip(std::string name, WrapMode wrapMode = WrapMode::Once)
        : name_(std::move(name)), wrapMode_(wrapMode) {}

    // Reads a clip document; nullptr when `ctx` gathered errors (each names
    // the file, the JSON path and what was expected).
    static std::shared_ptr<AnimationClip> fromJson(std::string name, const nlohmann::json& doc, LoadContext& ctx);

    AnimationClip& addCurve(std::string path, AnimatedProperty property, AnimationCurve curve);
    // Fixes the length; without it the length is the time of the last key.
    AnimationClip& setLength(float seconds);
    AnimationClip& setWrapMode(WrapMode mode);

    const std::string& name() const { return name_; }
    WrapMode wrapMode() const { return wrapMode_; }
    float length() const;
    const std::vector<CurveBinding>& curves() const { return curves_; }

    // Maps a state's time to a time within [0, length] under `mode`; a time
    // that is not a finite number maps to 0.
    float wrapTime(float time, WrapMode mode) const;
    // Sets every bound property below `root` to its value at `clipTime`
    // (already wrapped). Curves whose path names no object, or whose target
    // lacks the component the property needs, are skipped.
    void apply(SceneObject& root, float clipTime) const;

private:
    std::string name_;
    WrapMode wrapMode_;
    std::optional<float> length_;
    std::vector<CurveBinding> curves_;
};

// Loads `<assets root>/anims/<name>.json`. On failure returns nullptr and
// sets `error` to every problem found, each naming the file and JSON path.
std::shared_ptr<AnimationClip> loadAnimationClip(Engine& engine, const std::string& name, std::string& error);

}  // namespace core
