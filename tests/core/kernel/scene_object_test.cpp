// The scene tree: transforms, re-parenting, finding objects.
#include <gtest/gtest.h>

#include <thread>
#include <utility>

#include "core/kernel/reflect.h"
#include "support/test_engine.h"

using testing_support::TestEngine;

namespace {

// Component classes for lookups by class: one derived from another, one
// that is also an interface that is not a component, and an unrelated one.
struct Walker : core::Component {};
struct Runner : Walker {};
struct Drawable {
    virtual ~Drawable() = default;
    int layer = 7;
};
struct Sprite : core::Component, Drawable {};
struct Other : core::Component {};
// Many classes, more than a lookup remembers.
template <int N>
struct Numbered : core::Component {};

void expectNear(core::Vec3 got, core::Vec3 want) {
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

}  // namespace

TEST(SceneObject, WorldTransformComposesParentPositionRotationAndScale) {
    TestEngine t;
    auto& parent = t.scene().createObject("Parent");
    parent.setLocalPosition({10, 0, 1});
    parent.setLocalRotation(90);
    parent.setLocalScale({2, 2, 1});
    auto& child = t.scene().createObject("Child", &parent);
    child.setLocalPosition({1, 0, 0});
    expectNear(child.position(), {10, 2, 1});
    EXPECT_FLOAT_EQ(child.rotation(), 90);
    expectNear(child.lossyScale(), {2, 2, 1});
    parent.setLocalPosition({0, 0, 0});
    expectNear(child.position(), {0, 2, 0});  // moving the parent carries the child
}

TEST(SceneObject, ReparentingKeepsTheWorldPose) {
    TestEngine t;
    auto& column = t.scene().createObject("Column");
    column.setLocalPosition({7, -3, 0});
    auto& player = t.scene().createObject("Player");
    player.setLocalPosition({7.25f, -1, 0});
    player.setLocalScale({0.5f, 0.5f, 0.5f});
    const auto versionBefore = player.transformVersion();
    player.setParent(&column);
    expectNear(player.position(), {7.25f, -1, 0});
    expectNear(player.localPosition(), {0.25f, 2, 0});
    expectNear(player.lossyScale(), {0.5f, 0.5f, 0.5f});
    EXPECT_NE(player.transformVersion(), versionBefore);
    column.setPosition({8, -2, 0});
    expectNear(player.position(), {8.25f, 0, 0});
    player.setParent(nullptr);
    expectNear(player.position(), {8.25f, 0, 0});
    EXPECT_EQ(player.parent(), nullptr);
    EXPECT_TRUE(column.children().empty());
}

TEST(SceneObject, CannotBecomeAChildOfItsOwnDescendant) {
    TestEngine t;
    auto& a = t.scene().createObject("A");
    auto& b = t.scene().createObject("B", &a);
    a.setParent(&b);
    EXPECT_EQ(a.parent(), nullptr);
    EXPECT_EQ(t.logCount("own descendant"), 1u);
}

TEST(SceneObject, FindsByTagNameAndPathOnlyAmongActiveObjects) {
    TestEngine t;
    t.loadScene(R"({"objects": [
      {"name": "Controller", "tag": "GameController"},
      {"name": "Hidden", "tag": "Player", "active": false},
      {"name": "Hero", "tag": "Player"},
      {"name": "CustomCanvas", "children": [{"name": "Panel", "active": false,
        "children": [{"name": "RewardDialog"}]}]}
    ]})");
    EXPECT_EQ(t.scene().findWithTag("GameController")->name(), "Controller");
    EXPECT_EQ(t.scene().findWithTag("Player")->name(), "Hero");
    EXPECT_EQ(t.scene().findAllWithTag("Player").size(), 1u);
    EXPECT_EQ(t.scene().findWithTag("Nothing"), nullptr);
    EXPECT_EQ(t.scene().find("Hidden"), nullptr);
    EXPECT_EQ(t.scene().find("Hero")->tag(), "Player");
    // A child path finds inactive children, as a lookup below an object does.
    auto* canvas = t.scene().find("CustomCanvas");
    ASSERT_NE(canvas, nullptr);
    ASSERT_NE(canvas->find("Panel/RewardDialog"), nullptr);
    EXPECT_EQ(canvas->find("Panel/RewardDialog")->path(), "CustomCanvas/Panel/RewardDialog");
    EXPECT_EQ(canvas->find("Panel/Nope"), nullptr);
    // The scene-wide path lookup is for active objects only.
    EXPECT_EQ(t.scene().find("CustomCanvas/Panel/RewardDialog"), nullptr);
    canvas->find("Panel")->setActive(true);
    EXPECT_NE(t.scene().find("CustomCanvas/Panel/RewardDialog"), nullptr);
    // Tags changed at run time are found.
    t.scene().find("Hero")->setTag("MainCamera");
    EXPECT_EQ(t.scene().findWithTag("Player"), nullptr);
    EXPECT_EQ(t.scene().findWithTag("MainCamera")->name(), "Hero");
}

