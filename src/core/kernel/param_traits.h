// ParamTraits: how a message's Value reaches an operation's parameter.
//
// The argument kind must match the parameter, except that a whole real
// reaches an int parameter as the same number and an int reaches a real
// parameter. A game type may add a specialisation for its own parameters.
#pragma once

#include <string>

#include "core/math/vec.h"
#include "core/kernel/value.h"
#include "core/kernel/ref.h"

namespace core {

class SceneObject;

template <class P>
struct ParamTraits;

template <>
struct ParamTraits<bool> {
    static constexpr ValueKind kind = ValueKind::Flag;
    static bool convert(const Value& v, bool& out) {
        if (v.kind() != ValueKind::Flag) return false;
        out = v.asFlag();
        return true;
    }
};
template <>
struct ParamTraits<int> {
    static constexpr ValueKind kind = ValueKind::Int;
    static bool convert(const Value& v, int& out) {
        if (v.kind() == ValueKind::Int) {
            out = v.asInt();
            return true;
        }
        if (v.kind() == ValueKind::Real) {
            // NaN and the infinities fail the range test. Within the range the
            // conversion truncates, so the real is whole exactly when it
            // survives the round trip (a floor call is a library call here).
            const float r = v.asReal();
            if (r >= -2147483648.0f && r < 2147483648.0f) {
                const int whole = static_cast<int>(r);
                if (static_cast<float>(whole) == r) {
                    out = whole;
                    return true;
                }
            }
        }
        return false;
    }
};
template <>
struct ParamTraits<float> {
    static constexpr ValueKind kind = ValueKind::Real;
    static bool convert(const Value& v, float& out) {
        if (v.kind() == ValueKind::Real) out = v.asReal();
        else if (v.kind() == ValueKind::Int) out = static_cast<float>(v.asInt());
        else return false;
        return true;
    }
};
template <>
struct ParamTraits<std::string> {
    static constexpr ValueKind kind = ValueKind::Text;
    static bool convert(const Value& v, std::string& out) {
        if (v.kind() != ValueKind::Text) return false;
        out = v.asText();
        return true;
    }
};
template <>
struct ParamTraits<Vec2> {
    static constexpr ValueKind kind = ValueKind::Vector;
    static bool convert(const Value& v, Vec2& out) {
        if (v.kind() == ValueKind::Vector) out = v.asVector();
        else if (v.kind() == ValueKind::Vector3) out = v.asVector3().xy();
        else return false;
        return true;
    }
};
template <>
struct ParamTraits<Vec3> {
    static constexpr ValueKind kind = ValueKind::Vector3;
    static bool convert(const Value& v, Vec3& out) {
        if (v.kind() == ValueKind::Vector3) out = v.asVector3();
        else if (v.kind() == ValueKind::Vector) out = {v.asVector().x, v.asVector().y, 0};
        else return false;
        return true;
    }
};
template <>
struct ParamTraits<SceneObject*> {
    static constexpr ValueKind kind = ValueKind::Object;
    static bool convert(const Value& v, SceneObject*& out) {
        if (v.kind() != ValueKind::Object) return false;
        out = v.asObject().get();
        return true;
    }
};
template <>
struct ParamTraits<ObjectRef> {
    static constexpr ValueKind kind = ValueKind::Object;
    static bool convert(const Value& v, ObjectRef& out) {
        if (v.kind() != ValueKind::Object) return false;
        out = v.asObject();
        return true;
    }
};

}  // namespace core
