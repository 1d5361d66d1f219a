// TypeInfo: the one reflection table of a component class.
//
// It names the class for scene data, lists the settings the scene loader may
// set and the operations named messages may reach. Built once per class by
// TypeBuilder (see reflect.h) from the class's static `describe` function.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/message/value.h"

namespace core {

class Component;
class LoadContext;

struct OpInfo {
    std::string name;
    ValueKind param = ValueKind::None;  // None: the operation takes no argument
    bool routine = false;               // the operation returns a routine started on the receiver
    // Calls the operation. Returns false and fills `error` when `arg` does not fit.
    std::function<bool(Component&, const Value& arg, std::string& error)> invoke;
};

struct FieldInfo {
    std::string name;
    std::function<void(Component&, const nlohmann::json&, LoadContext&)> read;
};

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

class TypeInfo {
public:
    std::string name;
    std::function<std::unique_ptr<Component>()> create;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;

    const OpInfo* findOp(std::string_view opName) const { return findOp(opName, StringHash{}(opName)); }
    // The same with the name's StringHash already computed: a message hashes
    // its name once however many components it visits.
    const OpInfo* findOp(std::string_view opName, std::size_t hash) const {
        for (const auto& [h, i] : opHashes_)
            if (h == hash && ops[i].name == opName) return &ops[i];
        return nullptr;
    }
    const FieldInfo* findField(std::string_view fieldName) const {
        auto it = fieldIndex_.find(fieldName);
        return it == fieldIndex_.end() ? nullptr : &fields[it->second];
    }
    // Rebuilds the lookup indexes; called once the lists are complete.
    void index();

private:
    std::vector<std::pair<std::size_t, std::size_t>> opHashes_;  // (name hash, index in ops)
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> fieldIndex_;
};

}  // namespace core
