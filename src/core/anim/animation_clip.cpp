/*
 * Reads animation clips from JSON, maps play time to clip time and writes curve values onto scene
 * objects. loadAnimationClip() checks the name, reads and parses the file and hands the document
 * to fromJson(), which goes down through curves, keys and numbers. The readers report problems to
 * a shared LoadContext and mostly carry on, so one load can list several mistakes, and any new
 * error makes the whole clip null. At play time, wrapTime() folds a running time into the clip's
 * length, and apply() evaluates each curve there and sets its target only where the value differs.
 */
#include "core/anim/animation_clip.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "core/anim/animated.h"
#include "core/data/data_files.h"
#include "core/kernel/engine.h"
#include "core/kernel/scene_object.h"
#include "core/kernel/assets.h"
#include "core/kernel/load_context.h"

namespace core {

namespace {

using Json = nlohmann::json;

constexpr const char* keyForms = "a key: [time, value], [time, value, inTangent, outTangent] or "
                                 "{\"t\", \"v\", \"in\", \"out\", \"interp\"}";

bool readNumber(const Json& j, float& out, std::string_view what, LoadContext& ctx) {
    if (!jsonReal(j, out)) {
        ctx.expected(what, j);
        return false;
    }
    return true;
}

// Takes a key as a list or as an object. [0.5, 2] is a linear key with value 2 at 0.5 s; [0.5, 2,
// 0, 1] is a smooth one with in tangent 0 and out tangent 1. A list of three is refused, because a
// single tangent would be ambiguous.
bool readKey(const Json& j, Keyframe& key, LoadContext& ctx) {
    if (j.is_array()) {
        if (j.size() != 2 && j.size() != 4) {
            ctx.expected(keyForms, j);
            return false;
        }
        float v[4] = {};
        bool ok = true;
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope scope(ctx, i);
            // readNumber() stands first so that it runs even after a failure, and every bad
            // element gets its own message.
            ok = readNumber(j[i], v[i], "a number", ctx) && ok;
        }
        if (!ok) return false;
        key = {v[0], v[1], KeyInterpolation::Linear, {}, {}};
        if (j.size() == 4) key = {v[0], v[1], KeyInterpolation::Smooth, v[2], v[3]};
        return true;
    }
    if (!j.is_object()) {
        ctx.expected(keyForms, j);
        return false;
    }
    bool ok = true;
    bool hasTime = false, hasValue = false;
    // Empty means that the key did not name a mode. A named mode wins over the one inferred from
    // the tangents below.
    std::optional<KeyInterpolation> interp;
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadContext::Scope scope(ctx, it.key());
        const std::string& k = it.key();
        float number = 0;
        if (k == "t") {
            hasTime = readNumber(it.value(), key.time, "a time in seconds (a number)", ctx);
            ok = ok && hasTime;
        } else if (k == "v") {
            hasValue = readNumber(it.value(), key.value, "a value (a number)", ctx);
            ok = ok && hasValue;
        } else if (k == "in" || k == "out") {
            if (readNumber(it.value(), number, "a tangent (a number: value per second)", ctx))
                (k == "in" ? key.inTangent : key.outTangent) = number;
            else ok = false;
        } else if (k == "interp") {
            KeyInterpolation mode = KeyInterpolation::Linear;
            // Whether the codec accepted the value is judged by whether it added an error.
            const std::size_t before = ctx.errors().size();
            FieldCodec<KeyInterpolation>::read(it.value(), mode, ctx);
            if (ctx.errors().size() == before) interp = mode;
            else ok = false;
        } else {
            ctx.fail("unknown field \"" + k + "\" (a key has t, v, in, out and interp)");
            ok = false;
        }
    }
    // Reported only when nothing else failed: a "t" of the wrong type also leaves hasTime false,
    // and calling it missing would mislead.
    if (!hasTime && ok) ctx.fail("missing field \"t\" (the key's time in seconds)");
    if (!hasValue && ok) ctx.fail("missing field \"v\" (the key's value)");
    // Tangents only matter to a smooth segment: giving them asks for one.
    key.interpolation = interp.value_or(key.inTangent || key.outTangent ? KeyInterpolation::Smooth
                                                                        : KeyInterpolation::Linear);
    return ok && hasTime && hasValue;
}

