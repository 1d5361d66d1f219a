// Buttons and pointer routing: what counts as a click, which button a press
// goes to, and that every press ends with a release.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "core/kernel/component_types.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "core/ui/ui_system.h"
#include "support/test_engine.h"

namespace {

using core::Vec2;
using testing_support::TestEngine;

// Receives the operations the scene's buttons are bound to.
class LevelLoader : public core::Component {
public:
    // Scene data and click messages reach this class by the strings registered here: "LevelLoader"
    // is the component type in the JSON, and each op name has to match a "message" value. A method
    // left out here could not be called from a button.
    static void describe(core::TypeBuilder<LevelLoader>& t) {
        t.name("LevelLoader");
        t.op("LoadLevel", &LevelLoader::LoadLevel);
        t.op("Continue", &LevelLoader::Continue);
    }
    // Arguments of LoadLevel in call order, so a test sees both how often it ran and with what.
    std::vector<std::string> loaded;
    int continues = 0;
    void LoadLevel(std::string level) { loaded.push_back(std::move(level)); }
    void Continue() { ++continues; }
};

// On a 1080 x 1920 output (one unit per pixel): a full-screen jump area, a
// pause button over its top-right corner, and a menu canvas loaded first but
// sorted on top, whose button covers the screen's centre.
constexpr const char* playScene = R"({"objects": [
  {"name": "Controller", "components": [{"type": "LevelLoader"}]},
  {"name": "Menu", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
    {"name": "Continue", "components": [{"type": "UIRect", "size": [200, 200]}, {"type": "UIImage"},
                                        {"type": "UIButton", "clickMessages": [{"target": "Controller", "message": "Continue"}]}]}
  ]},
  {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
    {"name": "JumpArea", "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [1, 1], "size": [0, 0]},
                                        {"type": "UIImage", "color": [1, 1, 1, 0]}, {"type": "UIButton"}]},
    {"name": "Pause", "components": [
      {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [200, 200]},
      {"type": "UIImage"},
      {"type": "UIButton", "clickMessages": [{"target": "Controller", "message": "LoadLevel", "argument": "Game"}]}]}
  ]}
]})";

// Centre of Pause: 200 x 200 pinned to the top-right corner covers x 880..1080 and y 0..200.
// Pointer positions count y downward from the top, while anchors count it upward, so anchor y 1 is
// screen y 0.
constexpr Vec2 onPause{980, 100};
constexpr Vec2 offEverything{100, 1800};  // only the jump area
// The middle of the output, where Continue covers x 440..640 and y 860..1060. The jump area lies
// there too, so this point tells the two canvases apart.
constexpr Vec2 onContinue{540, 960};

// Runs each test on a fresh engine with playScene loaded and listeners on its three buttons. Tests
// drive the UiSystem with pointer calls and compare the shared events log, which shows the order
// across buttons and not just the counts.
class UiButtons : public ::testing::Test {
protected:
    UiButtons() {
        core::installUi(t.engine());
        // Has to come before loadScene, because the scene names LevelLoader as a component type
        // and could not be built without it.
        t->types().add<LevelLoader>();
        t.loadScene(playScene);
        ui = t->system<core::UiSystem>();
        // Fixes the output the point constants were worked out for; with another size they would
        // fall on other places.
        ui->setOutputSize(1080, 1920);
        for (const char* name : {"Hud/JumpArea", "Hud/Pause", "Menu/Continue"}) watch(name);
        t.step();
    }
    // Logs the button's three events as "<path> press", "<path> release" and "<path> click". The
    // listeners outlive this call, so they hold their own copy of path.
    void watch(const std::string& path) {
        core::UIButton* b = button(path);
        b->onPress().add([this, path] { events.push_back(path + " press"); });
        b->onRelease().add([this, path] { events.push_back(path + " release"); });
        b->onClick().add([this, path] { events.push_back(path + " click"); });
    }
    core::UIButton* button(const std::string& path) { return t.object(path).getComponent<core::UIButton>(); }
    // Dereferences without a check, so it may be used only while Controller is in the scene.
    LevelLoader& loader() { return *t.object("Controller").getComponent<LevelLoader>(); }
    // Both calls come without a step between them, and callers check events straight afterwards,
    // so the listeners have to run inside these calls.
    void tap(Vec2 down, Vec2 up, int id = 0) {
        ui->pointerDown(id, down);
        ui->pointerUp(id, up);
    }

