// Scene data: settings through the reflection table, references, and errors
// that name the file, the JSON path and what was expected.
#include <gtest/gtest.h>

#include "core/audio/audio_device.h"
#include "core/audio/audio_module.h"
#include "core/physics/physics_module.h"
#include "core/render/render_device.h"
#include "core/render/render_module.h"
#include "core/kernel/scene_manager.h"
#include "core/kernel/templates.h"
#include "core/sleep/sleep_module.h"
#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::Probe;
using testing_support::TestEngine;

// Loads one component that uses many kinds of setting. Holder comes first in the list yet refers
// to objects declared after it, so references can only be resolved once all objects of the scene
// exist.
TEST(SceneLoader, SetsSettingsAndResolvesObjectReferencesByPath) {
    TestEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Holder", "position": [1, 2], "scale": 2, "rotation": 45, "tag": "GameController",
       "components": [{"type": "Probe", "label": "h", "count": 3, "speed": 0.25, "offset": {"x": -4, "y": 1},
                       "tint": "#ff000080", "target": "Canvas/Panel/Text", "targets": ["Holder", "Canvas"]}]},
      {"name": "Canvas", "children": [{"name": "Panel", "children": [{"name": "Text"}]}]}
    ]})");
    auto& holder = t.object("Holder");
    auto* p = holder.getComponent<Probe>();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->label, "h");
    EXPECT_EQ(p->count, 3);
    EXPECT_EQ(p->speed, 0.25f);
    EXPECT_EQ(p->offset, (core::Vec2{-4, 1}));
    EXPECT_FLOAT_EQ(p->tint.r, 1);
    // The colour is written as red, green, blue and alpha in hex pairs. The last pair, 80, is 128
    // out of 255, about 0.502.
    EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6);
    ASSERT_TRUE(p->target);
    // path() gives back the same slash-separated route from the root object that the JSON used.
    EXPECT_EQ(p->target->path(), "Canvas/Panel/Text");
    ASSERT_EQ(p->targets.size(), 2u);
    // A component may refer to the object it sits on, and a list of references keeps the order of
    // the JSON.
    EXPECT_EQ(p->targets[0].get(), &holder);
    // A single number for the scale applies to all three axes, and a position of two numbers
    // leaves z at 0.
    EXPECT_EQ(holder.localScale(), (core::Vec3{2, 2, 2}));
    EXPECT_EQ(holder.localPosition(), (core::Vec3{1, 2, 0}));
    EXPECT_EQ(holder.tag(), "GameController");
}

// One faulty scene and the two pieces of text its first error must hold.
struct BrokenCase {
    // Also used as the suffix of the test's name, where GoogleTest accepts letters, digits and
    // underscores and needs each name to be unique.
    const char* name;
    const char* json;
    const char* where;     // the JSON path the error must name
    const char* expected;  // words the error must contain
};

class BrokenScene : public testing::TestWithParam<BrokenCase> {};

