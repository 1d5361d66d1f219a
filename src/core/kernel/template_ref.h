// TemplateRef: a setting that names a template (an object tree scene data
// can copy); scene data gives the template's name. Its codec is declared here
// and defined with the templates.
#pragma once

#include <memory>
#include <utility>

#include "core/kernel/field_codec_fwd.h"

namespace core {

class Template;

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
