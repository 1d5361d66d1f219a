// Template: an object tree in scene-data form that can be copied into the
// scene (columns, pickups). Checked once when loaded, so a copy never fails
// on bad data.
#pragma once

#include <memory>
#include <string>

#include <nlohmann/json.hpp>

#include "core/kernel/field_codec.h"
#include "core/kernel/template_ref.h"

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

}  // namespace core
