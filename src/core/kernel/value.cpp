/*
 * Gives value kinds and values a readable form for messages. describe switches on the kind before
 * calling an accessor, because std::get throws when the variant holds another type.
 */
#include "core/kernel/value.h"

#include <fmt/format.h>

#include "core/kernel/scene_object.h"

namespace core {

const char* toString(ValueKind kind) {
    switch (kind) {
        case ValueKind::None: return "none";
        case ValueKind::Flag: return "flag";
        case ValueKind::Int: return "int";
        case ValueKind::Real: return "real";
        case ValueKind::Text: return "text";
        case ValueKind::Vector: return "vector";
        case ValueKind::Vector3: return "vector3";
        case ValueKind::Object: return "scene object";
    }
    return "?";
}

std::string Value::describe() const {
    switch (kind()) {
        case ValueKind::None: return "none";
        case ValueKind::Flag: return asFlag() ? "true" : "false";
        case ValueKind::Int: return std::to_string(asInt());
        // Seven significant digits hide float rounding noise: 0.1f prints as 0.1, not 0.100000001.
        case ValueKind::Real: return fmt::format("{:.7g}", asReal());
        case ValueKind::Text: return "\"" + asText() + "\"";
        case ValueKind::Vector: return fmt::format("({:.7g}, {:.7g})", asVector().x, asVector().y);
        case ValueKind::Vector3: return fmt::format("({:.7g}, {:.7g}, {:.7g})", asVector3().x, asVector3().y, asVector3().z);
        case ValueKind::Object: {
            // A value of kind Object can still refer to nothing, so the pointer is tested before
            // the name is read.
            SceneObject* o = asObject().get();
            return o ? "object \"" + o->name() + "\"" : "no object";
        }
    }
    return "?";
}

}  // namespace core
