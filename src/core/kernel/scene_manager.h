// SceneManager: which scene is loaded, and loading scenes by name.
//
// A load asked for during a frame is carried out at the end of that frame;
// of several requests in one frame the last wins. Loading replaces every
// object except those kept across loads; the new scene's components all wake
// before the scene-loaded notification, and start in the next frame.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/kernel/project.h"

namespace core {

class Engine;

class SceneManager {
public:
    explicit SceneManager(Engine& engine) : engine_(engine) {}

    Project& project() { return project_; }
    const Project& project() const { return project_; }
    // Reads <data>/project.json (or the given text); returns the errors.
    std::vector<std::string> loadProject();
    std::vector<std::string> loadProjectJson(std::string_view text, const std::string& file);

    const std::string& currentName() const { return currentName_; }
    // Index of the loaded scene in the scene list, -1 when it is not listed.
    int currentIndex() const { return currentIndex_; }

    // Asks for a load at the end of this frame. An unknown name logs an error and is ignored.
    void requestLoad(std::string_view name);
    void requestLoad(int index);
    std::optional<std::string> pendingLoad() const { return pending_; }

    // Loads a listed scene at once (start-up). False, with the errors logged,
    // when the scene file is broken; the current scene then stays.
    bool loadNow(std::string_view name);
    // Loads a scene from JSON text at once (tests, tools).
    bool loadFromJson(std::string_view name, std::string_view json, const std::string& file = {});
    // The errors of the last failed load.
    const std::vector<std::string>& lastErrors() const { return lastErrors_; }

    using Listener = std::function<void(const std::string& name, int index)>;
    int onSceneLoaded(Listener listener);
    void removeListener(int id);

    // End of frame: carries out the pending load, if any.
    void applyPending();

private:
    bool load(const std::string& name, int index, const nlohmann::json& doc, const std::string& file);
    bool parse(std::string_view text, const std::string& file, nlohmann::json& out);

    Engine& engine_;
    Project project_;
    std::string currentName_;
    int currentIndex_ = -1;
    std::optional<std::string> pending_;
    std::vector<std::string> lastErrors_;
    std::vector<std::pair<int, Listener>> listeners_;
    int nextListener_ = 1;
};

}  // namespace core
