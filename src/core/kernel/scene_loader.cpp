/*
 * Turns JSON into detached trees of scene objects, for whole scenes and for templates. buildObject
 * works recursively: it checks the keys, starts from a template copy or an empty staged object,
 * applies the settings, reads the components and attaches the children. Errors are recorded in the
 * LoadContext and reading goes on where it can, so one load can report several; buildScene and
 * buildTemplate then hand back nothing. Both run the deferred work last, because a path can only
 * be resolved once the tree stands. The finished trees are not live until the scene registers
 * them.
 */
#include "core/kernel/internal/scene_loader.h"

#include <exception>
#include <iterator>
#include <string>
#include <utility>

#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/kernel/type_info.h"
#include "core/kernel/component_types.h"
#include "core/kernel/field_codec.h"
#include "core/kernel/load_context.h"
#include "core/kernel/scene.h"
#include "core/kernel/template.h"
#include "core/kernel/templates.h"

namespace core {

namespace {

// Depth counts from 0 at a root, so an object at depth 64 is still read and one at 65 is refused.
constexpr int maxDepth = 64;

// A scale: one number for all three axes, or two or three of them (z 1 when two).
struct ObjectScale {
    Vec3 value{1, 1, 1};
};

}  // namespace

// A specialization must stand in a namespace that encloses its template and come before its first
// use in the settings table, which is why the unnamed namespace is closed and reopened around it.
template <>
struct FieldCodec<ObjectScale> {
    static void read(const nlohmann::json& j, ObjectScale& out, LoadContext& ctx) {
        float f = 1;
        // A plain number scales evenly: 2 gives {2, 2, 2}.
        if (jsonReal(j, f)) {
            out.value = {f, f, f};
            return;
        }
        out.value = {1, 1, 1};
        FieldCodec<Vec3>::read(j, out.value, ctx);
        // [2, 3] gives {2, 3, 1}, whatever the Vec3 codec leaves in z for a list of two.
        if (j.is_array() && j.size() == 2) out.value.z = 1;
    }
};

namespace {

// An object's own settings: each read by its codec, from what the object
// holds (a template's, or a new object's), and given back to it, in this order.
struct ObjectSetting {
    // The JSON key, which also serves the unknown-key check and its error text.
    const char* name;
    void (*read)(const nlohmann::json& j, SceneObject& o, LoadContext& ctx);
};

// `get` and `set` are template arguments, so each table row becomes a plain function that fits the
// `read` pointer. The value starts from `get`, so any part the codec does not write is given back
// as it was.
template <class M, M (*get)(const SceneObject&), void (*set)(SceneObject&, M)>
void readSetting(const nlohmann::json& j, SceneObject& o, LoadContext& ctx) {
    M value = get(o);
    FieldCodec<M>::read(j, value, ctx);
    set(o, std::move(value));
}

// Start value for settings that do not build on what the object holds.
template <class M>
M none(const SceneObject&) {
    return M{};
}

// Position alone starts from the object's current value, so what the codec leaves unwritten keeps
// the template's. knownKey and objectKeyList read this table too, so a new row is accepted and
// listed without further changes.
constexpr ObjectSetting objectSettings[] = {
    {"name", readSetting<std::string, none<std::string>, [](SceneObject& o, std::string v) { o.setName(std::move(v)); }>},
    {"tag", readSetting<std::string, none<std::string>, [](SceneObject& o, std::string v) { o.setTag(std::move(v)); }>},
    {"active", readSetting<bool, [](const SceneObject&) { return true; }, [](SceneObject& o, bool v) { o.setActive(v); }>},
    {"position", readSetting<Vec3, [](const SceneObject& o) { return o.localPosition(); },
                             [](SceneObject& o, Vec3 v) { o.setLocalPosition(v); }>},
    {"rotation", readSetting<float, none<float>, [](SceneObject& o, float v) { o.setLocalRotation(v); }>},
    {"scale", readSetting<ObjectScale, none<ObjectScale>, [](SceneObject& o, ObjectScale v) { o.setLocalScale(v.value); }>},
};
// What an object holds besides its settings: read by the loader itself.
constexpr const char* objectParts[] = {"components", "children", "template"};

bool knownKey(const std::string& k) {
    for (const ObjectSetting& setting : objectSettings)
        if (k == setting.name) return true;
    for (const char* key : objectParts)
        if (k == key) return true;
    return false;
}

std::string objectKeyList() {
    std::string all;
    // Needed in advance to tell which key is the last and takes " or " before it.
    const std::size_t count = std::size(objectSettings) + std::size(objectParts);
    std::size_t i = 0;
    auto add = [&](const char* key) {
        // With 9 keys, the first gets no separator, those at i 1 to 7 get a comma, and at i 8 the
        // test 8 + 1 == 9 holds, so the text ends in "children or template".
        all += i == 0 ? "" : i + 1 == count ? " or " : ", ";
        all += key;
        ++i;
    };
    for (const ObjectSetting& setting : objectSettings) add(setting.name);
    for (const char* key : objectParts) add(key);
    return all;
}

}  // namespace

// Returns null when no object can be made at all. Other errors are only recorded and the object
// still comes back, so the caller must check the context before using it.
std::shared_ptr<SceneObject> SceneLoader::buildObject(const nlohmann::json& j, LoadContext& ctx, int depth) {
    if (!j.is_object()) {
        ctx.expected("an object", j);
        return nullptr;
    }
    if (depth > maxDepth) {
        ctx.fail(fmt::format("objects nested deeper than {} levels", maxDepth));
        return nullptr;
    }
    for (auto it = j.begin(); it != j.end(); ++it) {
        if (!knownKey(it.key())) {
            LoadContext::Scope s(ctx, it.key());
            // Not the end of the object: reading goes on, so several misspelt keys show up in one
            // load.
            ctx.fail("unknown field \"" + it.key() + "\" (an object has " + objectKeyList() + ")");
        }
    }

    std::shared_ptr<SceneObject> object;
    if (auto t = j.find("template"); t != j.end()) {
        LoadContext::Scope s(ctx, "template");
        if (!t->is_string()) {
            ctx.expected("a template name", *t);
            return nullptr;
        }
        if (depth > maxDepth / 2) {
            ctx.fail("templates nested too deeply (does a template contain itself?)");
            return nullptr;
        }
        auto source = engine_.templates().find(t->get<std::string>(), &ctx);
        if (!source) return nullptr;
        // A context of its own, because errors in the template belong to its file and its path
        // references are resolved from the template's root, not from the tree being built around
        // it.
        LoadContext inner(engine_, source->file());
        object = buildTemplate(*source, inner);
        if (!object) {
            // `inner` goes away with this block, so its errors are passed on to the outer context.
            for (const auto& e : inner.errors()) ctx.fail("in template: " + e);
            return nullptr;
        }
        if (j.contains("components")) {
            LoadContext::Scope c(ctx, "components");
            ctx.fail("a template instance cannot add components; change the template instead");
        }
    } else {
        // "Object" is the name it keeps if the JSON gives none.
        object = engine_.scene().createStaged("Object");
    }
    SceneObject& o = *object;

    // On a template instance these go on top of the template's own values; a key that is absent
    // leaves the template's value in place.
    for (const ObjectSetting& setting : objectSettings) {
        if (auto v = j.find(setting.name); v != j.end()) {
            LoadContext::Scope s(ctx, setting.name);
            setting.read(*v, o, ctx);
        }
    }
    // For a template instance this key was already reported above, so its list is not read.
    if (auto v = j.find("components"); v != j.end() && !j.contains("template")) {
        LoadContext::Scope s(ctx, "components");
        readComponents(o, *v, ctx);
    }
    if (auto v = j.find("children"); v != j.end()) {
        LoadContext::Scope s(ctx, "children");
        if (!v->is_array()) {
            ctx.expected("a list of objects", *v);
        } else {
            for (std::size_t i = 0; i < v->size(); ++i) {
                LoadContext::Scope c(ctx, i);
                auto child = buildObject((*v)[i], ctx, depth + 1);
                // What went wrong is already recorded; the remaining siblings are still read.
                if (!child) continue;
                child->setParent(&o, false);
                // The parent's children_ are plain pointers, so this list owns the child until
                // Scene::registerTree has put it in the scene's list.
                o.stagedChildren_.push_back(std::move(child));
            }
        }
    }
    return object;
}

// A bad entry is recorded and skipped and the rest are still read, so the object may end up with
// fewer components than the list has entries.
void SceneLoader::readComponents(SceneObject& o, const nlohmann::json& list, LoadContext& ctx) {
    if (!list.is_array()) {
        ctx.expected("a list of components", list);
        return;
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        LoadContext::Scope s(ctx, i);
        const auto& cj = list[i];
        if (!cj.is_object()) {
            ctx.expected("a component object with a \"type\"", cj);
            continue;
        }
        auto typeIt = cj.find("type");
        if (typeIt == cj.end() || !typeIt->is_string()) {
            LoadContext::Scope t(ctx, "type");
            // When the key is absent there is no value to show, so a JSON null stands in for it.
            ctx.expected("the component's type name (a string)", typeIt == cj.end() ? nlohmann::json() : *typeIt);
            continue;
        }
        const TypeInfo* type = engine_.types().find(typeIt->get<std::string>());
        if (!type) {
            LoadContext::Scope t(ctx, "type");
            ctx.fail("unknown component type \"" + typeIt->get<std::string>() + "\"");
            continue;
        }
        // Added before its fields are read, as the codecs write straight into it. Fields the JSON
        // leaves out keep the values the component was built with.
        Component& c = o.addComponent(*type);
        for (auto it = cj.begin(); it != cj.end(); ++it) {
            if (it.key() == "type") continue;
            LoadContext::Scope f(ctx, it.key());
            const FieldInfo* field = type->findField(it.key());
            if (!field) {
                ctx.fail(fmt::format("unknown field \"{}\" of {}", it.key(), type->name));
                continue;
            }
            // A codec that throws (a library call it did not guard) must
            // still end as an error of this field, not escape the load.
            try {
                field->read(c, it.value(), ctx);
            } catch (const std::exception& e) {
                ctx.fail(fmt::format("could not be read: {}", e.what()));
            }
        }
    }
}

// All or nothing: a single recorded error gives an empty list. An empty scene gives one too, so
// the context tells the two apart.
std::vector<std::shared_ptr<SceneObject>> SceneLoader::buildScene(const nlohmann::json& doc, LoadContext& ctx) {
    std::vector<std::shared_ptr<SceneObject>> roots;
    if (!doc.is_object()) {
        ctx.expected("a scene object {\"objects\": [...]}", doc);
        return {};
    }
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (it.key() != "objects") {
            LoadContext::Scope s(ctx, it.key());
            ctx.fail("unknown field \"" + it.key() + "\" (a scene has \"objects\")");
        }
    auto objects = doc.find("objects");
    if (objects == doc.end() || !objects->is_array()) {
        LoadContext::Scope s(ctx, "objects");
        ctx.expected("a list of objects", objects == doc.end() ? nlohmann::json() : *objects);
        return {};
    }
    for (std::size_t i = 0; i < objects->size(); ++i) {
        LoadContext::Scope s(ctx, "objects");
        LoadContext::Scope e(ctx, i);
        if (auto o = buildObject((*objects)[i], ctx, 0)) roots.push_back(std::move(o));
    }
    // Captures `roots` by reference, so it is taken out again below before the function returns.
    ctx.setResolver([&roots](std::string_view path) -> SceneObject* {
        const auto slash = path.find('/');
        // For "A/B/C" this is "A", and "B/C" is looked up below that root. Without a slash, substr
        // takes the whole path. If several roots share the name, the next is tried when the rest
        // is not found.
        const std::string_view first = path.substr(0, slash);
        for (const auto& r : roots)
            if (r->name() == first) {
                if (slash == std::string_view::npos) return r.get();
                if (SceneObject* hit = r->find(path.substr(slash + 1))) return hit;
            }
        return nullptr;
    });
    // Waits until every root is built, so an object can refer to one that comes later in the file.
    ctx.runDeferred();
    ctx.setResolver({});
    if (!ctx.ok()) return {};
    return roots;
}

std::shared_ptr<SceneObject> SceneLoader::buildTemplate(const Template& source, LoadContext& ctx) {
    auto root = buildObject(source.data(), ctx, 0);
    if (root) {
        SceneObject* r = root.get();
        // Paths start below the template's root and leave out its name, whereas a scene's paths
        // begin with the name of a root.
        ctx.setResolver([r](std::string_view path) { return r->find(path); });
        ctx.runDeferred();
        ctx.setResolver({});
    }
    // Drops a root that was built with errors; they stay in the context, where Scene::instantiate
    // logs them and buildObject passes them on.
    if (!ctx.ok()) return nullptr;
    return root;
}

}  // namespace core
