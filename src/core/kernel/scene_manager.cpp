/*
 * Reads the project description and swaps the scene tree for a newly built one. A requested load
 * is only noted as a name; applyPending later hands it to loadNow, which finds and reads the
 * scene's file. loadNow and loadFromJson both parse their text and end in load, which builds the
 * new objects first and replaces the current scene once they are error-free. The scene list in the
 * project must be filled before scenes can be requested or loaded by name.
 */
#include "core/kernel/scene_manager.h"

#include <fmt/format.h>

#include "core/data/data_files.h"
#include "core/kernel/engine.h"
#include "core/kernel/load_context.h"
#include "core/kernel/internal/scene_loader.h"

namespace core {

std::vector<std::string> SceneManager::loadProject() {
    DataFiles& files = engine_.files();
    DataRead file = files.read("project.json");
    if (!file) return {file.error + (file.missing ? " (is the data folder there?)" : "")};
    return loadProjectJson(file.bytes, files.describe("project.json"));
}

std::vector<std::string> SceneManager::loadProjectJson(std::string_view text, const std::string& file) {
    std::vector<std::string> errors;
    // Input settings are applied only after a successful parse; otherwise the caller just gets the
    // errors.
    if (parseProject(text, file, project_, errors)) engine_.applyProjectInput();
    return errors;
}

void SceneManager::requestLoad(std::string_view name) {
    if (project_.sceneIndex(name) < 0) {
        engine_.log().diagnostic(LogLevel::Error, fmt::format("Scene \"{}\" cannot be loaded: it is not in the scene list of project.json", name));
        return;
    }
    pending_ = std::string(name);
}

void SceneManager::requestLoad(int index) {
    if (index < 0 || index >= static_cast<int>(project_.scenes.size())) {
        engine_.log().diagnostic(LogLevel::Error, fmt::format("Scene index {} cannot be loaded: the scene list has {} scenes", index,
                                        project_.scenes.size()));
        return;
    }
    // The index is turned into a name here, so both kinds of request share one pending slot and
    // loadNow looks the name up again when the load is carried out.
    pending_ = project_.scenes[static_cast<std::size_t>(index)].name;
}

void SceneManager::applyPending() {
    if (!pending_) return;
    // Copied and cleared before loading, so a request made by a listener during the load is kept
    // for the next call instead of being wiped afterwards.
    const std::string name = *pending_;
    pending_.reset();
    loadNow(name);
}

bool SceneManager::parse(std::string_view text, const std::string& file, nlohmann::json& out) {
    try {
        out = nlohmann::json::parse(text);
        return true;
    } catch (const nlohmann::json::exception& e) {
        // Stored but not logged: both callers log lastErrors_ themselves, and loadNow does so in
        // the same loop that reports a failed read.
        lastErrors_ = {file + ": not valid JSON (" + e.what() + ")"};
        return false;
    }
}

bool SceneManager::loadNow(std::string_view name) {
    const int index = project_.sceneIndex(name);
    if (index < 0) {
        lastErrors_ = {fmt::format("Scene \"{}\" is not in the scene list of project.json", name)};
        engine_.log().diagnostic(LogLevel::Error, lastErrors_.front());
        return false;
    }
    DataFiles& files = engine_.files();
    const std::string& relative = project_.scenes[static_cast<std::size_t>(index)].file;
    const std::string path = files.describe(relative);
    DataRead file = files.read(relative);
    nlohmann::json doc;
    if (!file) {
        lastErrors_ = {fmt::format("{} (named by {}: /scenes/{})", file.error, files.describe("project.json"), index)};
    } else if (parse(file.bytes, path, doc)) {
        return load(std::string(name), index, doc, path);
    }
    for (const auto& e : lastErrors_) engine_.log().diagnostic(LogLevel::Error, e);
    return false;
}

bool SceneManager::loadFromJson(std::string_view name, std::string_view json, const std::string& file) {
    nlohmann::json doc;
    const std::string label = file.empty() ? std::string(name) + ".json" : file;
    if (!parse(json, label, doc)) {
        for (const auto& e : lastErrors_) engine_.log().diagnostic(LogLevel::Error, e);
        return false;
    }
    // A name missing from the scene list is accepted here and gives index -1.
    return load(std::string(name), project_.sceneIndex(name), doc, label);
}

bool SceneManager::load(const std::string& name, int index, const nlohmann::json& doc, const std::string& file) {
    LoadContext ctx(engine_, file);
    auto roots = engine_.loader().buildScene(doc, ctx);
    // Up to this point the current scene is untouched, so returning here leaves it, its name and
    // its index as they were.
    if (!ctx.ok()) {
        lastErrors_ = ctx.errors();
        for (const auto& e : lastErrors_) engine_.log().diagnostic(LogLevel::Error, e);
        engine_.log().diagnostic(LogLevel::Error, fmt::format("Scene \"{}\" was not loaded: {} error(s) in {}", name, lastErrors_.size(), file));
        return false;
    }
    lastErrors_.clear();
    engine_.scene().clearForLoad();
    // Name and index are set before adopt, so code that runs while the new objects join the scene
    // already sees the new values.
    currentName_ = name;
    currentIndex_ = index;
    engine_.scene().adopt(roots);
    // Iterates over a copy because a listener may add or remove listeners; one removed during this
    // round is still called in it.
    const auto listeners = listeners_;
    for (const auto& [id, l] : listeners) l(currentName_, currentIndex_);
    return true;
}

int SceneManager::onSceneLoaded(Listener listener) {
    listeners_.emplace_back(nextListener_, std::move(listener));
    return nextListener_++;
}

void SceneManager::removeListener(int id) {
    std::erase_if(listeners_, [id](const auto& p) { return p.first == id; });
}

}  // namespace core
