/*
 * Turns the project file's text into a Project and answers lookups by scene or layer name. The
 * text is parsed to a JSON document, which is then read through tables of fields, with extra
 * checks on names, sizes and paths. Problems with the values gather in one LoadContext, and the
 * caller's Project is replaced only when there were none.
 */
#include "core/kernel/project.h"

#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "core/data/data_files.h"
#include "core/kernel/field_codec.h"
#include "core/kernel/load_context.h"

namespace core {

// The first exact match wins; -1 means no scene has that name.
int Project::sceneIndex(std::string_view name) const {
    for (std::size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name == name) return static_cast<int>(i);
    return -1;
}

// With Background, Default, RenderInFront, an unknown layer gives 1, the place of Default. If the
// list has no Default either, the result is 0, the same as the first layer.
int Project::sortingLayerOrder(std::string_view layer) const {
    for (std::size_t i = 0; i < sortingLayers.size(); ++i)
        if (sortingLayers[i] == layer) return static_cast<int>(i);
    for (std::size_t i = 0; i < sortingLayers.size(); ++i)
        if (sortingLayers[i] == "Default") return static_cast<int>(i);
    return 0;
}

// The project file's settings, read by the same codecs as a component's.

// A scene in the list: its name alone ("Game": scenes/Game.json), or
// {"name": ..., "file": ...}; the file as the data root knows it.
template <>
struct FieldCodec<SceneEntry> {
    static const RecordFields<SceneEntry>& fields() {
        static const RecordFields<SceneEntry> table = [] {
            RecordFields<SceneEntry> f;
            f("name", &SceneEntry::name);
            f("file", &SceneEntry::file);
            return f;
        }();
        return table;
    }
    static void read(const nlohmann::json& j, SceneEntry& out, LoadContext& ctx) {
        // The context may already hold errors from elsewhere in the file, so success here is
        // judged by the count not growing.
        const std::size_t before = ctx.errors().size();
        if (j.is_string()) {
            out.name = j.get<std::string>();
        } else if (j.is_object()) {
            readRecord(j, out, fields(), ctx);
        } else {
            ctx.expected("a scene name or {\"name\": ..., \"file\": ...}", j);
            return;
        }
        if (ctx.errors().size() != before) return;
        if (out.name.empty()) {
            ctx.fail("a scene needs a name");
            return;
        }
        // With no file given, the name supplies it: Game becomes scenes/Game.json. The flag also
        // decides where a refusal is reported: on the entry itself when the path came from the
        // name, otherwise on its file key.
        const bool named = out.file.empty();
        if (named) out.file = "scenes/" + out.name + ".json";
        std::string refusal;
        if (auto normal = normaliseDataPath(out.file, refusal)) {
            out.file = *normal;
        } else if (named) {
            ctx.fail("refused: " + refusal);
        } else {
            LoadContext::Scope scope(ctx, "file");
            ctx.fail("refused: " + refusal);
        }
    }
};

void describe(RecordFields<WindowSettings>& f) {
    auto pixels = [](const int& size, const nlohmann::json& j, LoadContext& ctx) {
        if (size < 1 || size > 16384) ctx.expected("a whole number of pixels from 1 to 16384", j);
    };
    f("title", &WindowSettings::title);
    f("width", &WindowSettings::width, pixels);
    f("height", &WindowSettings::height, pixels);
}

void describe(RecordFields<Project>& f) {
    f("scenes", &Project::scenes, [](const std::vector<SceneEntry>& scenes, const nlohmann::json&, LoadContext& ctx) {
        // A repeat is reported at its own index: for A, B, A the error lands on index 2 and the
        // first A is not marked.
        std::set<std::string> seen;
        for (std::size_t i = 0; i < scenes.size(); ++i) {
            if (seen.insert(scenes[i].name).second) continue;
            LoadContext::Scope scope(ctx, i);
            ctx.fail("scene \"" + scenes[i].name + "\" is listed twice");
        }
    });
    f("sortingLayers", &Project::sortingLayers);
    f("input", &Project::input);
    f("window", &Project::window);
    f("font", &Project::font, [](std::string& font, const nlohmann::json&, LoadContext& ctx) {
        std::string refusal;
        // This check also rewrites the setting, so the project keeps the normalised path.
        if (auto normal = normaliseDataPath(font, refusal)) font = *normal;
        else ctx.fail("refused: " + refusal);
    });
}

bool parseProject(std::string_view text, const std::string& file, Project& out, std::vector<std::string>& errors) {
    using nlohmann::json;
    json doc;
    try {
        doc = json::parse(text);
    } catch (const json::exception& e) {
        errors.push_back(file + ": not valid JSON (" + e.what() + ")");
        return false;
    }
    LoadContext ctx(file);
    // Values are read into a local, so a failure part way leaves out untouched. Errors are
    // appended to whatever the caller's list already holds.
    Project p;
    FieldCodec<Project>::read(doc, p, ctx);
    if (!ctx.ok()) {
        errors.insert(errors.end(), ctx.errors().begin(), ctx.errors().end());
        return false;
    }
    out = std::move(p);
    return true;
}

}  // namespace core
