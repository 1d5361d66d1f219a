// Reflection of component classes: settings for the scene loader and
// operations for named messages, declared once per class.
//
//   class Spinner : public core::Component {
//   public:
//       static void describe(core::TypeBuilder<Spinner>& t) {
//           t.name("Spinner");
//           t.field("speed", &Spinner::speed);
//           t.op("SetSpeed", &Spinner::SetSpeed);   // void SetSpeed(float)
//           t.op("Spin", &Spinner::Spin);           // core::Routine Spin(), started on the receiver
//       }
//       ...
//   };
//
// Argument conversion for operations: the argument kind must match the
// parameter, except that a whole real reaches an int parameter as the same
// number and an int reaches a real parameter. An operation without a
// parameter ignores any argument. Anything else is refused with an error.
#pragma once

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include <fmt/format.h>

#include "core/message/type_info.h"
#include "core/message/value.h"
#include "core/object/component.h"
#include "core/object/scene_object.h"
#include "core/routine/routine.h"
#include "core/scene/field_codec.h"

namespace core {

// Maps an operation's parameter type to the ValueKind it is listed under and to a convert
// function, which returns false and leaves out untouched when the value does not fit. The primary
// template has no definition, so an operation with an unsupported parameter type fails to compile.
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
            const float r = v.asReal();
            // The upper bound is strict because 2147483648 is one past the largest int, and that
            // int has no exact float form. So 3.0 becomes 3, while 2.5, 2147483648.0, infinities
            // and NaN are refused; casting an out-of-range float would be undefined.
            if (std::isfinite(r) && std::floor(r) == r && r >= -2147483648.0f && r < 2147483648.0f) {
                out = static_cast<int>(r);
                return true;
            }
        }
        return false;
    }
};
// An int beyond 2^24 may be rounded on the way: 16777217 arrives as 16777216.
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
// The two vector kinds convert into each other, so a Vector3 is also accepted here, reduced
// through xy().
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
        // A two-component vector gets a zero z: (1, 2) arrives as (1, 2, 0).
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
        // The reference may refer to no object, and the conversion still succeeds, so an operation
        // taking SceneObject* must be ready for a null pointer.
        out = v.asObject().get();
        return true;
    }
};
// Hands over the reference itself without resolving it, so the operation decides when to call
// get().
template <>
struct ParamTraits<ObjectRef> {
    static constexpr ValueKind kind = ValueKind::Object;
    static bool convert(const Value& v, ObjectRef& out) {
        if (v.kind() != ValueKind::Object) return false;
        out = v.asObject();
        return true;
    }
};

std::string argumentError(std::string_view op, ValueKind expected, const Value& got);

// Appends to the TypeInfo it was given and returns itself, so calls can be chained. It only fills
// the lists; the lookups work once index() has run over them.
template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // The class's name in scene data and logs ("PLPGameController").
    TypeBuilder& name(const char* typeName) {
        info_.name = typeName;
        return *this;
    }

    template <class M>
    TypeBuilder& field(const char* name, M T::*member) {
        // The codec is chosen at compile time from the member's type. The cast to T is unchecked,
        // so this reader must only be given components of class T.
        info_.fields.push_back({name, [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                    FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
                                }});
        return *this;
    }

    template <class R>
    TypeBuilder& op(const char* name, R (T::*method)()) {
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine>, "operations return void or Routine");
        OpInfo op{name, ValueKind::None, std::is_same_v<R, Routine>, {}};
        // The argument is ignored, so this form cannot refuse a message and always returns true.
        op.invoke = [method](Component& c, const Value&, std::string&) {
            // For a Routine result, calling the method only yields the routine; startRoutine then
            // hands it to the receiving component.
            if constexpr (std::is_same_v<R, Routine>) c.startRoutine((static_cast<T&>(c).*method)());
            else (static_cast<T&>(c).*method)();
            return true;
        };
        info_.ops.push_back(std::move(op));
        return *this;
    }

    // References and const are stripped from the parameter type before the traits lookup, so a
    // method taking const std::string& uses the std::string conversion.
    template <class R, class P>
    TypeBuilder& op(const char* name, R (T::*method)(P)) {
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine>, "operations return void or Routine");
        using Param = std::remove_cvref_t<P>;
        OpInfo op{name, ParamTraits<Param>::kind, std::is_same_v<R, Routine>, {}};
        // The name is copied into the closure because the error text is composed when a message
        // arrives, long after describe has returned.
        op.invoke = [method, opName = std::string(name)](Component& c, const Value& arg, std::string& error) {
            Param p{};
            // Conversion comes before the call, so a refused argument leaves the component
            // untouched and only sets the error.
            if (!ParamTraits<Param>::convert(arg, p)) {
                error = argumentError(opName, ParamTraits<Param>::kind, arg);
                return false;
            }
            if constexpr (std::is_same_v<R, Routine>) c.startRoutine((static_cast<T&>(c).*method)(p));
            else (static_cast<T&>(c).*method)(p);
            return true;
        };
        info_.ops.push_back(std::move(op));
        return *this;
    }

private:
    TypeInfo& info_;
};

// Lets a class without a describe function still get a table, with no fields or operations.
template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::describe(b); };

// The reflection table of component class T, built on first use.
template <class T>
const TypeInfo& typeInfoOf() {
    // A function-local static is initialised once, even when several threads arrive together, and
    // the returned reference stays valid until program exit.
    static const TypeInfo info = [] {
        TypeInfo i;
        // A fallback whose spelling depends on the compiler; describe replaces it by calling
        // name().
        i.name = typeid(T).name();
        i.create = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> builder(i);
        if constexpr (Describable<T>) T::describe(builder);
        // Must follow describe, since the indexes record positions in the finished lists.
        // Positions, unlike pointers, also survive returning the table by value.
        i.index();
        return i;
    }();
    return info;
}

template <class T>
T& SceneObject::addComponent() {
    // The cast relies on the table's create function making a T.
    return static_cast<T&>(addComponent(typeInfoOf<T>()));
}

}  // namespace core