// Loads a good scene, then tries a faulty one. The refusal must be complete: the load returns
// false, the first error starts with the file and names place and cause, and the earlier scene
// stays current.
TEST_P(BrokenScene, IsRefusedWholeWithAnErrorNamingFileAndField) {
    const BrokenCase& c = GetParam();
    TestEngine t;
    // Sounds and pictures are named assets: their loaders must be there for a missing one to be told apart.
    core::installRendering(t.engine(), core::RenderDevice::createOffscreen(16, 16, t->log()));
    // The cases also use component types such as Camera, Rigidbody2D and AudioSource. These
    // modules have to be installed before the load, or such a case would fail as an unknown type
    // and not for the fault it is about.
    core::installSleep(t.engine());
    core::installAudio(t.engine(), core::AudioDevice::openNull(t->log()));
    core::installPhysics(t.engine());
    // Gives the test something that must survive. It has no Probe, so the journal stays empty
    // unless the faulty scene wakes one.
    t.loadScene(R"({"objects": [{"name": "Before"}]})", "Before");
    EXPECT_FALSE(t->scenes().loadFromJson("Broken", c.json, "scenes/Broken.json"));
    // Stops the test here if the list is empty, since front() below needs at least one error.
    ASSERT_FALSE(t->scenes().lastErrors().empty());
    const std::string& error = t->scenes().lastErrors().front();
    // A result of 0 means the text stands at the very start, so the file name must come first and
    // not merely appear somewhere.
    EXPECT_EQ(error.rfind("scenes/Broken.json: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.where), std::string::npos) << "error: " << error << "\nmissing path: " << c.where;
    EXPECT_NE(error.find(c.expected), std::string::npos) << "error: " << error << "\nmissing words: " << c.expected;
    // Nothing of the broken scene is loaded; the previous one stays.
    EXPECT_EQ(t->scenes().currentName(), "Before");
    EXPECT_NE(t.scene().find("Before"), nullptr);
    // Many of the cases contain a valid object of this name beside or around the fault. Finding it
    // would mean that the scene had been loaded in part.
    EXPECT_EQ(t.scene().find("Good"), nullptr);
    EXPECT_TRUE(Probe::journal().empty()) << "no component of a refused scene wakes";
}

// Numbers in a path count from 0, so a fault in the second object reads /objects/1. The three
// number cases differ by where they fail: 1e300 and -1e39 fit a double but exceed the largest
// 32-bit real, about 3.4e38, and are refused with the field's path. 3e400 exceeds even a double,
// so the text fails as JSON and the error can name just the file. The last argument turns each
// case's name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    SceneLoader, BrokenScene,
    testing::Values(
        BrokenCase{"InvalidJson", R"({"objects": [)", "Broken.json", "not valid JSON"},
        BrokenCase{"UnknownComponent", R"({"objects": [{"name": "Good"}, {"components": [{"type": "Nope"}]}]})",
                   "/objects/1/components/0/type", "unknown component type \"Nope\""},
        BrokenCase{"UnknownField",
                   R"({"objects": [{"name": "Good", "components": [{"type": "Probe", "colour": 1}]}]})",
                   "/objects/0/components/0/colour", "unknown field \"colour\" of Probe"},
        BrokenCase{"WrongType", R"({"objects": [{"name": "Good", "components": [{"type": "Probe", "count": "three"}]}]})",
                   "/objects/0/components/0/count", "expected a whole number"},
        BrokenCase{"FractionForInt", R"({"objects": [{"components": [{"type": "Probe", "count": 2.5}]}]})",
                   "/objects/0/components/0/count", "expected a whole number"},
        BrokenCase{"MissingObject",
                   R"({"objects": [{"name": "Good", "components": [{"type": "Probe", "target": "Canvas/Nope"}]}]})",
                   "/objects/0/components/0/target", "no object at path \"Canvas/Nope\""},
        BrokenCase{"MissingTemplate", R"({"objects": [{"template": "Nowhere"}]})", "/objects/0/template",
                   "no template \"Nowhere\""},
        BrokenCase{"MissingSound",
                   R"({"objects": [{"name": "Good", "components": [{"type": "AudioSource", "clip": "no_such_sound"}]}]})",
                   "/objects/0/components/0/clip", "asset \"no_such_sound\""},
        BrokenCase{"MissingPicture",
                   R"({"objects": [{"name": "Good", "components": [{"type": "SpriteRenderer", "sprite": "no_such_picture"}]}]})",
                   "/objects/0/components/0/sprite", "asset \"no_such_picture\""},
        BrokenCase{"SoundNameLeavingTheFolder",
                   R"({"objects": [{"name": "Good", "components": [{"type": "AudioSource", "clip": "../project"}]}]})",
                   "/objects/0/components/0/clip", "not a sound name"},
        BrokenCase{"BadVector", R"({"objects": [{"position": [1]}]})", "/objects/0/position", "numbers"},
        BrokenCase{"UnknownObjectKey", R"({"objects": [{"nmae": "Good"}]})", "/objects/0/nmae",
                   "unknown field \"nmae\" (an object has name, tag, active, position, rotation, scale, components, "
                   "children or template)"},
        BrokenCase{"NumberBeyondAnyReal", R"({"objects": [{"components": [{"type": "Probe", "speed": 1e300}]}]})",
                   "/objects/0/components/0/speed", "a number that fits a 32-bit real"},
        BrokenCase{"NumberJustBeyondAReal", R"({"objects": [{"position": [0, -1e39]}]})", "/objects/0/position/1",
                   "a number that fits a 32-bit real"},
        BrokenCase{"NumberBeyondADouble", R"({"objects": [{"position": [3e400, 0]}]})", "Broken.json", "not valid JSON"},
        BrokenCase{"ColourByName", R"({"objects": [{"name": "Good", "components": [{"type": "Probe", "tint": "red"}]}]})",
                   "/objects/0/components/0/tint", "expected a colour"},
        // Settings that fit their type yet mean nothing physically.
        BrokenCase{"NegativeFriction",
                   R"({"objects": [{"name": "Good", "components": [{"type": "BoxCollider2D", "friction": -1}]}]})",
                   "/objects/0/components/0/friction", "expected a number 0 or more"},
        BrokenCase{"ZeroViewSize", R"({"objects": [{"components": [{"type": "Camera", "orthographicSize": 0}]}]})",
                   "/objects/0/components/0/orthographicSize", "expected a number above 0"},
        BrokenCase{"NegativeViewSize", R"({"objects": [{"components": [{"type": "Camera", "orthographicSize": -5}]}]})",
                   "/objects/0/components/0/orthographicSize", "expected a number above 0"},
        BrokenCase{"ZeroMass", R"({"objects": [{"components": [{"type": "Rigidbody2D", "mass": 0}]}]})",
                   "/objects/0/components/0/mass", "expected a number above 0"},
        BrokenCase{"NegativeDamping", R"({"objects": [{"components": [{"type": "Rigidbody2D", "linearDamping": -2}]}]})",
                   "/objects/0/components/0/linearDamping", "expected a number 0 or more"},
        BrokenCase{"NoObjectsList", R"({"object": []})", "/object", "unknown field"}),
    [](const auto& info) { return std::string(info.param.name); });

// A path inside a template starts below the template's root, so it reads "Base/FillAmount" without
// "Bar". That keeps it valid when a copy is given another name, as PowerBar is here.
TEST(SceneLoader, TemplateReferencesResolveInsideTheTemplate) {
    TestEngine t;
    t.addTemplate("Bar", R"({"name": "Bar", "components": [{"type": "Probe", "target": "Base/FillAmount"}],
                              "children": [{"name": "Base", "children": [{"name": "FillAmount"}]}]})");
    // Name and position beside the template key apply to the copy. The second object gives just a
    // name.
    t.loadScene(R"({"objects": [{"template": "Bar", "name": "PowerBar", "position": [3, 4]},
                                {"template": "Bar", "name": "Second"}]})");
    auto& bar = t.object("PowerBar");
    EXPECT_EQ(bar.position(), (core::Vec3{3, 4, 0}));
    auto* p = bar.getComponent<Probe>();
    // The pointers are compared below, so an unset target must stop the test first; two unset
    // references would otherwise look alike.
    ASSERT_TRUE(p->target);
    EXPECT_EQ(p->target.get(), bar.find("Base/FillAmount")) << "each copy points at its own child";
    // Both copies come from one template. A reference shared between them would let one bar's
    // component act on the other's child.
    EXPECT_NE(t.object("Second").getComponent<Probe>()->target.get(), p->target.get());
}

// Templates are checked when they are added, not when a scene first uses them. The path begins at
// /components because a template is a single object without an objects list around it.
TEST(SceneLoader, ABrokenTemplateIsReportedWithItsOwnFile) {
    TestEngine t;
    auto errors = t->templates().addFromJson("Bad", R"({"components": [{"type": "Probe", "speed": "fast"}]})",
                                             "templates/Bad.json");
    // Exactly one error is expected, which also makes the index below valid.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("templates/Bad.json: /components/0/speed: expected a number"), std::string::npos)
        << errors[0];
    // A template with an error is not registered, so a later lookup by its name finds nothing.
    EXPECT_EQ(t->templates().find("Bad"), nullptr);
}

// The child names the template that is just being added, which would nest without end if it were
// expanded. The test asks for an error and leaves its wording open.
TEST(SceneLoader, ATemplateThatContainsItselfIsAnError) {
    TestEngine t;
    auto errors = t->templates().addFromJson("Loop", R"({"children": [{"template": "Loop"}]})");
    ASSERT_FALSE(errors.empty());
}
