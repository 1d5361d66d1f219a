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
// An operation's name is kept as given, not copied: a literal, as above, or
// text that lives as long as the program.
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
#include <nlohmann/json.hpp>

#include "core/kernel/value.h"
#include "core/kernel/component.h"
#include "core/kernel/scene_object.h"
#include "core/kernel/enum_names.h"
#include "core/kernel/field_codec.h"
#include "core/kernel/param_traits.h"
#include "core/kernel/type_info.h"
#include "core/kernel/routine.h"
#include "core/kernel/assets.h"
#include "core/kernel/load_context.h"

namespace core {

// A condition a setting's value must meet beyond fitting its type: a value
// that breaks it is refused at load as an error of that field, "expected
// <expected>", and the setting keeps its default.
template <class M>
struct FieldRule {
    bool (*holds)(const M&);
    const char* expected;
};

// Reals that only make sense in part of their range (a friction, a view size).
inline constexpr FieldRule<float> nonNegative{[](const float& v) { return v >= 0; }, "a number 0 or more"};
inline constexpr FieldRule<float> positive{[](const float& v) { return v > 0; }, "a number above 0"};

template <class T>
class TypeBuilder {
public:
    explicit TypeBuilder(TypeInfo& info) : info_(info) {}

    // The class's name in scene data and logs ("PLPGameController").
    TypeBuilder& name(const char* typeName) {
        info_.name = typeName;
        return *this;
    }

    // A setting of the class, read from scene data by FieldCodec<M>. Defined
    // in core/kernel/reflect.h, where the codecs are: include it in
    // the file that defines `describe` (or registers the class).
    template <class M>
    TypeBuilder& field(const char* name, M T::*member);
    // The same, refusing a value that breaks `rule`.
    template <class M>
    TypeBuilder& field(const char* name, M T::*member, FieldRule<M> rule);

    template <class R>
    TypeBuilder& op(MessageName name, R (T::*method)()) {
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine>, "operations return void or Routine");
        OpInfo& op = info_.ops.emplace_back();
        op.name = name;
        op.routine = std::is_same_v<R, Routine>;
        op.call = [method](Component& c, const Value&) {
            if constexpr (std::is_same_v<R, Routine>) c.startRoutine((static_cast<T&>(c).*method)());
            else (static_cast<T&>(c).*method)();
            return true;
        };
        return *this;
    }

    template <class R, class P>
    TypeBuilder& op(MessageName name, R (T::*method)(P)) {
        static_assert(std::is_void_v<R> || std::is_same_v<R, Routine>, "operations return void or Routine");
        using Param = std::remove_cvref_t<P>;
        OpInfo& op = info_.ops.emplace_back();
        op.name = name;
        op.param = ParamTraits<Param>::kind;
        op.routine = std::is_same_v<R, Routine>;
        op.call = [method](Component& c, const Value& arg) {
            Param p{};
            if (!ParamTraits<Param>::convert(arg, p)) return false;
            // A by-value parameter takes the converted argument over instead of a second copy.
            using Passed = std::conditional_t<std::is_reference_v<P>, P, Param&&>;
            if constexpr (std::is_same_v<R, Routine>)
                c.startRoutine((static_cast<T&>(c).*method)(static_cast<Passed>(p)));
            else (static_cast<T&>(c).*method)(static_cast<Passed>(p));
            return true;
        };
        return *this;
    }

private:
    TypeInfo& info_;
};

template <class T>
concept Describable = requires(TypeBuilder<T>& b) { T::describe(b); };

// The reflection table of component class T, built on first use; the file
// that builds it sees core/kernel/reflect.h (T's settings).
template <class T>
const TypeInfo& typeInfoOf() {
    static const TypeInfo info = [] {
        TypeInfo i;
        i.name = typeid(T).name();
        i.create = [] { return std::unique_ptr<Component>(new T()); };
        TypeBuilder<T> builder(i);
        if constexpr (Describable<T>) T::describe(builder);
        i.index();
        return i;
    }();
    return info;
}

// How a component class's settings are read from scene data: the bodies of
// TypeBuilder::field, here with the declarations so that wherever a
// `describe` is compiled (in its class or in a .cpp) they are at hand.
// Settings naming an asset (AssetRef) or a template read through the codecs
// included above; a setting whose type has a codec of its own module
// (ClickMessage, a sprite) has it in that type's header.
template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(const char* name, M T::*member) {
    info_.fields.push_back({name, [member](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                FieldCodec<M>::read(j, static_cast<T&>(c).*member, ctx);
                            }});
    return *this;
}

template <class T>
template <class M>
TypeBuilder<T>& TypeBuilder<T>::field(const char* name, M T::*member, FieldRule<M> rule) {
    info_.fields.push_back({name, [member, rule](Component& c, const nlohmann::json& j, LoadContext& ctx) {
                                M value = static_cast<T&>(c).*member;
                                const std::size_t before = ctx.errors().size();
                                FieldCodec<M>::read(j, value, ctx);
                                if (ctx.errors().size() != before) return;
                                if (rule.holds(value)) static_cast<T&>(c).*member = std::move(value);
                                else ctx.expected(rule.expected, j);
                            }});
    return *this;
}

// Building T's table runs its `describe`, and with it the field bodies above.
template <class T>
T& SceneObject::addComponent() {
    return static_cast<T&>(addComponent(typeInfoOf<T>()));
}

}  // namespace core
