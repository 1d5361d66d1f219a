// TypeInfo: the one reflection table of a component class.
//
// It names the class for scene data, lists the settings the scene loader may
// set and the operations named messages may reach. Built once per class by
// TypeBuilder (see reflect.h) from the class's static `describe` function.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/kernel/message_name.h"
#include "core/kernel/param_traits.h"
#include "core/kernel/value.h"
#include "core/kernel/component.h"
#include "core/util/string_hash.h"

namespace core {

class LoadContext;

struct OpInfo {
    // As given to TypeBuilder::op, which it views: a literal, or text that
    // outlives the type.
    MessageName name{""};
    ValueKind param = ValueKind::None;  // None: the operation takes no argument
    bool routine = false;               // the operation returns a routine started on the receiver
    // Converts the argument and calls the operation (starting the routine it
    // returns); false, calling nothing, when the argument does not fit the
    // parameter (argumentError says why). Built by TypeBuilder::op.
    std::function<bool(Component&, const Value&)> call;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
};

// Why an operation `op` taking a `expected` argument refused `got`.
std::string argumentError(std::string_view op, ValueKind expected, const Value& got);

class TypeInfo {
public:
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    // The operation a message of this name reaches, or nullptr: one probe
    // into a table at most half full usually finds it or an empty slot, and
    // only a slot of an equal hash has its operation's name compared.
    const OpInfo* findOp(const MessageName& message) const {
        if (ops.empty()) return nullptr;  // most components answer no message at all
        for (std::size_t s = slotOf(message.hash());; s = (s + 1) & slotMask_) {
            const OpSlot& slot = opSlots_[s];
            if (slot.index == noOp) return nullptr;
            if (slot.hash == message.hash() && ops[slot.index].name == message) return &ops[slot.index];
        }
    }
    const FieldInfo* findField(std::string_view fieldName) const {
        auto it = fieldIndex_.find(fieldName);
        return it == fieldIndex_.end() ? nullptr : &fields[it->second];
    }
    // Rebuilds the lookup indexes; called once the lists are complete.
    void index();

private:
    struct OpSlot {
        std::uint64_t hash = 0;
        std::uint32_t index = noOp;  // in ops
    };
    static constexpr std::uint32_t noOp = UINT32_MAX;
    // Both halves of the hash pick the slot: FNV's low bits alone depend only
    // on the low bits of the name's bytes.
    std::size_t slotOf(std::uint64_t hash) const { return (hash ^ (hash >> 32)) & slotMask_; }

    // Open addressing with linear probing, sized to a power of two; an
    // operation registered twice under one name is found at its first entry.
    // One empty slot until index() runs.
    std::vector<OpSlot> opSlots_ = std::vector<OpSlot>(1);
    std::size_t slotMask_ = 0;
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> fieldIndex_;
};

}  // namespace core
