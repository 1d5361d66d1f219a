// A button bound to an object that removed itself in favour of one kept
// across scene loads (the ad manager, the music) reaches the kept one.
#include <gtest/gtest.h>

#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::Probe;
using testing_support::TestEngine;

TEST(ClickMessages, ABoundCopyThatRemovedItselfHandsOverToTheKeptObjectOfThatName) {
    TestEngine t;
    core::installUi(t.engine());
    t.loadScene(R"({"objects": [{"name": "AdManager", "components": [{"type": "Probe", "label": "kept"}]}]})", "First");
    t.scene().keepAcrossLoads(t.object("AdManager"));
    t.loadScene(R"({"objects": [
      {"name": "AdManager", "components": [{"type": "Probe", "label": "copy"}]},
      {"name": "Other", "components": [{"type": "Probe", "label": "other"}]},
      {"name": "More", "components": [{"type": "UIButton", "clickMessages": [{"target": "AdManager", "message": "Ping"}]}]},
      {"name": "Gone", "components": [{"type": "UIButton", "clickMessages": [{"target": "Other", "message": "Ping"}]}]}
    ]})", "Second");
    // The scene's own copy removes itself, as a second manager does.
    for (core::SceneObject* r : t.scene().roots())
        if (r->name() == "AdManager" && !t.scene().survivesLoads(*r)) r->destroy();
    t.scene().findRoot("Other")->destroy();
    t.step();
    Probe::journal().clear();
    t.scene().findRoot("More")->getComponent<core::UIButton>()->click();
    t.scene().findRoot("Gone")->getComponent<core::UIButton>()->click();
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"kept:Ping"}))
        << "only an object kept across loads stands in for a bound target that is gone";
    EXPECT_EQ(t.logCount("target object is gone"), 1u);
}