    TestEngine t;
    core::UiSystem* ui = nullptr;
    std::vector<std::string> events;
};

using Events = std::vector<std::string>;

TEST_F(UiButtons, PressAndReleaseInsideIsOneClickThatSendsTheBoundMessage) {
    // The finger lifts at (930, 150), another point but still within x 880..1080 and y 0..200, so
    // a small slide does not spoil a click.
    tap(onPause, onPause + Vec2{-50, 50});
    EXPECT_EQ(events, (Events{"Hud/Pause press", "Hud/Pause release", "Hud/Pause click"}));
    const auto sent = t.messagesNamed("LoadLevel");
    // Stops the test here if the count is wrong, since the next lines index sent[0].
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].target, "Controller");
    EXPECT_EQ(sent[0].arg, core::Value("Game"));
    // Shows the whole path: the JSON argument "Game" went through the message and arrived as the
    // method's string parameter.
    EXPECT_EQ(loader().loaded, (std::vector<std::string>{"Game"}));
    EXPECT_EQ(t.logCount("SendMessage"), 0u) << "the message found its receiver";
}

TEST_F(UiButtons, ReleaseOutsideReportsPressAndReleaseButNoClick) {
    // Uses pointer 3 to show that a press belongs to the id it came with, and that id 0 has no
    // special part in it.
    ui->pointerDown(3, onPause);
    ui->pointerMove(3, offEverything);
    EXPECT_FALSE(button("Hud/Pause")->pressed()) << "dragged off, it no longer shows pressed";
    ui->pointerUp(3, offEverything);
    EXPECT_EQ(events, (Events{"Hud/Pause press", "Hud/Pause release"}))
        << "the release goes to the pressed button, not to the one under the pointer";
    EXPECT_TRUE(t.messagesNamed("LoadLevel").empty());

    // Sliding back onto the button before letting go is a click again.
    events.clear();
    ui->pointerDown(3, onPause);
    // While the finger is away the button stays the one this pointer pressed, so coming back
    // restores pressed() without a second press event.
    ui->pointerMove(3, offEverything);
    ui->pointerMove(3, onPause);
    EXPECT_TRUE(button("Hud/Pause")->pressed());
    ui->pointerUp(3, onPause);
    EXPECT_EQ(events, (Events{"Hud/Pause press", "Hud/Pause release", "Hud/Pause click"}));
}

TEST_F(UiButtons, OnlyTheTopmostInteractableButtonUnderThePointerTakesThePress) {
    const struct {
        Vec2 at;
        const char* expected;
    } cases[] = {
        {onPause, "Hud/Pause"},           // a later sibling is above the full-screen button
        {offEverything, "Hud/JumpArea"},  // elsewhere the jump area gets it
        {onContinue, "Menu/Continue"},    // a higher sortOrder wins, though loaded first
    };
    // The cases share one scene, and each tap is complete before the next, so clearing the log is
    // all the reset they need.
    for (const auto& c : cases) {
        events.clear();
        tap(c.at, c.at);
        EXPECT_EQ(events, (Events{std::string(c.expected) + " press", std::string(c.expected) + " release",
                                  std::string(c.expected) + " click"}))
            << "at (" << c.at.x << ", " << c.at.y << ")";
        // Asks for the same choice without pressing, so the query and the real press cannot drift
        // apart.
        EXPECT_EQ(ui->buttonAt(c.at), button(c.expected));
    }
    // Only the third case hits Continue; a higher count would mean that another tap leaked through
    // to the menu.
    EXPECT_EQ(loader().continues, 1);
}

