// Project: data/project.json — the scene list in build order (index 0 is the
// first scene), the sorting layers in drawing order (first drawn first, so
// the last is in front), the virtual input buttons and the window.
//
//   {"scenes": ["MainMenu", {"name": "Game", "file": "scenes/Game.json"}],
//    "sortingLayers": ["Background", "Default", "RenderInFront"],
//    "input": {"Jump": ["Space", "Up"], "Submit": ["Return"], "Cancel": ["Escape", "AC Back"]},
//    "window": {"title": "My Game", "width": 720, "height": 1280}}
//
// A scene given by name alone lives in scenes/<name>.json.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace core {

struct SceneEntry {
    std::string name;
    std::string file;  // relative to the data root
};

// A project that names no title or buttons has none: the game gives its own.
struct WindowSettings {
    std::string title;
    int width = 720;
    int height = 1280;
};

struct Project {
    std::vector<SceneEntry> scenes;
    std::vector<std::string> sortingLayers{"Default"};
    std::map<std::string, std::vector<std::string>> input;
    WindowSettings window;
    // The font texts are set in when they name none (a file of the data);
    // the system's fonts only fill in glyphs it lacks. Empty: the system's.
    std::string font;

    int sceneIndex(std::string_view name) const;
    // Drawing order of a sorting layer; unknown layers draw as "Default".
    int sortingLayerOrder(std::string_view layer) const;
};

// Parses project data; on error returns false and fills `errors` with
// messages naming `file`, the JSON path and what was expected.
bool parseProject(std::string_view text, const std::string& file, Project& out, std::vector<std::string>& errors);

}  // namespace core
