// Hook order and lifetime of scene objects and components.
#include <algorithm>

#include <gtest/gtest.h>

#include "core/kernel/scene_manager.h"
#include "core/kernel/templates.h"
#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::Probe;
using testing_support::TestEngine;

namespace {

// Collects one component's entries in the order they were written. The colon is part of the
// prefix, so label "p" matches "p:start" but not "p6:start".
std::vector<std::string> journalFor(const std::string& label) {
    std::vector<std::string> out;
    for (const auto& e : Probe::journal())
        if (e.rfind(label + ":", 0) == 0) out.push_back(e);
    return out;
}

// Gives the position of the first matching entry, or -1 when there is none. Since -1 is smaller
// than every real position, a bare "less than" between two results also holds when the first entry
// is missing. A test that must rule that out checks for 0 or more beforehand.
std::ptrdiff_t indexOf(const std::string& entry) {
    const auto& j = Probe::journal();
    auto it = std::find(j.begin(), j.end(), entry);
    return it == j.end() ? -1 : it - j.begin();
}

// Two root objects and one child, so the tests reach C by the path "B/C". Each label is the
// object's name in lower case, which ties a journal entry to its object.
constexpr const char* threeProbes = R"({"objects": [
  {"name": "A", "components": [{"type": "Probe", "label": "a"}]},
  {"name": "B", "components": [{"type": "Probe", "label": "b"}],
   "children": [{"name": "C", "components": [{"type": "Probe", "label": "c"}]}]}
]})";

}  // namespace

// Compares each of the six awake and enable entries with each of the three start entries, 18 pairs
// in all. A scene that finished A completely before waking B would fail here, even though each
// object's own order was right.
TEST(Lifecycle, EveryWakeUpOfASceneLoadRunsBeforeAnySetUp) {
    TestEngine t;
    t.loadScene(threeProbes);
    // Nothing starts during the load itself.
    EXPECT_EQ(indexOf("a:start"), -1);
    // The first step after the load runs both the set-up and the first update.
    t.step();
    for (const char* woke : {"a:awake", "b:awake", "c:awake", "a:enable", "b:enable", "c:enable"})
        for (const char* started : {"a:start", "b:start", "c:start"}) {
            // Without this guard a missing awake entry would give -1 and pass the comparison
            // below.
            ASSERT_GE(indexOf(woke), 0) << woke;
            EXPECT_LT(indexOf(woke), indexOf(started)) << woke << " should come before " << started;
        }
    // Set-up precedes the first per-frame step.
    EXPECT_LT(indexOf("a:start"), indexOf("a:update"));
    // Comparing the whole list also catches a hook that runs twice, and shows that the child gets
    // the same sequence as a root object.
    EXPECT_EQ(journalFor("c"), (std::vector<std::string>{"c:awake", "c:enable", "c:start", "c:update"}));
}

// Replaces a scene that is already running, so the old components have been set up and have
// something to be disabled from.
TEST(Lifecycle, SecondSceneLoadWakesItsObjectsBeforeAnySetUpAndRemovesTheOld) {
    TestEngine t;
    t.loadScene(threeProbes, "First");
    t.step();
    auto* a = &t.object("A");
    core::ObjectRef oldA(a);
    // Empties the journal so that the "a:disable" looked for below can only come from the second
    // load.
    Probe::journal().clear();
    t.loadScene(R"({"objects": [{"name": "D", "components": [{"type": "Probe", "label": "d"}]},
                                {"name": "E", "components": [{"type": "Probe", "label": "e"}]}]})",
                "Second");
    // No step lies between the load and this check, so the old objects must be gone by the time
    // loadScene returns.
    EXPECT_FALSE(oldA) << "objects of the previous scene are gone after a load";
    EXPECT_EQ(t->scenes().currentName(), "Second");
    t.step();
    EXPECT_LT(indexOf("e:awake"), indexOf("d:start"));
    EXPECT_GE(indexOf("a:disable"), 0) << "the old scene's components are disabled on the way out";
}

// Being inactive from the start holds back even the awake hook, which active objects get during
// the load.
TEST(Lifecycle, InactiveObjectWakesOnlyWhenActivated) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "A", "active": false, "components": [{"type": "Probe", "label": "a"}]}]})");
    t.step(3);
    EXPECT_TRUE(journalFor("a").empty());
    t.object("A").setActive(true);
    // Both hooks run inside setActive itself, since no step has passed yet. Set-up still waits for
    // the next frame.
    EXPECT_EQ(journalFor("a"), (std::vector<std::string>{"a:awake", "a:enable"}));
    t.step();
    EXPECT_EQ(journalFor("a").back(), "a:update");
}

