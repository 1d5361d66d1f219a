/*
 * Turns problems found in JSON data into located messages and runs work that must wait for the
 * object tree. Scopes move the current JSON path, fail stamps that path on each message, and
 * expected builds on fail by describing the offending value. Deferred work keeps a copy of its
 * path so that its later errors point at the right field.
 */
#include "core/kernel/load_context.h"

#include "core/kernel/engine.h"
#include "core/kernel/assets.h"

namespace core {

std::string describeJson(const nlohmann::json& v) {
    auto shortDump = [&] {
        std::string s = v.dump();
        // A dump of 50 characters becomes its first 37 plus three dots, 40 in all.
        if (s.size() > 40) s = s.substr(0, 37) + "...";
        return s;
    };
    switch (v.type()) {
        case nlohmann::json::value_t::null: return "null";
        case nlohmann::json::value_t::boolean: return "the flag " + shortDump();
        case nlohmann::json::value_t::number_integer:
        case nlohmann::json::value_t::number_unsigned:
        case nlohmann::json::value_t::number_float: return "the number " + shortDump();
        case nlohmann::json::value_t::string: return "the string " + shortDump();
        case nlohmann::json::value_t::array: return "a list of " + std::to_string(v.size());
        case nlohmann::json::value_t::object: return "an object";
        default: return "a value of another kind";
    }
}

void LoadContext::expected(std::string_view what, const Json& got) {
    fail("expected " + std::string(what) + ", got " + describeJson(got));
}

void LoadContext::fail(std::string_view message) {
    const std::string path = where_.to_string();
    errors_.push_back(file_ + ": " + (path.empty() ? "/" : path) + ": " + std::string(message));
}

void LoadContext::defer(std::function<void(LoadContext&)> fixup) { deferred_.emplace_back(where_, std::move(fixup)); }

void LoadContext::runDeferred() {
    // The queue is emptied first, so a fix-up may call defer without disturbing this loop; what it
    // adds waits for the next runDeferred.
    auto list = std::move(deferred_);
    deferred_.clear();
    const Json::json_pointer saved = where_;
    for (auto& [at, fixup] : list) {
        where_ = at;
        fixup(*this);
    }
    where_ = saved;
}

Assets& assetsOf(LoadContext& ctx) { return ctx.engine().assets(); }

}  // namespace core
