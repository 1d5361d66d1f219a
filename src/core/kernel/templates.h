// Templates: the engine's template library. Templates are read from
// <data>/templates/<Name>.json on first use (or added from text by tests),
// checked once by building a trial copy, and cached.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>

#include "core/kernel/template.h"

namespace core {

class Engine;
class LoadContext;

class Templates {
public:
    // Templates live in templates/<name>.json of the engine's data.
    explicit Templates(Engine& engine) : engine_(engine) {}

    // The template of that name, loading and checking it on first use. On
    // failure records the error in `ctx` when given, else logs it, and returns nullptr.
    std::shared_ptr<const Template> find(const std::string& name, LoadContext* ctx = nullptr);
    // Adds a template from JSON text; returns the errors (empty when it was added).
    std::vector<std::string> addFromJson(const std::string& name, std::string_view json, std::string file = {});
    void clear() { cache_.clear(); }

private:
    std::shared_ptr<const Template> check(std::shared_ptr<Template> t, std::vector<std::string>& errors);

    Engine& engine_;
    std::map<std::string, std::shared_ptr<const Template>, std::less<>> cache_;
    std::set<std::string, std::less<>> loading_;
};

}  // namespace core