// Deactivates a parent and watches the child: its updates and its routine must stop although the
// child's own active flag is not touched.
TEST(Lifecycle, DeactivationStopsUpdatesAndRoutines) {
    TestEngine t;
    t.loadScene(threeProbes);
    t.step();
    auto* b = t.object("B").getComponent<Probe>();
    auto& cObject = t.object("B/C");
    auto* c = cObject.getComponent<Probe>();
    // The message starts a routine on C with a long wait, so it is still pending when B is
    // deactivated.
    cObject.sendMessage("Blink", 10.0f);
    // Proves there is a routine to end. Otherwise the count of 0 further down would hold without
    // anything having been stopped.
    EXPECT_EQ(t->routines().runningFor(*c), 1u);
    // Snapshots taken before the deactivation. The counts must stand still for five frames and
    // then rise by exactly one for C in the first frame after reactivation.
    const int bUpdates = b->updates, cUpdates = c->updates;
    t.object("B").setActive(false);
    // The two flags differ here: activeInHierarchy also depends on the parents, while activeSelf
    // is the object's own setting. Because the latter stays true, activating B alone is enough to
    // bring C back.
    EXPECT_FALSE(cObject.activeInHierarchy());
    EXPECT_TRUE(cObject.activeSelf());
    EXPECT_EQ(t->routines().runningFor(*c), 0u) << "deactivating the parent ends the child's routines";
    t.step(5);
    EXPECT_EQ(b->updates, bUpdates);
    EXPECT_EQ(c->updates, cUpdates);
    EXPECT_EQ(indexOf("c:blink ends"), -1);
    t.object("B").setActive(true);
    t.step();
    EXPECT_EQ(c->updates, cUpdates + 1);
}

// Follows handles to a parent, its child and the child's component through a destroy. destroy()
// marks the objects at once and hides them from find, but the handles keep working until the step
// has ended the frame.
TEST(Lifecycle, DestroyedObjectIsReachableUntilTheFrameEndsThenEveryHandleIsUnset) {
    TestEngine t;
    t.loadScene(threeProbes);
    t.step();
    core::ObjectRef b(&t.object("B"));
    core::ObjectRef c(&t.object("B/C"));
    // Taken before the destroy, because the component is reached through the object's handle.
    core::ComponentRef<Probe> cProbe(c->getComponent<Probe>());
    b->destroy();
    EXPECT_TRUE(b) << "still reachable in the frame of the destroy";
    EXPECT_TRUE(b->destroyed());
    EXPECT_TRUE(c->destroyed()) << "children go with their parent";
    EXPECT_EQ(t.scene().find("B"), nullptr) << "a destroyed object is no longer found";
    t.step();
    EXPECT_FALSE(b);
    EXPECT_FALSE(c);
    EXPECT_FALSE(cProbe);
    // empty() tells a handle that was never set from one whose object has gone. Both read as false
    // in a condition, so the check above could not tell them apart.
    EXPECT_FALSE(b.empty()) << "the handle was set, and now reads as gone";
}

