// LoadContext: what the scene-data loader knows while it reads one file.
//
// It tracks the JSON path being read so that every error names the file, the
// path and what was expected, collects those errors, and keeps the reference
// fix-ups that can only run once the whole object tree exists.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/util/invariant.h"

namespace core {

class Engine;
class SceneObject;

class LoadContext {
public:
    using Json = nlohmann::json;
    using Resolver = std::function<SceneObject*(std::string_view path)>;

    LoadContext(Engine& engine, std::string file) : engine_(&engine), file_(std::move(file)) {}
    // For data read before any engine exists (the project file): its codecs
    // are the plain ones, which need no engine.
    explicit LoadContext(std::string file) : file_(std::move(file)) {}

    Engine& engine() const {
        PL_ASSERT(engine_, "only a context made with an engine reads settings that need one");
        return *engine_;
    }
    const std::string& file() const { return file_; }
    const Json::json_pointer& where() const { return where_; }

    // Records "file: /json/path: expected <expected>, got <what `got` is>".
    void expected(std::string_view what, const Json& got);
    // Records "file: /json/path: <message>".
    void fail(std::string_view message);
    bool ok() const { return errors_.empty(); }
    const std::vector<std::string>& errors() const { return errors_; }

    // Enters a key or index of the JSON being read until the guard ends.
    class Scope {
    public:
        Scope(LoadContext& ctx, const std::string& key) : ctx_(ctx) { ctx_.where_ /= key; }
        Scope(LoadContext& ctx, std::size_t index) : ctx_(ctx) { ctx_.where_ /= index; }
        ~Scope() { ctx_.where_.pop_back(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        LoadContext& ctx_;
    };

    // Queues work that needs the whole tree (object references). The current
    // JSON path is restored while it runs, so its errors point at the field.
    void defer(std::function<void(LoadContext&)> fixup);
    void runDeferred();

    // How object paths are resolved in the tree being built.
    void setResolver(Resolver resolver) { resolver_ = std::move(resolver); }
    SceneObject* resolve(std::string_view path) const { return resolver_ ? resolver_(path) : nullptr; }

private:
    Engine* engine_ = nullptr;
    std::string file_;
    Json::json_pointer where_;
    std::vector<std::string> errors_;
    std::vector<std::pair<Json::json_pointer, std::function<void(LoadContext&)>>> deferred_;
    Resolver resolver_;
};

// A short description of a JSON value for error messages ("a string \"abc\"", "an object").
std::string describeJson(const nlohmann::json& value);

}  // namespace core
