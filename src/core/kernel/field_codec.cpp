/*
 * Turns JSON values into number groups, colours and object references, reporting each mismatch
 * through the load context. Numbers and colours are settled during the read, and a colour is
 * replaced only when its whole value was accepted. Object paths are queued on the context instead,
 * because the object named may not exist yet.
 */
#include "core/kernel/field_codec.h"

#include <cstdlib>

namespace core {

// Writes into out as it goes, so a failed read can leave it half changed: callers pass a scratch
// copy and keep it only on true. Entries the JSON omits keep the caller's values. The minimum
// binds lists only; an object may name any subset of the keys, even none.
bool readNumbers(const nlohmann::json& j, float* out, std::size_t n, const char* const* keys, LoadContext& ctx,
                 std::size_t minimum) {
    const std::string what = minimum == n ? "a list of " + std::to_string(n) + " numbers"
                                          : "a list of " + std::to_string(minimum) + " to " + std::to_string(n) + " numbers";
    if (j.is_array()) {
        if (j.size() < minimum || j.size() > n) {
            ctx.expected(what, j);
            return false;
        }
        for (std::size_t i = 0; i < j.size(); ++i) {
            if (!jsonReal(j[i], out[i])) {
                LoadContext::Scope s(ctx, i);
                ctx.expected("a number that fits a 32-bit real", j[i]);
                return false;
            }
        }
        return true;
    }
    if (j.is_object()) {
        bool ok = true;
        // Carries on after a bad key, so one load reports them all.
        for (auto it = j.begin(); it != j.end(); ++it) {
            std::size_t k = 0;
            while (k < n && it.key() != keys[k]) ++k;
            LoadContext::Scope s(ctx, it.key());
            if (k == n) {
                ctx.fail("unknown field \"" + it.key() + "\"");
                ok = false;
            } else if (!jsonReal(it.value(), out[k])) {
                ctx.expected("a number that fits a 32-bit real", it.value());
                ok = false;
            }
        }
        return ok;
    }
    ctx.expected(what, j);
    return false;
}

void FieldCodec<Color>::read(const nlohmann::json& j, Color& out, LoadContext& ctx) {
    if (j.is_string()) {
        const std::string s = j.get<std::string>();
        const bool hex = (s.size() == 7 || s.size() == 9) && s[0] == '#' &&
                         s.find_first_not_of("0123456789abcdefABCDEF", 1) == std::string::npos;
        if (!hex) {
            ctx.expected("a colour \"#rrggbb\" or \"#rrggbbaa\"", j);
            return;
        }
        // "#ff8000" gives 255, 128 and 0, so about 1, 0.502 and 0.
        auto byte = [&](std::size_t at) { return static_cast<float>(std::strtol(s.substr(at, 2).c_str(), nullptr, 16)) / 255.0f; };
        out = {byte(1), byte(3), byte(5), s.size() == 9 ? byte(7) : 1.0f};
        return;
    }
    static constexpr const char* keys[] = {"r", "g", "b", "a"};
    // A three-number list means opaque, while an object without "a" keeps the current alpha.
    float v[4] = {out.r, out.g, out.b, j.is_array() ? 1.0f : out.a};
    if (readNumbers(j, v, 4, keys, ctx, 3)) out = {v[0], v[1], v[2], v[3]};
}

void readObjectPath(const nlohmann::json& j, LoadContext& ctx, const std::function<void()>& clear,
                    std::function<void(SceneObject&, LoadContext&)> bind) {
    if (j.is_null()) {
        clear();
        return;
    }
    if (!j.is_string()) {
        ctx.expected("a path to an object (string) or null", j);
        return;
    }
    // The lambda owns its path and bind, since it runs after this call has returned.
    ctx.defer([path = j.get<std::string>(), bind = std::move(bind)](LoadContext& c) {
        if (SceneObject* o = c.resolve(path)) bind(*o, c);
        else c.fail("no object at path \"" + path + "\"");
    });
}

void FieldCodec<ObjectRef>::read(const nlohmann::json& j, ObjectRef& out, LoadContext& ctx) {
    // The bind lambda holds out by reference, so out must stay at its address until the deferred
    // work runs.
    readObjectPath(j, ctx, [&out] { out.reset(); }, [&out](SceneObject& o, LoadContext&) { out = ObjectRef(&o); });
}

}  // namespace core