// A lookup finds the first component of the class or of one derived from it,
// also across to an interface that is not a component, and gives the same
// answer when it is asked again (from what it learnt the first time).
TEST(SceneObject, GetComponentFindsTheFirstOfTheClassOrDerivedFromIt) {
    TestEngine t;
    auto& a = t.scene().createObject("A");
    Other& aOther = a.addComponent<Other>();
    Runner& aRunner = a.addComponent<Runner>();
    Sprite& aSprite = a.addComponent<Sprite>();
    auto& b = t.scene().createObject("B");
    Walker& bWalker = b.addComponent<Walker>();
    b.addComponent<Other>();
    Runner& bRunner = b.addComponent<Runner>();
    auto& none = t.scene().createObject("None");
    none.addComponent<Other>();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first lookups" : "asked again");
        EXPECT_EQ(a.getComponent<Walker>(), &aRunner) << "a derived class is found by its base";
        EXPECT_EQ(a.getComponent<Runner>(), &aRunner);
        EXPECT_EQ(a.getComponent<Other>(), &aOther);
        EXPECT_EQ(a.getComponent<core::Component>(), &aOther);
        Drawable* drawable = a.getComponent<Drawable>();
        EXPECT_EQ(drawable, static_cast<Drawable*>(&aSprite));
        EXPECT_EQ(drawable ? drawable->layer : 0, 7);
        EXPECT_EQ(b.getComponent<Walker>(), &bWalker) << "the first in component order";
        EXPECT_EQ(b.getComponent<Runner>(), &bRunner) << "a base is not its derived class";
        EXPECT_EQ(b.getComponents<Walker>(), (std::vector<Walker*>{&bWalker, &bRunner}));
        EXPECT_EQ(b.getComponent<Sprite>(), nullptr);
        EXPECT_EQ(none.getComponent<Walker>(), nullptr);
        EXPECT_EQ(none.getComponent<Drawable>(), nullptr);
        EXPECT_TRUE(none.getComponents<Runner>().empty());
    }
}

// Past the classes a lookup remembers, the answers stay right.
TEST(SceneObject, GetComponentStaysRightForManyClasses) {
    TestEngine t;
    std::vector<std::pair<core::SceneObject*, core::Component*>> objects;
    [&]<int... N>(std::integer_sequence<int, N...>) {
        ((objects.emplace_back(&t.scene().createObject("N" + std::to_string(N)), nullptr),
          objects.back().second = &objects.back().first->addComponent<Numbered<N>>()),
         ...);
    }(std::make_integer_sequence<int, 40>{});
    for (int round = 0; round < 2; ++round)
        for (auto [object, component] : objects) {
            EXPECT_EQ(object->getComponent<core::Component>(), component) << object->name();
            EXPECT_EQ(object->getComponent<Walker>(), nullptr) << object->name();
        }
    EXPECT_EQ(objects[7].first->getComponent<Numbered<7>>(), objects[7].second);
    EXPECT_EQ(objects[7].first->getComponent<Numbered<8>>(), nullptr);
}

// A lookup made while its thread ends, from the destructor of an owner made
// before the thread's first lookup (as a static owner's runs at exit, after
// every later static is gone), still works.
TEST(SceneObject, GetComponentWorksWhileItsThreadEnds) {
    TestEngine t;
    auto& a = t.scene().createObject("A");
    Runner& runner = a.addComponent<Runner>();
    struct AsksWhenDestroyed {
        core::SceneObject* object = nullptr;
        Walker** answer = nullptr;
        ~AsksWhenDestroyed() {
            if (object) *answer = object->getComponent<Walker>();
        }
    };
    Walker* whileEnding = nullptr;
    std::thread([&] {
        thread_local AsksWhenDestroyed owner;
        owner.answer = &whileEnding;
        owner.object = &a;
        EXPECT_EQ(a.getComponent<Walker>(), &runner);
    }).join();
    EXPECT_EQ(whileEnding, &runner);
}