bool readKeys(const Json& j, std::vector<Keyframe>& keys, LoadContext& ctx) {
    if (!j.is_array() || j.empty()) {
        ctx.expected("a list of at least one key", j);
        return false;
    }
    bool ok = true;
    for (std::size_t i = 0; i < j.size(); ++i) {
        LoadContext::Scope scope(ctx, i);
        Keyframe key;
        if (!readKey(j[i], key, ctx)) {
            ok = false;
            continue;
        }
        // Equal times are allowed; only a step back in time is an error.
        if (!keys.empty() && key.time < keys.back().time) {
            ctx.fail(fmt::format("key time {:.7g} comes before the previous key's {:.7g}: keys must be in time order",
                                 key.time, keys.back().time));
            ok = false;
        }
        // A key that is out of order is still stored, so the next one is compared with it: for
        // times 0, 2, 1, 1.5 only the 1 is reported.
        keys.push_back(key);
    }
    return ok;
}

// On failure, out may be partly filled, so the caller must use it only when this returns true.
bool readCurve(const Json& j, CurveBinding& out, LoadContext& ctx) {
    if (!j.is_object()) {
        ctx.expected("a curve {\"path\", \"property\", \"keys\"}", j);
        return false;
    }
    bool ok = true;
    bool hasProperty = false, hasKeys = false;
    std::vector<Keyframe> keys;
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadContext::Scope scope(ctx, it.key());
        const std::string& k = it.key();
        const std::size_t before = ctx.errors().size();
        if (k == "path") {
            FieldCodec<std::string>::read(it.value(), out.path, ctx);
        } else if (k == "property") {
            hasProperty = true;
            FieldCodec<AnimatedProperty>::read(it.value(), out.property, ctx);
        } else if (k == "keys") {
            hasKeys = true;
            readKeys(it.value(), keys, ctx);
        } else {
            ctx.fail("unknown field \"" + k + "\" (a curve has path, property and keys)");
        }
        // Compares error counts instead of return values, which covers the codecs, readKeys() and
        // unknown fields alike.
        ok = ok && ctx.errors().size() == before;
    }
    if (!hasProperty) {
        ctx.fail("missing field \"property\" (what the curve drives, e.g. \"position.x\")");
        ok = false;
    }
    if (!hasKeys) {
        ctx.fail("missing field \"keys\" (a list of at least one key)");
        ok = false;
    }
    // The curve is built only from keys that all passed, so it gets at least one key and times
    // that never go back.
    if (ok) out.curve = AnimationCurve(std::move(keys));
    return ok;
}

}  // namespace

std::shared_ptr<AnimationClip> AnimationClip::fromJson(std::string name, const nlohmann::json& doc, LoadContext& ctx) {
    // The context may already hold errors from earlier work; only those added from here on make
    // this clip fail.
    const std::size_t before = ctx.errors().size();
    if (!doc.is_object()) {
        ctx.expected("a clip {\"length\", \"wrap\", \"curves\"}", doc);
        return nullptr;
    }
    auto clip = std::make_shared<AnimationClip>(std::move(name));
    bool hasCurves = false;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        LoadContext::Scope scope(ctx, it.key());
        const std::string& k = it.key();
        if (k == "length") {
            float length = -1.0f;
            // Putting back -1 on failure lets the one test below refuse non-numbers, negative
            // lengths and NaN together.
            if (!jsonReal(it.value(), length)) length = -1.0f;
            if (length >= 0 && std::isfinite(length)) clip->length_ = length;
            else ctx.expected("a length in seconds (a number, 0 or more)", it.value());
        } else if (k == "wrap") {
            FieldCodec<WrapMode>::read(it.value(), clip->wrapMode_, ctx);
        } else if (k == "curves") {
            hasCurves = true;
            if (!it.value().is_array()) {
                ctx.expected("a list of curves", it.value());
                // Goes on with the clip's other fields, so their mistakes are reported too.
                continue;
            }
            for (std::size_t i = 0; i < it.value().size(); ++i) {
                LoadContext::Scope item(ctx, i);
                CurveBinding binding;
                // A curve that failed is left out, but its errors already ensure that no clip is
                // returned.
                if (readCurve(it.value()[i], binding, ctx)) clip->curves_.push_back(std::move(binding));
            }
        } else {
            ctx.fail("unknown field \"" + k + "\" (a clip has length, wrap and curves)");
        }
    }
    if (!hasCurves) ctx.fail("missing field \"curves\" (a list of curves)");
    if (ctx.errors().size() != before) return nullptr;
    return clip;
}

