// Template: an object tree in scene-data form that can be copied into the
// scene (columns, pickups). Checked once when loaded, so a copy never fails
// on bad data.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/scene/field_codec.h"

namespace core {

class Template {
public:
    Template(std::string name, std::string file, nlohmann::json data)
        : name_(std::move(name)), file_(std::move(file)), data_(std::move(data)) {}
    const std::string& name() const { return name_; }
    const std::string& file() const { return file_; }
    const nlohmann::json& data() const { return data_; }

private:
    std::string name_;
    std::string file_;
    nlohmann::json data_;
};

// A setting that names a template; scene data gives the template's name.
class TemplateRef {
public:
    TemplateRef() = default;
    explicit TemplateRef(std::shared_ptr<const Template> t) : t_(std::move(t)) {}
    const Template* get() const { return t_.get(); }
    const Template* operator->() const { return t_.get(); }
    const Template& operator*() const { return *t_; }
    explicit operator bool() const { return static_cast<bool>(t_); }

private:
    std::shared_ptr<const Template> t_;
};

template <>
struct FieldCodec<TemplateRef> {
    static void read(const nlohmann::json& j, TemplateRef& out, LoadContext& ctx);
};

}  // namespace core