// Pause lies over the full-screen jump area, so a tap that skips Pause has to show up as a
// JumpArea click instead of vanishing.
TEST_F(UiButtons, InactiveDisabledOrNonInteractableButtonsAreNotHit) {
    const struct {
        const char* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*hide)(core::SceneObject& pause);
    } cases[] = {
        {"object inactive", [](core::SceneObject& p) { p.setActive(false); }},
        {"component disabled", [](core::SceneObject& p) { p.getComponent<core::UIButton>()->setEnabled(false); }},
        {"not interactable", [](core::SceneObject& p) { p.getComponent<core::UIButton>()->interactable = false; }},
    };
    core::SceneObject& pause = t.object("Hud/Pause");
    for (const auto& c : cases) {
        // Turns all three switches back on before each case. Otherwise Pause would still be
        // inactive from the first case, and the other two would pass without testing anything.
        pause.setActive(true);
        pause.getComponent<core::UIButton>()->setEnabled(true);
        pause.getComponent<core::UIButton>()->interactable = true;
        c.hide(pause);
        events.clear();
        tap(onPause, onPause);
        EXPECT_EQ(events, (Events{"Hud/JumpArea press", "Hud/JumpArea release", "Hud/JumpArea click"})) << c.what;
    }
    // Checked once for all three cases: no tap sent Pause's message.
    EXPECT_TRUE(t.messagesNamed("LoadLevel").empty());

    // Switching off the canvas object takes the jump area with it, though that button itself is
    // never touched.
    t.object("Hud").setActive(false);
    t.object("Menu").setActive(false);
    events.clear();
    EXPECT_FALSE(ui->pointerDown(0, offEverything)) << "with no canvas shown nothing takes a press";
    EXPECT_TRUE(events.empty());
}

TEST_F(UiButtons, PressTakenByAButtonIsReportedForTheNextFrame) {
    // Sets the baseline: a frame with no press before it reports nothing taken.
    t.step();
    EXPECT_FALSE(ui->pressTakenThisFrame());
    // Asks only what lies under the point, so it is true before any finger is down.
    EXPECT_TRUE(ui->pointerOverUi(onPause));
    EXPECT_TRUE(ui->pointerDown(0, onPause));
    t.step();
    // The press came between two steps, so it belongs to the frame of the second. The next step
    // has to clear it again, or one tap would count for several frames.
    EXPECT_TRUE(ui->pressTakenThisFrame());
    ui->pointerUp(0, onPause);
    t.step();
    EXPECT_FALSE(ui->pressTakenThisFrame()) << "a release alone takes nothing";
}

TEST_F(UiButtons, EveryPressEndsWithExactlyOneRelease) {
    // Two fingers on two buttons are independent.
    ui->pointerDown(1, offEverything);
    // Pointer 2 is still down when the first check runs; the next part relies on Pause being held
    // by it.
    ui->pointerDown(2, onPause);
    ui->pointerUp(1, offEverything);
    EXPECT_EQ(events, (Events{"Hud/JumpArea press", "Hud/Pause press", "Hud/JumpArea release", "Hud/JumpArea click"}));

    // A held button switched off releases at once, without a click, and not again later.
    events.clear();
    t.object("Hud/Pause").setActive(false);
    // The finger lifts over Pause, where a click would normally follow, but the press has already
    // ended with the button, so this adds nothing to the log.
    ui->pointerUp(2, onPause);
    EXPECT_EQ(events, (Events{"Hud/Pause release"}));

    // A pointer pressed again without its release ends the old press first, without a click.
    events.clear();
    ui->pointerDown(4, offEverything);
    ui->pointerDown(4, offEverything);
    // Lifts at a point outside the output, so the second press ends without a click as well. That
    // leaves press, release, press, release.
    ui->pointerUp(4, {-10, -10});
    EXPECT_EQ(events, (Events{"Hud/JumpArea press", "Hud/JumpArea release", "Hud/JumpArea press", "Hud/JumpArea release"}));

    // Losing focus lets go of everything.
    events.clear();
    ui->pointerDown(5, offEverything);
    ui->cancelPointers();
    // Pointer 5 holds nothing any more, so its late release must give neither a second release
    // event nor a click.
    ui->pointerUp(5, offEverything);
    EXPECT_EQ(events, (Events{"Hud/JumpArea press", "Hud/JumpArea release"}));
}