AnimationClip& AnimationClip::addCurve(std::string path, AnimatedProperty property, AnimationCurve curve) {
    curves_.push_back({std::move(path), property, std::move(curve)});
    return *this;
}

AnimationClip& AnimationClip::setLength(float seconds) {
    // Negative values and NaN both fail the comparison and become 0. A length of 0 set here is
    // still a set length and is not replaced by the curves' end.
    length_ = seconds > 0 ? seconds : 0;
    return *this;
}

AnimationClip& AnimationClip::setWrapMode(WrapMode mode) {
    wrapMode_ = mode;
    return *this;
}

// An explicit length wins, even when it is shorter than the curves. Otherwise the latest curve end
// counts: curves ending at 0.5 and 1.2 give 1.2, and a clip without curves gives 0. It is worked
// out anew on each call, so curves added later are included.
float AnimationClip::length() const {
    if (length_) return *length_;
    float end = 0;
    for (const auto& c : curves_) end = std::max(end, c.curve.endTime());
    return end;
}

float AnimationClip::wrapTime(float time, WrapMode mode) const {
    const float len = length();
    // fmod with a length of 0, or of an infinite time, would give NaN and carry it into the pose.
    if (len <= 0 || !std::isfinite(time)) return 0;
    switch (mode) {
        case WrapMode::Once:
        case WrapMode::ClampForever: return std::clamp(time, 0.0f, len);
        case WrapMode::Loop: {
            // With a length of 2, 5 gives 1 and -0.5 gives 1.5. A time of exactly 2 gives 0, so a
            // loop shows its start there and not its last key.
            float t = std::fmod(time, len);
            if (t < 0) t += len;
            return t >= len ? 0 : t;
        }
        case WrapMode::PingPong: {
            // Folds into one trip there and back, then mirrors the second half: with a length of
            // 2, 3 gives 4 - 3 = 1, and -0.5 becomes 3.5 and then 0.5.
            float t = std::fmod(time, 2 * len);
            if (t < 0) t += 2 * len;
            return t <= len ? t : 2 * len - t;
        }
    }
    return 0;
}

namespace {

// Sets changed but never clears it, so a caller that reuses the flag must reset it.
void setIfChanged(float& slot, float value, bool& changed) {
    if (slot != value) {
        slot = value;
        changed = true;
    }
}

// Sets one axis (0 x, 1 y, 2 z) of a local position or scale, through the
// object's setter and only when it changes.
void setTransformAxis(SceneObject& target, Vec3 (SceneObject::*get)() const, void (SceneObject::*set)(Vec3),
                      int axis, float value) {
    // Works on a copy of the whole vector, so the other two axes are written back as they were.
    Vec3 t = (target.*get)();
    bool changed = false;
    setIfChanged(axis == 0 ? t.x : axis == 1 ? t.y : t.z, value, changed);
    if (changed) (target.*set)(t);
}

}  // namespace

