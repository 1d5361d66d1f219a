// TypeInfo: the one reflection table of a component class.
//
// It names the class for scene data, lists the settings the scene loader may
// set and the operations named messages may reach. Built once per class by
// TypeBuilder (see reflect.h) from the class's static `describe` function.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "core/message/message_name.h"
#include "core/message/param_traits.h"
#include "core/message/value.h"
#include "core/object/component.h"
#include "core/util/string_hash.h"

namespace core {

class LoadContext;

struct OpInfo {
    // The operation's member function, its class and signature erased into
    // bytes (a pointer to member is two words here); `thunk` was built for
    // that exact type and copies it back out.
    using Method = std::array<unsigned char, 2 * sizeof(void*)>;
    using Thunk = bool (*)(const Method&, Component&, const Value&);
    // The shapes most operations have (no result; nothing, a flag, an int or
    // a real by value) also keep their member function as one of
    // Component's, which invoke calls itself: one indirect call, not two.
    enum class Shape : std::uint8_t { Other, Nothing, Flag, Int, Real };
    union Direct {
        void (Component::*nothing)() = nullptr;
        void (Component::*flag)(bool);
        void (Component::*whole)(int);
        void (Component::*real)(float);
    };

    std::string name;
    ValueKind param = ValueKind::None;  // None: the operation takes no argument
    bool routine = false;               // the operation returns a routine started on the receiver
    Thunk thunk = nullptr;
    Method method{};
    Shape shape = Shape::Other;
    Direct direct{};

    // Calls the operation on `c`. Returns false, calling nothing, when `arg`
    // does not fit the parameter; argumentError says why.
    bool invoke(Component& c, const Value& arg) const {
        switch (shape) {
            case Shape::Nothing: (c.*direct.nothing)(); return true;
            case Shape::Flag: return callWith(c, direct.flag, arg);
            case Shape::Int: return callWith(c, direct.whole, arg);
            case Shape::Real: return callWith(c, direct.real, arg);
            case Shape::Other: break;
        }
        return thunk(method, c, arg);
    }

private:
    template <class P>
    static bool callWith(Component& c, void (Component::*m)(P), const Value& arg) {
        P p{};
        if (!ParamTraits<P>::convert(arg, p)) return false;
        (c.*m)(p);
        return true;
    }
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

    const OpInfo* findOp(std::string_view opName) const { return findOp(opName, messageHash(opName)); }
    // The same with the name's messageHash already computed: a message hashes
    // its name once however many components it visits. A class the name
    // cannot reach is told by one bit; otherwise one probe into a table at
    // most half full usually finds the operation or an empty slot.
    const OpInfo* findOp(std::string_view opName, std::uint64_t hash) const {
        if (!(opFilter_ & (std::uint64_t{1} << (hash >> 58)))) return nullptr;
        for (std::size_t s = hash & slotMask_;; s = (s + 1) & slotMask_) {
            const OpSlot& slot = opSlots_[s];
            if (slot.index == noOp) return nullptr;
            if (slot.hash == hash && sameMessageName(ops[slot.index].name, opName)) return &ops[slot.index];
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

    // Open addressing with linear probing, sized to a power of two; an
    // operation registered twice under one name is found at its first entry.
    std::vector<OpSlot> opSlots_;
    std::size_t slotMask_ = 0;
    std::uint64_t opFilter_ = 0;  // bit (hash >> 58) of every operation's name
    std::unordered_map<std::string, std::size_t, StringHash, std::equal_to<>> fieldIndex_;
};

}  // namespace core
