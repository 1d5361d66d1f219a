// ComponentTypes: the component classes scene data may name, by type name.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "core/kernel/reflect.h"
#include "core/util/string_hash.h"

namespace core {

// Maps type names to TypeInfo records: add() enters a type under its own name, and find() gives
// the record, or nullptr for an unknown name. The records are not owned and must outlive the
// registry.
class ComponentTypes {
public:
    template <class T>
    const TypeInfo& add() {
        const TypeInfo& info = typeInfoOf<T>();
        // Adding a type twice changes nothing; another type of the same name replaces the first.
        byName_[info.name] = &info;
        return info;
    }
    const TypeInfo* find(std::string_view name) const {
        auto it = byName_.find(name);
        return it == byName_.end() ? nullptr : it->second;
    }
    std::size_t size() const { return byName_.size(); }

private:
    std::unordered_map<std::string, const TypeInfo*, StringHash, std::equal_to<>> byName_;
};

}  // namespace core
