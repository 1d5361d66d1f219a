// FieldCodec<T>: how a setting of type T is read from scene data.
//
// Every codec reports a mismatch through LoadContext::expected, which names
// the file and the JSON path. Other modules add codecs for their own types
// (sounds, sprites, clips) by specialising FieldCodec.
#pragma once

#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/math/vec.h"
#include "core/kernel/enum_names.h"
#include "core/kernel/component.h"
#include "core/kernel/ref.h"
#include "core/kernel/scene_object.h"
#include "core/kernel/field_codec_fwd.h"
#include "core/kernel/load_context.h"

namespace core {

// Reads a JSON number as a 32-bit real. False for anything else, and for a
// number too large for a real (converting it would be undefined).
inline bool jsonReal(const nlohmann::json& j, float& out) {
    if (!j.is_number()) return false;
    const double v = j.get<double>();
    if (!(v >= -3.4028234663852886e38 && v <= 3.4028234663852886e38)) return false;
    out = static_cast<float>(v);
    return true;
}

template <>
struct FieldCodec<bool> {
    static void read(const nlohmann::json& j, bool& out, LoadContext& ctx) {
        if (j.is_boolean()) out = j.get<bool>();
        else ctx.expected("true or false", j);
    }
};

template <>
struct FieldCodec<int> {
    static void read(const nlohmann::json& j, int& out, LoadContext& ctx) {
        if (j.is_number_integer()) {
            const auto v = j.get<long long>();
            if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max()) {
                out = static_cast<int>(v);
                return;
            }
        } else if (j.is_number_float()) {
            const double v = j.get<double>();
            if (std::floor(v) == v && std::abs(v) <= 2147483647.0) {
                out = static_cast<int>(v);
                return;
            }
        }
        ctx.expected("a whole number (32-bit)", j);
    }
};

template <>
struct FieldCodec<float> {
    static void read(const nlohmann::json& j, float& out, LoadContext& ctx) {
        if (!jsonReal(j, out)) ctx.expected("a number that fits a 32-bit real", j);
    }
};

template <>
struct FieldCodec<std::string> {
    static void read(const nlohmann::json& j, std::string& out, LoadContext& ctx) {
        if (j.is_string()) out = j.get<std::string>();
        else ctx.expected("a string", j);
    }
};

// Reads N numbers from [a, b, ...] or from an object with the given keys.
bool readNumbers(const nlohmann::json& j, float* out, std::size_t n, const char* const* keys, LoadContext& ctx,
                 std::size_t minimum);

template <>
struct FieldCodec<Vec2> {
    static void read(const nlohmann::json& j, Vec2& out, LoadContext& ctx) {
        static constexpr const char* keys[] = {"x", "y"};
        float v[2] = {out.x, out.y};
        if (readNumbers(j, v, 2, keys, ctx, 2)) out = {v[0], v[1]};
    }
};

template <>
struct FieldCodec<Vec3> {
    static void read(const nlohmann::json& j, Vec3& out, LoadContext& ctx) {
        static constexpr const char* keys[] = {"x", "y", "z"};
        float v[3] = {out.x, out.y, 0};
        if (readNumbers(j, v, 3, keys, ctx, 2)) out = {v[0], v[1], v[2]};
    }
};

// A colour: [r, g, b, a?] from 0 to 1, {"r":..,"g":..,"b":..,"a":..}, or "#rrggbb" / "#rrggbbaa".
template <>
struct FieldCodec<Color> {
    static void read(const nlohmann::json& j, Color& out, LoadContext& ctx);
};

template <class T>
struct FieldCodec<std::vector<T>> {
    static void read(const nlohmann::json& j, std::vector<T>& out, LoadContext& ctx) {
        if (!j.is_array()) {
            ctx.expected("a list", j);
            return;
        }
        out.clear();
        out.resize(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            LoadContext::Scope scope(ctx, i);
            FieldCodec<T>::read(j[i], out[i], ctx);
        }
    }
};

// An object of names to values, each read by its own codec.
template <class T>
struct FieldCodec<std::map<std::string, T>> {
    static void read(const nlohmann::json& j, std::map<std::string, T>& out, LoadContext& ctx) {
        if (!j.is_object()) {
            ctx.expected("an object of names to values", j);
            return;
        }
        out.clear();
        for (auto it = j.begin(); it != j.end(); ++it) {
            LoadContext::Scope scope(ctx, it.key());
            FieldCodec<T>::read(it.value(), out[it.key()], ctx);
        }
    }
};