TEST_F(UiButtons, ClickListenersMayRemoveThemselvesAndAFailingOneIsLogged) {
    core::UIButton* pause = button("Hud/Pause");
    int later = 0;
    // Declared before the listener is added because the lambda refers to it by reference; the id
    // is known only once add returns, well before the first click.
    core::UiEvent::ListenerId self = 0;
    // Changes the listener list while it is being run, which must not skip the listeners after it
    // or run one twice.
    self = pause->onClick().add([&] { pause->onClick().remove(self); });
    pause->onClick().add([] { throw std::runtime_error("out of coins"); });
    pause->onClick().add([&] { ++later; });
    tap(onPause, onPause);
    tap(onPause, onPause);
    // The counting listener was added after the throwing one, so it gets to 2 only if both clicks
    // carried on past the exception.
    EXPECT_EQ(later, 2) << "a throwing listener does not stop the others";
    EXPECT_EQ(t.logCount("out of coins"), 2u);
    EXPECT_EQ(t.logCount("Hud/Pause"), 2u) << "the error names the button";
    // Four listeners at first: the one from watch and the three added here. One removes itself
    // during the first tap, which leaves 3.
    EXPECT_EQ(pause->onClick().size(), 3u) << "the self-removing listener is gone";
}

TEST_F(UiButtons, MessageToAGoneTargetIsLoggedAndTheClickGoesOn) {
    t.object("Controller").destroy();
    // Steps once so that the tap finds the target already gone.
    t.step();
    tap(onPause, onPause);
    EXPECT_EQ(t.logCount("message LoadLevel not sent"), 1u);
    EXPECT_EQ(events.back(), "Hud/Pause click") << "listeners still run";
}

TEST(UiButtonData, BadClickMessagesFailTheLoadNamingWhere) {
    const struct {
        const char* message;
        // A fragment to look for in the first reported error, not the whole text, so the wording
        // around it may change.
        const char* expectedError;
    } cases[] = {
        {R"({"target": "Controller", "message": "LoadLevel", "argument": {"level": 1}})", "a string, a number"},
        {R"({"target": "Controller", "message": "LoadLevel", "argument": 1e39})", "a number that fits a 32-bit real"},
        {R"({"target": "Controller"})", "needs a \"message\""},
        {R"({"message": "LoadLevel", "delay": 2})", "unknown field \"delay\""},
        {R"({"target": "Nowhere", "message": "LoadLevel"})", "Nowhere"},
        {R"("LoadLevel")", "expected a message"},
    };
    // A new engine for each case, so lastErrors cannot still hold the failure of the case before.
    for (const auto& c : cases) {
        TestEngine t;
        core::installUi(t.engine());
        // Puts the message in as the sole entry of B's clickMessages, which is why each error has
        // to name /clickMessages/0. Controller exists here, so a case that targets it can fail
        // only for its own defect.
        const std::string scene = std::string(R"({"objects": [{"name": "Controller"}, {"name": "B", "components": [
            {"type": "UIButton", "clickMessages": [)") + c.message + "]}]}]}";
        EXPECT_FALSE(t->scenes().loadFromJson("Bad", scene)) << c.message;
        const auto& errors = t->scenes().lastErrors();
        // Has to stop the test, because front() on an empty list is undefined.
        ASSERT_FALSE(errors.empty()) << c.message;
        EXPECT_NE(errors.front().find(c.expectedError), std::string::npos) << errors.front();
        EXPECT_NE(errors.front().find("/clickMessages/0"), std::string::npos) << errors.front();
    }
}

TEST(UiButtonData, ArgumentsKeepTheirKindAndAnUnsetTargetIsTheButtonItself) {
    TestEngine t;
    core::installUi(t.engine());
    t.loadScene(R"({"objects": [{"name": "B", "components": [{"type": "UIButton", "clickMessages": [
        {"message": "ADShowChaPing", "argument": 3}, {"message": "A", "argument": 2.5},
        {"message": "B", "argument": "x"}, {"message": "C"}]}]}]})");
    const auto& list = t.object("B").getComponent<core::UIButton>()->clickMessages;
    ASSERT_EQ(list.size(), 4u);
    // Value(3) is built from an int and Value(2.5f) from a float, so a number keeps the kind it
    // was written in.
    EXPECT_EQ(list[0].argument, core::Value(3));
    EXPECT_EQ(list[1].argument, core::Value(2.5f));
    EXPECT_EQ(list[2].argument, core::Value("x"));
    EXPECT_TRUE(list[3].argument.isNone());
    // Clicks directly, without a pointer: this scene has no canvas or rectangle that a press could
    // hit.
    t.object("B").getComponent<core::UIButton>()->click();
    ASSERT_EQ(t.messagesNamed("ADShowChaPing").size(), 1u);
    EXPECT_EQ(t.messagesNamed("ADShowChaPing")[0].target, "B");
}

}  // namespace