// However the destroys of a frame are ordered (old objects and new, a child
// before its parent, one object twice), exactly those objects leave at the
// frame's end, each disabled once, in scene order, and the rest keep theirs.
TEST(Lifecycle, DestroyedObjectsLeaveInSceneOrderAndTheRestKeepTheirs) {
    // For each case, destroyed lists paths in the order of the calls, disabled the journal entries
    // expected at the frame's end, and left the names that remain, with a child directly after its
    // parent.
    struct Case {
        const char* name;
        std::vector<const char*> destroyed;
        std::vector<std::string> disabled;
        std::vector<std::string> left;
    };
    // In the second case the calls run P6, P1, P2/C, P2, P6, P7, yet the disables come as p1, p2,
    // c, p6, p7: scene order, with P6 counted once. In the third, C leaves and its parent P2
    // stays.
    const Case cases[] = {
        {"the newest", {"P7", "P6"}, {"p6:disable", "p7:disable"}, {"P0", "P1", "P2", "C", "P3", "P4", "P5"}},
        {"old and new, a child first, one twice",
         {"P6", "P1", "P2/C", "P2", "P6", "P7"},
         {"p1:disable", "p2:disable", "c:disable", "p6:disable", "p7:disable"},
         {"P0", "P3", "P4", "P5"}},
        {"a child alone", {"P2/C"}, {"c:disable"}, {"P0", "P1", "P2", "P3", "P4", "P5", "P6", "P7"}},
        {"the oldest", {"P0"}, {"p0:disable"}, {"P1", "P2", "C", "P3", "P4", "P5", "P6", "P7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestEngine t;
        std::string scene = R"({"objects": [)";
        // Builds the roots P0 to P7 with labels p0 to p7. Each object's brace is left open until
        // the end of the pass, so that P2 can be given its child C before it closes.
        for (int i = 0; i < 8; ++i) {
            scene += (i ? "," : "") + std::string(R"({"name": "P)") + std::to_string(i) +
                     R"(", "components": [{"type": "Probe", "label": "p)" + std::to_string(i) + R"("}])";
            if (i == 2) scene += R"(, "children": [{"name": "C", "components": [{"type": "Probe", "label": "c"}]}])";
            scene += "}";
        }
        t.loadScene(scene + "]}");
        t.step();
        for (const char* path : c.destroyed) t.object(path).destroy();
        // Cleared after the destroy calls, so the test also requires that the disable hooks run at
        // the frame's end and not inside destroy().
        Probe::journal().clear();
        t.step();
        // The remaining probes may write other entries during the step, so only the disable
        // entries are picked out, in their order.
        std::vector<std::string> disabled;
        for (const auto& e : Probe::journal())
            if (e.ends_with(":disable")) disabled.push_back(e);
        EXPECT_EQ(disabled, c.disabled);
        std::vector<std::string> left;
        t.scene().forEachObject([&](core::SceneObject& o) { left.push_back(o.name()); });
        EXPECT_EQ(left, c.left);
        // A second frame shows that no leftover of the destroy list takes a remaining object with
        // it.
        t.step();
        EXPECT_EQ(t.scene().objectCount(), c.left.size()) << "nothing more goes a frame later";
    }
}

// The object is destroyed between the load and the first step, when it is awake but not yet set
// up.
TEST(Lifecycle, ObjectDestroyedBeforeItsSetUpNeverGetsOne) {
    TestEngine t;
    t.loadScene(threeProbes);
    t.object("A").destroy();
    t.step(2);
    EXPECT_EQ(indexOf("a:start"), -1);
    EXPECT_EQ(indexOf("a:update"), -1);
    // B is set up in the same steps, so the missing entries for A come from the destroy and not
    // from a step that did nothing.
    EXPECT_GE(indexOf("b:start"), 0);
}

// Makes a copy while the scene is already running. Awake and enable run inside instantiate,
// whereas start waits for the next step, which leaves the caller a moment to configure the copy.
TEST(Lifecycle, TemplateCopyIsAwakeAtOnceAndSetUpBeforeItsFirstStep) {
    TestEngine t;
    t.addTemplate("Pillar", R"({"name": "Pillar", "components": [{"type": "Probe", "label": "p"}],
                                 "children": [{"name": "Top", "position": [0, 1]}]})");
    t.loadScene(R"({"objects": []})");
    t.step();
    auto tmpl = t->templates().find("Pillar");
    ASSERT_TRUE(tmpl);
    core::SceneObject* copy = t.scene().instantiate(*tmpl, {5, -2, 0});
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(journalFor("p"), (std::vector<std::string>{"p:awake", "p:enable"}));
    // A message right after the copy reaches it before its set-up.
    copy->sendMessage("SetCount", 3);
    EXPECT_EQ(copy->getComponent<Probe>()->count, 3);
    EXPECT_EQ(copy->position(), (core::Vec3{5, -2, 0}));
    // Top sits at (0, 1) relative to its parent and the copy is placed at (5, -2), so its world
    // position is (5, -1).
    EXPECT_EQ(copy->find("Top")->position(), (core::Vec3{5, -1, 0}));
    t.step();
    EXPECT_EQ(journalFor("p"), (std::vector<std::string>{"p:awake", "p:enable", "p:SetCount 3", "p:start", "p:update"}));
}

// Marks one object to be kept, changes its state and starts a routine, then loads another scene.
// Other, which is not marked, shows that the load does remove the rest.
TEST(Lifecycle, ObjectsKeptAcrossLoadsKeepStateAndRoutines) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "Music", "components": [{"type": "Probe", "label": "m"}]},
                                {"name": "Other"}]})",
                "One");
    t.step();
    auto& music = t.object("Music");
    t.scene().keepAcrossLoads(music);
    music.getComponent<Probe>()->count = 42;
    music.sendMessage("Blink", 0.5f);
    t.loadScene(R"({"objects": [{"name": "Fresh"}]})", "Two");
    EXPECT_EQ(t.scene().find("Other"), nullptr);
    ASSERT_NE(t.scene().find("Music"), nullptr);
    EXPECT_EQ(t.scene().find("Music")->getComponent<Probe>()->count, 42);
    // At sixty steps to the second this is one second, longer than the 0.5 the routine was given
    // before the load.
    t.step(60);
    EXPECT_GE(indexOf("m:blink ends"), 0) << "its routine goes on across the load";
    EXPECT_EQ(journalFor("m")[0], "m:awake");
    // A kept object is carried over as it is. A second start entry would mean that the new scene
    // had set it up again.
    EXPECT_EQ(std::count(Probe::journal().begin(), Probe::journal().end(), "m:start"), 1);
}