// An object of the tree being loaded, by path (see Scene data in the README).
// null leaves the reference unset.
template <>
struct FieldCodec<ObjectRef> {
    static void read(const nlohmann::json& j, ObjectRef& out, LoadContext& ctx);
};

// Reads a setting that names an object by path: null calls `clear`; a
// string resolves once the whole tree exists and calls `bind` with the
// object (an unknown path is an error of this field).
void readObjectPath(const nlohmann::json& j, LoadContext& ctx, const std::function<void()>& clear,
                    std::function<void(SceneObject&, LoadContext&)> bind);

// A component on an object given by path: the first component of type T there.
template <class T>
struct FieldCodec<ComponentRef<T>> {
    static void read(const nlohmann::json& j, ComponentRef<T>& out, LoadContext& ctx) {
        readObjectPath(j, ctx, [&out] { out.reset(); }, [&out](SceneObject& o, LoadContext& c) {
            T* comp = o.getComponent<T>();
            if (!comp) c.fail("object \"" + o.path() + "\" has no component of the kind this setting needs");
            else out = ComponentRef<T>(comp);
        });
    }
};

// Records (plain structs in component lists) describe their fields with a
// free function found by argument-dependent lookup:
//     void describe(core::RecordFields<LandingBonus>& f) {
//         f("landDistance", &LandingBonus::landDistance);
//     }
template <class R>
class RecordFields {
public:
    struct Entry {
        std::string name;
        std::function<void(const nlohmann::json&, R&, LoadContext&)> read;
    };

    template <class M>
    RecordFields& operator()(const char* name, M R::*member) {
        entries_.push_back({name, [member](const nlohmann::json& j, R& r, LoadContext& ctx) {
                                FieldCodec<M>::read(j, r.*member, ctx);
                            }});
        return *this;
    }
    // A field its codec reads, then `check(value, j, ctx)` judges: it reports
    // what it refuses through ctx (at the field's path) and may settle the
    // value (a path made canonical); the record keeps the value only when
    // both found nothing wrong.
    template <class M, class Check>
    RecordFields& operator()(const char* name, M R::*member, Check check) {
        entries_.push_back({name, [member, check](const nlohmann::json& j, R& r, LoadContext& ctx) {
                                M value = r.*member;
                                const std::size_t before = ctx.errors().size();
                                FieldCodec<M>::read(j, value, ctx);
                                if (ctx.errors().size() != before) return;
                                check(value, j, ctx);
                                if (ctx.errors().size() == before) r.*member = std::move(value);
                            }});
        return *this;
    }
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::vector<Entry> entries_;
};

// Reads an object's keys into `out` by `table`; a key the table lacks is an error of that key.
template <class R>
void readRecord(const nlohmann::json& j, R& out, const RecordFields<R>& table, LoadContext& ctx) {
    if (!j.is_object()) {
        ctx.expected("an object", j);
        return;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        LoadContext::Scope scope(ctx, it.key());
        const typename RecordFields<R>::Entry* entry = nullptr;
        for (const auto& e : table.entries())
            if (it.key() == e.name) entry = &e;
        if (!entry) {
            ctx.fail("unknown field \"" + it.key() + "\"");
            continue;
        }
        entry->read(it.value(), out, ctx);
    }
}

template <class R>
concept Record = std::is_class_v<R> && requires(RecordFields<R>& f) { describe(f); };

template <Record R>
struct FieldCodec<R> {
    static const RecordFields<R>& fields() {
        static const RecordFields<R> table = [] {
            RecordFields<R> f;
            describe(f);
            return f;
        }();
        return table;
    }
    static void read(const nlohmann::json& j, R& out, LoadContext& ctx) { readRecord(j, out, fields(), ctx); }
};

// Enumerations read from their names (see core/kernel/enum_names.h).
template <class E>
    requires std::is_enum_v<E> && requires { EnumNames<E>::values; }
struct FieldCodec<E> {
    static void read(const nlohmann::json& j, E& out, LoadContext& ctx) {
        std::string choices;
        if (j.is_string()) {
            for (const auto& [name, value] : EnumNames<E>::values)
                if (j.get<std::string>() == name) {
                    out = value;
                    return;
                }
        }
        for (const auto& [name, value] : EnumNames<E>::values) choices += (choices.empty() ? "" : ", ") + std::string(name);
        ctx.expected("one of " + choices, j);
    }
};

}  // namespace core
