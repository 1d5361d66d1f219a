/*
 * Builds the lookup tables behind findOp and findField, and words the refusal of an argument that
 * does not fit.
 */
#include "core/kernel/type_info.h"

#include <fmt/format.h>

#include "core/kernel/reflect.h"

namespace core {

void TypeInfo::index() {
    // Doubling up to twice the operation count keeps an empty slot, which ends every probe: 3
    // operations need 6, so 8 slots; none gives 1.
    std::size_t slots = 1;
    while (slots < 2 * ops.size()) slots *= 2;
    opSlots_.assign(slots, OpSlot{});
    slotMask_ = slots - 1;
    for (std::size_t i = 0; i < ops.size(); ++i) {
        const std::uint64_t hash = ops[i].name.hash();
        std::size_t s = slotOf(hash);
        while (opSlots_[s].index != noOp) s = (s + 1) & slotMask_;
        opSlots_[s] = {hash, static_cast<std::uint32_t>(i)};
    }
    fieldIndex_.clear();
    // emplace keeps the first of two fields sharing a name.
    for (std::size_t i = 0; i < fields.size(); ++i) fieldIndex_.emplace(fields[i].name, i);
}

std::string argumentError(std::string_view op, ValueKind expected, const Value& got) {
    if (got.isNone()) return fmt::format("{} expects a {} argument, got none", op, toString(expected));
    if (expected == ValueKind::Int && got.kind() == ValueKind::Real)
        return fmt::format("{} expects an int, got the fractional real {}", op, got.describe());
    return fmt::format("{} expects a {} argument, got a {} ({})", op, toString(expected), toString(got.kind()),
                       got.describe());
}

}  // namespace core
