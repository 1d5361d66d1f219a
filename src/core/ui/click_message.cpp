/*
 * Reads one click message from scene JSON, dispatching on each key. An object reference and its
 * name come from "target", a non-empty string from "message", and a typed Value from "argument";
 * wrong shapes and unknown keys are reported through the LoadContext.
 */
#include "core/ui/click_message.h"

#include <limits>

#include "core/kernel/scene_object.h"
#include "core/kernel/field_codec.h"

namespace core {

void FieldCodec<ClickMessage>::read(const nlohmann::json& j, ClickMessage& out, LoadContext& ctx) {
    if (!j.is_object()) {
        ctx.expected("a message ({\"target\": path, \"message\": name, \"argument\": value})", j);
        return;
    }
    if (!j.contains("message")) ctx.fail("a click message needs a \"message\" name");
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadContext::Scope scope(ctx, it.key());
        const nlohmann::json& v = it.value();
        if (it.key() == "target") {
            // The reference and the name are set together, because UIButton::send looks the name
            // up when the referenced object is gone.
            readObjectPath(v, ctx, [&out] { out.target.reset(); }, [&out](SceneObject& o, LoadContext&) {
                out.target = ObjectRef(&o);
                out.targetName = o.name();
            });
        } else if (it.key() == "message") {
            if (v.is_string() && !v.get<std::string>().empty()) out.message = v.get<std::string>();
            else ctx.expected("the message's name (a non-empty string)", v);
        } else if (it.key() == "argument") {
            // Integers are tried before reals, so 3 becomes an int while 3.0 and 3.5 go on to
            // jsonReal. The range is compared as double before narrowing: 3000000000 exceeds the
            // int maximum of 2147483647 and is tried as a real instead of wrapping.
            if (v.is_null()) out.argument = Value();
            else if (v.is_string()) out.argument = Value(v.get<std::string>());
            else if (v.is_boolean()) out.argument = Value(v.get<bool>());
            else if (v.is_number_integer() && v.get<double>() >= std::numeric_limits<int>::min() &&
                     v.get<double>() <= std::numeric_limits<int>::max())
                out.argument = Value(static_cast<int>(v.get<long long>()));
            else if (float real = 0; jsonReal(v, real)) out.argument = Value(real);
            else if (v.is_number()) ctx.expected("a number that fits a 32-bit real", v);
            else ctx.expected("a string, a number, true/false or null", v);
        } else {
            ctx.fail("unknown field \"" + it.key() + "\" of a click message (target, message, argument)");
        }
    }
}

}  // namespace core
