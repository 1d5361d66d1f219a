/*
 * Loads templates by name, admits each one only after a trial build, and caches those that pass.
 * Both find and addFromJson parse JSON and hand the result to check, which builds a throwaway copy
 * and returns null with the errors if the build failed. A TemplateRef field read from JSON goes
 * back through find, so one lookup can nest inside another; loading_ holds the names being checked
 * at that moment.
 */
#include "core/kernel/templates.h"

#include "core/data/data_files.h"
#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/load_context.h"
#include "core/kernel/internal/scene_loader.h"

namespace core {

std::shared_ptr<const Template> Templates::check(std::shared_ptr<Template> t, std::vector<std::string>& errors) {
    // The name stays in loading_ for the length of the trial build, so a nested find of the same
    // name is refused instead of recursing without end.
    loading_.insert(t->name());
    LoadContext trial(engine_, t->file());
    auto copy = engine_.loader().buildTemplate(*t, trial);
    loading_.erase(t->name());
    if (!trial.ok()) {
        errors = trial.errors();
        return nullptr;
    }
    return t;
}

std::shared_ptr<const Template> Templates::find(const std::string& name, LoadContext* ctx) {
    if (auto it = cache_.find(name); it != cache_.end()) return it->second;
    auto report = [&](const std::string& message) {
        if (ctx) ctx->fail(message);
        else engine_.log().diagnostic(LogLevel::Error, message);
    };
    if (loading_.count(name)) {
        report("template \"" + name + "\" contains itself");
        return nullptr;
    }
    // The name becomes part of a file path, so separators and dot names are refused before
    // anything is read.
    if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "." ||
        name == "..") {
        report("\"" + name + "\" is not a template name");
        return nullptr;
    }
    DataFiles& files = engine_.files();
    const std::string relative = "templates/" + name + ".json";
    const std::string path = files.describe(relative);
    DataRead file = files.read(relative);
    if (!file) {
        report("no template \"" + name + "\" (" + file.error + ")");
        return nullptr;
    }
    nlohmann::json data;
    try {
        data = nlohmann::json::parse(file.bytes);
    } catch (const nlohmann::json::exception& e) {
        report("template \"" + name + "\": " + path + ": not valid JSON (" + e.what() + ")");
        return nullptr;
    }
    std::vector<std::string> errors;
    auto t = check(std::make_shared<Template>(name, path, std::move(data)), errors);
    if (!t) {
        // Each error is reported separately under this template's name, so a failure in a nested
        // template gains one prefix per level on its way out.
        for (const auto& e : errors) report("template \"" + name + "\": " + e);
        return nullptr;
    }
    // Only a template that passed is cached; after a failure the next find reads the file again.
    cache_[name] = t;
    return t;
}

std::vector<std::string> Templates::addFromJson(const std::string& name, std::string_view json, std::string file) {
    if (file.empty()) file = name + ".json";
    nlohmann::json data;
    try {
        data = nlohmann::json::parse(json);
    } catch (const nlohmann::json::exception& e) {
        return {file + ": not valid JSON (" + e.what() + ")"};
    }
    std::vector<std::string> errors;
    auto t = check(std::make_shared<Template>(name, file, std::move(data)), errors);
    // Replaces an entry of the same name, while holders of the old template keep it alive through
    // their shared_ptr. On failure the old entry stays.
    if (t) cache_[name] = t;
    return errors;
}

void FieldCodec<TemplateRef>::read(const nlohmann::json& j, TemplateRef& out, LoadContext& ctx) {
    if (j.is_null()) {
        out = {};
        return;
    }
    if (!j.is_string()) {
        // Here and after a failed find, out keeps the value it had; only a JSON null clears it.
        ctx.expected("a template name (string) or null", j);
        return;
    }
    auto t = ctx.engine().templates().find(j.get<std::string>(), &ctx);
    if (t) out = TemplateRef(std::move(t));
}

}  // namespace core
