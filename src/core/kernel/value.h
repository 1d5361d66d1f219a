// Value: the one argument a named message may carry.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <variant>

#include "core/math/vec.h"
#include "core/kernel/ref.h"

namespace core {

enum class ValueKind : std::uint8_t { None, Flag, Int, Real, Text, Vector, Vector3, Object };

const char* toString(ValueKind kind);

class Value {
public:
    Value() = default;
    Value(bool v) : v_(v) {}
    Value(int v) : v_(v) {}
    Value(float v) : v_(v) {}
    // Out of the range of a real, a double becomes an infinity (converting it would be undefined).
    Value(double v) : v_(v > 3.4028234663852886e38 ? HUGE_VALF : v < -3.4028234663852886e38 ? -HUGE_VALF : static_cast<float>(v)) {}
    Value(const char* v) : v_(std::string(v)) {}
    Value(std::string v) : v_(std::move(v)) {}
    Value(Vec2 v) : v_(v) {}
    Value(Vec3 v) : v_(v) {}
    Value(ObjectRef v) : v_(std::move(v)) {}
    Value(SceneObject* v) : v_(ObjectRef(v)) {}

    ValueKind kind() const { return static_cast<ValueKind>(v_.index()); }
    bool isNone() const { return kind() == ValueKind::None; }

    bool asFlag() const { return std::get<bool>(v_); }
    int asInt() const { return std::get<int>(v_); }
    float asReal() const { return std::get<float>(v_); }
    const std::string& asText() const { return std::get<std::string>(v_); }
    Vec2 asVector() const { return std::get<Vec2>(v_); }
    Vec3 asVector3() const { return std::get<Vec3>(v_); }
    const ObjectRef& asObject() const { return std::get<ObjectRef>(v_); }

    // Human-readable form for logs and test failures.
    std::string describe() const;

    friend bool operator==(const Value& a, const Value& b) { return a.v_ == b.v_; }

private:
    std::variant<std::monostate, bool, int, float, std::string, Vec2, Vec3, ObjectRef> v_;
};

}  // namespace core
