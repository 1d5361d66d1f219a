// The engine's application-focus notification: who hears it, how often, and
// what the engine's own facilities do with it (held buttons, UI presses, the
// sound). The game's side of it is tested in tests/desktop.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/audio/audio_device.h"
#include "core/audio/audio_module.h"
#include "core/kernel/component_types.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_system.h"
#include "support/test_engine.h"

namespace {

// Writes down every focus change it hears; may make an object or fail while hearing one.
class FocusListener : public core::Component {
public:
    // The scene texts below use these names as the component type and its settings, so a rename
    // here has to be made there too.
    static void describe(core::TypeBuilder<FocusListener>& t) {
        t.name("FocusListener");
        t.field("spawn", &FocusListener::spawn);
        t.field("fail", &FocusListener::fail);
    }
    bool spawn = false;
    bool fail = false;
    std::vector<bool> heard;

    void onApplicationFocus(bool focused) override {
        // Noted before anything that can throw, so a failing listener still shows that it was
        // told.
        heard.push_back(focused);
        // The new listener keeps the default spawn = false, so it would not make further objects
        // when told.
        if (spawn) object().scene().createObject("Spawned").addComponent<FocusListener>();
        if (fail) throw std::runtime_error("listener broke");
    }
};

class ApplicationFocus : public ::testing::Test {
protected:
    ApplicationFocus() {
        // The type is registered in the constructor, ahead of the test bodies, whose scene texts
        // name it.
        t->types().add<FocusListener>();
        t->log().setSink({});
    }
    // Returns a copy, so a later notification does not change a result already taken.
    std::vector<bool> heardBy(std::string_view path) { return t.object(path).getComponent<FocusListener>()->heard; }

    testing_support::TestEngine t;
};

TEST_F(ApplicationFocus, EnabledListenersOnActiveObjectsHearEachChangeOnce) {
    t.loadScene(R"({"objects": [
      {"name": "Active", "components": [{"type": "FocusListener"}],
       "children": [{"name": "Child", "components": [{"type": "FocusListener"}]}]},
      {"name": "Inactive", "active": false, "components": [{"type": "FocusListener"}]},
      {"name": "Disabled", "components": [{"type": "FocusListener"}]}]})");
    // The object stays active and its component alone is switched off. That keeps this case apart
    // from "Inactive", where the object is off and the component is not.
    t.scene().findRoot("Disabled")->getComponent<FocusListener>()->setEnabled(false);
    t.step();

    // Five calls but three changes. The engine counts as focused at the start, so the first false
    // is a change, the second repeats it, the first true is a change, the second repeats it, and
    // the last false is a change again.
    for (bool focused : {false, false, true, true, false}) t->setApplicationFocus(focused);

    const std::vector<bool> changes{false, true, false};
    EXPECT_EQ(heardBy("Active"), changes);
    EXPECT_EQ(heardBy("Active/Child"), changes);
    EXPECT_TRUE(t.scene().findRoot("Inactive")->getComponent<FocusListener>()->heard.empty());
    EXPECT_TRUE(t.scene().findRoot("Disabled")->getComponent<FocusListener>()->heard.empty());
    EXPECT_FALSE(t->applicationFocused());
}

// A listener's answer may change the scene or fail; the others still hear it.
TEST_F(ApplicationFocus, AListenerThatFailsOrMakesObjectsStopsNoOther) {
    // The failing and the spawning listener are listed ahead of Plain, so a stop at either of them
    // in scene order would show as an empty list on Plain.
    t.loadScene(R"({"objects": [
      {"name": "Failing", "components": [{"type": "FocusListener", "fail": true}]},
      {"name": "Spawning", "components": [{"type": "FocusListener", "spawn": true}]},
      {"name": "Plain", "components": [{"type": "FocusListener"}]}]})");
    t.step();

    t->setApplicationFocus(false);

    // The braces make a list with one element, false, so this also checks that the listener was
    // told exactly once.
    EXPECT_EQ(heardBy("Failing"), std::vector<bool>{false});
    EXPECT_EQ(heardBy("Spawning"), std::vector<bool>{false});
    EXPECT_EQ(heardBy("Plain"), std::vector<bool>{false});
    // The exception ends as one log line naming the type, the method and the object, and does not
    // leave setApplicationFocus.
    EXPECT_EQ(t.logCount("FocusListener.onApplicationFocus on \"Failing\" failed: listener broke"), 1u);
    EXPECT_TRUE(t.object("Spawned").getComponent<FocusListener>()->heard.empty())
        << "made during the notification: not part of it";
}

TEST_F(ApplicationFocus, LetsGoOfButtonsAndPressesAndPausesTheSound) {
    // The UI is installed before the scene text names its component types and before its system is
    // asked for.
    core::installUi(t.engine());
    auto& audio = core::installAudio(t.engine(), core::AudioDevice::openNull(t->log()));
    t->input().defineButton("Jump", {"Space"});
    // Anchors from [0, 0] to [1, 1] with no size of its own spread the button over its canvas,
    // which lets the press at (10, 10) land on it.
    t.loadScene(R"({"objects": [{"name": "Canvas", "components": [{"type": "Canvas"}],
      "children": [{"name": "Button", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1],
        "size": [0, 0]}, {"type": "UIImage"}, {"type": "UIButton"}]}]}]})");
    t.step();
    auto* ui = t->system<core::UiSystem>();
    auto& button = *t.object("Canvas/Button").getComponent<core::UIButton>();
    std::vector<std::string> events;
    // The three handlers write to one list, so the check below covers their order as well as their
    // number.
    button.onPress().add([&] { events.push_back("press"); });
    button.onRelease().add([&] { events.push_back("release"); });
    button.onClick().add([&] { events.push_back("click"); });
    // An ASSERT, because without a press that landed the release checks below would mean nothing.
    ASSERT_TRUE(ui->pointerDown(1, {10, 10})) << "the press missed the button";
    t->input().keyDown("Space");
    t.step();

    // Focus goes before the finger lifts. The loss itself has to release the press, so that the
    // pointerUp after it adds neither a second release nor a click.
    t->setApplicationFocus(false);
    ui->pointerUp(1, {10, 10});  // the finger lifted while away
    // The up edge of Jump is read per frame, so a frame has to run after the focus loss before it
    // can be seen.
    t.step();

    EXPECT_EQ(events, (std::vector<std::string>{"press", "release"})) << "released without a click";
    EXPECT_TRUE(t->input().getButtonUp("Jump")) << "the held key let go";
    EXPECT_FALSE(t->input().getButton("Jump"));
    EXPECT_TRUE(audio.device().paused());
    t->setApplicationFocus(true);
    EXPECT_FALSE(audio.device().paused());
}

}  // namespace
