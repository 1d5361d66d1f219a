/*
 * Rebuilds the name indexes of a component class's table and words the message for a refused
 * argument.
 */
#include "core/message/type_info.h"

#include <fmt/format.h>

#include "core/message/reflect.h"

namespace core {

void TypeInfo::index() {
    opHashes_.clear();
    fieldIndex_.clear();
    for (std::size_t i = 0; i < ops.size(); ++i) opHashes_.emplace_back(StringHash{}(ops[i].name), i);
    // Stores positions in fields; for a repeated name emplace keeps the first, so a later
    // duplicate is not reachable by name.
    for (std::size_t i = 0; i < fields.size(); ++i) fieldIndex_.emplace(fields[i].name, i);
}

std::string argumentError(std::string_view op, ValueKind expected, const Value& got) {
    // An absent argument has no value worth quoting, so it gets its own wording.
    if (got.isNone()) return fmt::format("{} expects a {} argument, got none", op, toString(expected));
    if (expected == ValueKind::Int && got.kind() == ValueKind::Real)
        return fmt::format("{} expects an int, got the fractional real {}", op, got.describe());
    return fmt::format("{} expects a {} argument, got a {} ({})", op, toString(expected), toString(got.kind()),
                       got.describe());
}

}  // namespace core
