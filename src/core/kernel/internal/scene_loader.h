// SceneLoader: builds objects and components from scene data.
//
// A scene file is {"objects": [object, ...]}; an object is
//   {"name": "Player", "tag": "Player", "active": true,
//    "position": [x, y, z], "rotation": degrees, "scale": [x, y, z] or a number,
//    "components": [{"type": "PLPPlayer", "<setting>": value, ...}],
//    "children": [object, ...]}
// or an instance of a template: {"template": "Column", "position": [...]}
// where name, tag, active, position, rotation and scale override the
// template's root and "children" are added to it.
// Settings that name objects take a path from the scene's root objects
// ("Canvas/Panel/Text"); inside a template, from the template's root ("."
// for the root itself). Errors name the file, the JSON path and what was
// expected; a file with any error builds nothing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace core {

class Engine;
class LoadContext;
class SceneObject;
class Template;

class SceneLoader {
public:
    explicit SceneLoader(Engine& engine) : engine_(engine) {}

    // Builds the staged root objects of a scene document; nothing when ctx has errors.
    std::vector<std::shared_ptr<SceneObject>> buildScene(const nlohmann::json& doc, LoadContext& ctx);
    // Builds a staged copy of a template; nullptr when ctx has errors.
    std::shared_ptr<SceneObject> buildTemplate(const Template& source, LoadContext& ctx);

private:
    std::shared_ptr<SceneObject> buildObject(const nlohmann::json& j, LoadContext& ctx, int depth);
    void readComponents(SceneObject& o, const nlohmann::json& list, LoadContext& ctx);

    Engine& engine_;
};

}  // namespace core