// A shortcut clicks its button as a tap at the button's middle would: once
// per press, and only while that tap would reach it.
TEST(UiButtonShortcuts, APressClicksTheShownUncoveredButtonOnce) {
    TestEngine t;
    core::installUi(t.engine());
    t->types().add<LevelLoader>();
    // Defines the input buttons that the scene's "shortcut" fields name, before the scene is
    // loaded.
    for (const char* name : {"Cancel", "Submit", "Left"}) t->input().defineButton(name, {});
    t.loadScene(R"({"objects": [
      {"name": "Controller", "components": [{"type": "LevelLoader"}]},
      {"name": "Menu", "components": [{"type": "Canvas", "sortOrder": 5}], "children": [
        {"name": "Cover", "components": [{"type": "UIRect", "size": [200, 200]}, {"type": "UIImage"}, {"type": "UIButton"}]}
      ]},
      {"name": "Hud", "components": [{"type": "Canvas"}], "children": [
        {"name": "Pause", "components": [
          {"type": "UIRect", "anchorMin": [1, 1], "anchorMax": [1, 1], "pivot": [1, 1], "size": [200, 200]},
          {"type": "UIImage"},
          {"type": "UIButton", "shortcut": "Cancel", "clickMessages": [{"target": "Controller", "message": "LoadLevel", "argument": "Menu"}]}]},
        {"name": "Under", "components": [{"type": "UIRect", "size": [200, 200]}, {"type": "UIImage"},
          {"type": "UIButton", "shortcut": "Submit", "clickMessages": [{"target": "Controller", "message": "Continue"}]}]},
        {"name": "Off", "active": false, "components": [{"type": "UIRect", "anchorMin": [0, 0], "anchorMax": [0, 0], "pivot": [0, 0], "size": [200, 200]},
          {"type": "UIImage"},
          {"type": "UIButton", "shortcut": "Left", "clickMessages": [{"target": "Controller", "message": "LoadLevel", "argument": "Left"}]}]}
      ]}
    ]})");
    // Whether a shortcut's button is covered depends on the layout, so the output size is set
    // before the first step.
    t->system<core::UiSystem>()->setOutputSize(1080, 1920);
    LevelLoader& loader = *t.object("Controller").getComponent<LevelLoader>();
    t.step();

    t.press("Cancel");
    // Three frames with the key down; a check of "is held" instead of "went down" would put "Menu"
    // in the list three times.
    t.step(3);  // held: one click, not one a frame
    t.release("Cancel");
    t.step();
    EXPECT_EQ(loader.loaded, (std::vector<std::string>{"Menu"}));

    t.press("Submit");  // its button lies under the menu's
    t.step();
    // The step above has already seen Submit go down, so it can be let go in the same gap in which
    // Left goes down.
    t.release("Submit");
    t.press("Left");  // its button is switched off
    t.step();
    t.release("Left");
    // Cover and Under are both 200 x 200 at the centre, so the middle of Under belongs to Cover.
    // Cover has no message, so a click that reached it would leave these counts alone.
    EXPECT_EQ(loader.continues, 0);
    EXPECT_EQ(loader.loaded.size(), 1u);

    t.object("Menu").setActive(false);
    t.object("Hud").find("Off")->setActive(true);
    // A frame with both keys up lies between the old presses and the new ones, so what follows
    // counts as fresh presses.
    t.step();
    t.press("Submit");
    t.press("Left");
    t.step();
    EXPECT_EQ(loader.continues, 1) << "uncovered, it takes its shortcut";
    // The list is never cleared, so "Menu" from the first press is still at its front.
    EXPECT_EQ(loader.loaded, (std::vector<std::string>{"Menu", "Left"})) << "switched on, it takes its shortcut";
}
