#include "core/kernel/project.h"

#include <set>

#include <nlohmann/json.hpp>

#include "core/data/data_files.h"
#include "core/kernel/load_context.h"

namespace core {

int Project::sceneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name == name) return static_cast<int>(i);
    return -1;
}

int Project::sortingLayerOrder(std::string_view layer) const {
    for (std::size_t i = 0; i < sortingLayers.size(); ++i)
        if (sortingLayers[i] == layer) return static_cast<int>(i);
    for (std::size_t i = 0; i < sortingLayers.size(); ++i)
        if (sortingLayers[i] == "Default") return static_cast<int>(i);
    return 0;
}

namespace {

std::string where(const std::string& file, const std::string& path) { return file + ": " + (path.empty() ? "/" : path); }

}  // namespace

bool parseProject(std::string_view text, const std::string& file, Project& out, std::vector<std::string>& errors) {
    using nlohmann::json;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        errors.push_back(file + ": not valid JSON (" + e.what() + ")");
        return false;
    }
    auto fail = [&](const std::string& path, const std::string& expected, const json& got) {
        errors.push_back(where(file, path) + ": expected " + expected + ", got " + describeJson(got));
    };
    if (!doc.is_object()) {
        fail("", "an object", doc);
        return false;
    }
    Project p;
    for (auto it = doc.begin(); it != doc.end(); ++it) {
        const std::string& key = it.key();
        const json& v = it.value();
        if (key == "scenes") {
            if (!v.is_array()) {
                fail("/scenes", "a list of scenes", v);
                continue;
            }
            std::set<std::string> seen;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const std::string path = "/scenes/" + std::to_string(i);
                SceneEntry e;
                if (v[i].is_string()) {
                    e.name = v[i].get<std::string>();
                } else if (v[i].is_object() && v[i].contains("name") && v[i]["name"].is_string()) {
                    e.name = v[i]["name"].get<std::string>();
                    if (v[i].contains("file")) {
                        if (v[i]["file"].is_string()) e.file = v[i]["file"].get<std::string>();
                        else fail(path + "/file", "a file path (string)", v[i]["file"]);
                    }
                    for (auto f = v[i].begin(); f != v[i].end(); ++f)
                        if (f.key() != "name" && f.key() != "file")
                            errors.push_back(where(file, path + "/" + f.key()) + ": unknown field \"" + f.key() + "\"");
                } else {
                    fail(path, "a scene name or {\"name\": ..., \"file\": ...}", v[i]);
                    continue;
                }
                if (e.name.empty()) {
                    errors.push_back(where(file, path) + ": a scene needs a name");
                    continue;
                }
                const bool named = e.file.empty();
                if (named) e.file = "scenes/" + e.name + ".json";
                std::string refusal;
                if (auto normal = normaliseDataPath(e.file, refusal)) {
                    e.file = *normal;
                } else {
                    errors.push_back(where(file, named ? path : path + "/file") + ": refused: " + refusal);
                    continue;
                }
                if (!seen.insert(e.name).second) {
                    errors.push_back(where(file, path) + ": scene \"" + e.name + "\" is listed twice");
                    continue;
                }
                p.scenes.push_back(std::move(e));
            }
        } else if (key == "sortingLayers") {
            if (!v.is_array()) {
                fail("/sortingLayers", "a list of layer names", v);
                continue;
            }
            p.sortingLayers.clear();
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (v[i].is_string()) p.sortingLayers.push_back(v[i].get<std::string>());
                else fail("/sortingLayers/" + std::to_string(i), "a layer name (string)", v[i]);
            }
        } else if (key == "input") {
            if (!v.is_object()) {
                fail("/input", "an object of button names to key lists", v);
                continue;
            }
            p.input.clear();
            for (auto b = v.begin(); b != v.end(); ++b) {
                const std::string path = "/input/" + b.key();
                if (!b.value().is_array()) {
                    fail(path, "a list of key names", b.value());
                    continue;
                }
                std::vector<std::string> keys;
                for (std::size_t i = 0; i < b.value().size(); ++i) {
                    if (b.value()[i].is_string()) keys.push_back(b.value()[i].get<std::string>());
                    else fail(path + "/" + std::to_string(i), "a key name (string)", b.value()[i]);
                }
                p.input[b.key()] = std::move(keys);
            }
        } else if (key == "window") {
            if (!v.is_object()) {
                fail("/window", "an object", v);
                continue;
            }
            for (auto w = v.begin(); w != v.end(); ++w) {
                const std::string path = "/window/" + w.key();
                if (w.key() == "title") {
                    if (w.value().is_string()) p.window.title = w.value().get<std::string>();
                    else fail(path, "a string", w.value());
                } else if (w.key() == "width" || w.key() == "height") {
                    if (w.value().is_number_integer() && w.value().get<long long>() > 0 &&
                        w.value().get<long long>() <= 16384) {
                        (w.key() == "width" ? p.window.width : p.window.height) = w.value().get<int>();
                    } else {
                        fail(path, "a whole number of pixels from 1 to 16384", w.value());
                    }
                } else {
                    errors.push_back(where(file, path) + ": unknown field \"" + w.key() + "\"");
                }
            }
        } else if (key == "font") {
            std::string refusal;
            if (!v.is_string()) {
                fail("/font", "a font file path (string)", v);
            } else if (auto normal = normaliseDataPath(v.get<std::string>(), refusal)) {
                p.font = *normal;
            } else {
                errors.push_back(where(file, "/font") + ": refused: " + refusal);
            }
        } else {
            errors.push_back(where(file, "/" + key) + ": unknown field \"" + key + "\"");
        }
    }
    if (!errors.empty()) return false;
    out = std::move(p);
    return true;
}

}  // namespace core