// Curves are applied in list order, so when two drive the same property of one object, the later
// one wins.
void AnimationClip::apply(SceneObject& root, float clipTime) const {
    for (const CurveBinding& b : curves_) {
        SceneObject* target = root.find(b.path);
        // A path that leads to no object is skipped without a message, and the other curves still
        // apply.
        if (!target) continue;
        const float v = b.curve.evaluate(clipTime);
        // Writes happen only on change: an unchanged pose must not look like
        // a move to systems that mirror the transform.
        bool changed = false;
        switch (b.property) {
            case AnimatedProperty::PositionX:
            case AnimatedProperty::PositionY:
            case AnimatedProperty::PositionZ:
                // The axis is the distance from PositionX, so PositionY gives 1. This needs the X,
                // Y and Z enumerators to stay next to each other in that order; the scale case
                // below relies on the same.
                setTransformAxis(*target, &SceneObject::localPosition, &SceneObject::setLocalPosition,
                                 static_cast<int>(b.property) - static_cast<int>(AnimatedProperty::PositionX), v);
                break;
            case AnimatedProperty::ScaleX:
            case AnimatedProperty::ScaleY:
            case AnimatedProperty::ScaleZ:
                setTransformAxis(*target, &SceneObject::localScale, &SceneObject::setLocalScale,
                                 static_cast<int>(b.property) - static_cast<int>(AnimatedProperty::ScaleX), v);
                break;
            case AnimatedProperty::Rotation:
                if (target->localRotation() != v) target->setLocalRotation(v);
                break;
            case AnimatedProperty::Alpha:
                // An object may carry several components with an alpha; each is compared and set
                // on its own.
                target->forEachComponent<AnimatedAlpha>([&](AnimatedAlpha& a) {
                    if (a.animatedAlpha() != v) a.setAnimatedAlpha(v);
                });
                break;
            case AnimatedProperty::OffsetX:
            case AnimatedProperty::OffsetY:
                target->forEachComponent<AnimatedOffset>([&](AnimatedOffset& o) {
                    Vec2 off = o.animatedOffset();
                    setIfChanged(b.property == AnimatedProperty::OffsetX ? off.x : off.y, v, changed);
                    if (changed) o.setAnimatedOffset(off);
                    // The flag is shared by all components visited; left set, it would cause a
                    // write to the next one even if its offset already matched.
                    changed = false;
                });
                break;
        }
    }
}

// Returns null with error filled in when the name, the file, the JSON or the clip's contents are
// refused. The clip keeps the name as it was asked for, while the normalised form only serves to
// find the file.
std::shared_ptr<AnimationClip> loadAnimationClip(Engine& engine, const std::string& name, std::string& error) {
    DataFiles& files = engine.assets().files();
    std::string refusal;
    const auto normal = normaliseDataPath(name, refusal);
    if (!normal) {
        error = files.describe("anims/") + ": \"" + name + "\" is not a clip name (a file name below anims/, without .json): " +
                refusal;
        return nullptr;
    }
    const std::string relative = "anims/" + *normal + ".json";
    const std::string file = files.describe(relative);
    DataRead text = files.read(relative);
    if (!text) {
        error = text.error + (text.missing ? " (no such clip?)" : "");
        return nullptr;
    }
    nlohmann::json doc;
    // The parser throws on malformed text; catching it here turns that into an ordinary load error
    // that names the file.
    try {
        doc = nlohmann::json::parse(text.bytes);
    } catch (const nlohmann::json::exception& e) {
        error = file + ": not valid JSON: " + e.what();
        return nullptr;
    }
    LoadContext ctx(engine, file);
    auto clip = AnimationClip::fromJson(name, doc, ctx);
    if (!clip) {
        error.clear();
        // Joins all the messages into one string, separated by semicolons, because the caller
        // takes a single error text.
        for (const auto& e : ctx.errors()) error += (error.empty() ? "" : "; ") + e;
    }
    return clip;
}

}  // namespace core
