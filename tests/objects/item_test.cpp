// Pickups on the test play scene. The scene's "Pickup" template is a token
// (trigger, "Tokens" + 1, a hit effect, the sound "pickup"); "PowerupPickup"
// sends "ActivatePowerup" with 0 to the controller.
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "core/physics/box_collider_2d.h"
#include "core/kernel/templates.h"
#include "objects/item.h"
#include "play/play_test_scene.h"
#include "progress/stored_keys.h"

using play_testing::GameControllerTestAccess;
using play_testing::PlayerTestAccess;
using play_testing::PlayScene;
using play_testing::str;
namespace Keys = Pillarleap::Keys;
using Pillarleap::Types::TouchFunction;

namespace {

// The test scene, set up and paused, with a copy of `name` far from
// everything, so that only the test's own trigger calls reach it.
class Pickups : public ::testing::Test {
protected:
    // Called by each test rather than from SetUp(), so that a test can fill the store first and
    // choose the template. No frame runs between the copy's creation and the return, so a test can
    // still change the item's fields before touching it.
    void begin(const char* name = "Pickup") {
        s.load();
        s.t.step();
        // Drops the messages of loading and set-up; what is recorded later belongs to the pickup.
        s.t.clearMessages();
        const core::Template* source = s.t->templates().find(name).get();
        ASSERT_NE(source, nullptr) << name;
        pickupObject = s.t.scene().instantiate(*source, {50, 10, 0});
        ASSERT_NE(pickupObject, nullptr);
        item = pickupObject->getComponent<Pillarleap::PLPItem>();
        ASSERT_NE(item, nullptr);
    }
    // Calls the trigger handler directly instead of moving bodies together, so the touch happens
    // at once and exactly as often as the test asks. The object given must have a Collider2D.
    void touchWith(core::SceneObject& who) {
        item->onTriggerEnter(*who.getComponent<core::Collider2D>());
    }
    void touch() { touchWith(s.heroObject()); }
    // A missing key gives NAN, which equals nothing, so an EXPECT_EQ on the result also fails when
    // no value was written.
    float stored(std::string_view key) { return s.t->prefs().getFloat(key, NAN); }

    PlayScene s;
    // Both pointers are plain and do not keep the pickup alive: after a step that follows a
    // collection they must not be used.
    core::SceneObject* pickupObject = nullptr;
    Pillarleap::PLPItem* item = nullptr;
};

TEST_F(Pickups, ATokenIsCollectedOnceWithItsEffectAndSound) {
    begin();
    // A pitch other than 1 beforehand, so that the check for pitch 1 below shows the pickup set
    // it.
    s.sound().setPitch(2.3f);  // as a charging character leaves it
    touch();
    touch();  // a second collider of the character entering in the same frame
    EXPECT_EQ(stored(Keys::Tokens), 1.0f) << "exactly one token from a fresh store, once";
    // Destruction is only marked here; the object can still be asked until the frame ends, which
    // is why the second touch is possible.
    EXPECT_TRUE(pickupObject->destroyed());
    const auto effects = s.named("HitEffect");
    ASSERT_EQ(effects.size(), 1u);
    EXPECT_EQ(effects[0]->position(), (core::Vec3{50, 10, 0})) << str(effects[0]->position());
    ASSERT_EQ(s.played("pickup"), 1u);
    EXPECT_EQ(s.sound().player()->history().back().pitch, 1.0f) << "played at pitch 1 on the shared source";

    // Taken before the step because the reference turns false once the object is gone, while the
    // raw pointer would dangle.
    const core::ObjectRef collected(pickupObject);
    s.t.step();
    EXPECT_FALSE(collected) << "removed at the end of the frame";
}

TEST_F(Pickups, OnlyTheHitTargetCollects) {
    begin();
    touchWith(*s.columns()[0]);  // untagged
    // The key must be absent altogether; even a stored 0 would count as a write.
    EXPECT_FALSE(s.t->prefs().hasKey(Keys::Tokens));
    EXPECT_FALSE(pickupObject->destroyed());
    EXPECT_EQ(s.played("pickup"), 0u);
}

struct StoreCase {
    const char* name;
    const char* prefsName;
    float prefsValue;
    float before;  // NAN: nothing stored
    float after;   // NAN: the key stays absent
};

void PrintTo(const StoreCase& k, std::ostream* os) { *os << k.name; }

// Pickups already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class PickupStore : public Pickups, public ::testing::WithParamInterface<StoreCase> {};

TEST_P(PickupStore, AddsItsAmountToTheStoredFloat) {
    const StoreCase& k = GetParam();
    // Stored before the scene loads, as a total from earlier play would be. NAN has to be tested
    // with isnan, since it compares unequal even to itself.
    if (!std::isnan(k.before)) s.t->prefs().setFloat(k.prefsName, k.before);
    begin();
    // Replaces the template's own key and amount, which is in time because the item reads them
    // only when touched.
    item->prefsName = k.prefsName;
    item->prefsValue = k.prefsValue;
    touch();
    if (std::isnan(k.after)) EXPECT_FALSE(s.t->prefs().hasKey(k.prefsName)) << "wrote " << stored(k.prefsName);
    else EXPECT_EQ(stored(k.prefsName), k.after);
    EXPECT_TRUE(pickupObject->destroyed()) << "collected either way";
}

// The amount may be negative: 10 and -2.5 leave 7.5. In the last two cases the sum of ±6e38 lies
// beyond the float range of about ±3.4e38, so the stored total stops at the limit instead of
// becoming infinite.
INSTANTIATE_TEST_SUITE_P(, PickupStore,
                         ::testing::Values(StoreCase{"FreshTokens", "Tokens", 1, NAN, 1},
                                           StoreCase{"MoreTokens", "Tokens", 1, 4.5f, 5.5f},
                                           StoreCase{"ZeroWritesNothing", "Tokens", 0, NAN, NAN},
                                           StoreCase{"NoKeyNoWrite", "", 1, NAN, NAN},
                                           StoreCase{"AnyFloatKey", "Gems", -2.5f, 10, 7.5f},
                                           StoreCase{"ATotalStopsAtTheLargestReal", "Tokens", 3e38f, 3e38f,
                                                     std::numeric_limits<float>::max()},
                                           StoreCase{"AndAtTheMostNegative", "Gems", -3e38f, -3e38f,
                                                     -std::numeric_limits<float>::max()}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Pickups, TouchFunctionsAreSentInOrderWithARealAndUnusableOnesSkipped) {
    begin();
    // The second entry has no message name and the third no target tag; both are passed over
    // without stopping the ones after them.
    item->touchFunctions = {
        TouchFunction{"SetScoreMultiplier", "GameController", 3},
        TouchFunction{"", "GameController", 5},
        TouchFunction{"ChangeContinues", "", 1},
        TouchFunction{"ChangeContinues", "GameController", 2},
        TouchFunction{"RescalePlayer", "GameController", 0.5f},
    };
    touch();
    std::vector<std::string> sent;
    for (const auto& m : s.t.messages()) sent.push_back(m.message + "→" + m.target + " " + m.arg.describe());
    // Three entries are sent in list order, yet four messages appear: the controller passes
    // RescalePlayer on to the character as "Rescale" before the collection ends.
    EXPECT_EQ(sent, (std::vector<std::string>{"SetScoreMultiplier→GameController " + core::Value(3.0f).describe(),
                                              "ChangeContinues→GameController " + core::Value(2.0f).describe(),
                                              "RescalePlayer→GameController " + core::Value(0.5f).describe(),
                                              "Rescale→Hero " + core::Value(0.5f).describe()}));
    EXPECT_EQ(GameControllerTestAccess::scoreMultiplier(s.controller()), 3) << "whole reals reach int operations";
    EXPECT_EQ(s.controller().continues, 3);
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

TEST_F(Pickups, AMissingTargetIsLoggedAndTheRestOfTheCollectionGoesOn) {
    begin();
    // The unusable target comes first, so the multiplier of 4 shows that the second entry was
    // still sent.
    item->touchFunctions = {TouchFunction{"SetScoreMultiplier", "Nobody", 3},
                            TouchFunction{"SetScoreMultiplier", "GameController", 4}};
    touch();
    EXPECT_EQ(s.t.logCount("no object tagged \"Nobody\" to receive \"SetScoreMultiplier\""), 1u);
    EXPECT_EQ(GameControllerTestAccess::scoreMultiplier(s.controller()), 4);
    EXPECT_EQ(stored(Keys::Tokens), 1.0f);
    EXPECT_TRUE(pickupObject->destroyed());
    EXPECT_EQ(s.played("pickup"), 1u);
}

TEST_F(Pickups, NoSoundWithoutASoundSourceTag) {
    begin();
    // Only the sound depends on this tag; the pickup is collected all the same.
    item->soundSourceTag = "";
    touch();
    EXPECT_EQ(s.played("pickup"), 0u);
    EXPECT_TRUE(pickupObject->destroyed());
}

// The whole road: a pickup on the second column, collected by a real jump.
TEST(PickupRoad, AJumpOntoATokenColumnCollectsOneToken) {
    PlayScene s;
    s.load();
    // Equal ends leave one possible value, so each gap is 4 and each height -2 and the jump has
    // the same course in every run. These are set before the first step.
    s.controller().columnGapRange = {4, 4};
    s.controller().columnHeightRange = {-2, -2};
    s.controller().itemRate = 2;  // pickups on the 2nd, 4th, ... column
    s.t.step();
    s.unpause();
    const auto columns = s.columns();
    const auto pickups = s.named("Pickup");
    ASSERT_GE(pickups.size(), 2u);
    ASSERT_EQ(pickups[0]->position(), columns[1]->position());
    // Held as references because the first pickup is removed during the jump, after which its
    // pointer in the list would dangle.
    const core::ObjectRef first(pickups[0]), second(pickups[1]);
    // The character first has to land on the starting column; a result of 0 or less means the
    // frame limit ran out.
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(10);
    s.t.press("Jump");
    // The key stays down until the character is in the air, so the launch here does not wait for
    // the release.
    ASSERT_GT(s.stepUntil([&] { return !PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.release("Jump");
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 240), 0);
    // One more frame after the landing, so that a pickup collected in that frame has been removed
    // before the checks.
    s.t.step();
    EXPECT_EQ(s.t->prefs().getFloat(Keys::Tokens, NAN), 1.0f);
    EXPECT_FALSE(first) << "the collected pickup is gone";
    EXPECT_TRUE(second) << "the next one is still there";
    EXPECT_EQ(s.named("HitEffect").size(), 1u);
    EXPECT_EQ(s.played("pickup"), 1u);
    EXPECT_EQ(s.t.logCount("has no receiver"), 0u);
}

TEST(PickupRoad, APowerupPickupStartsThePowerup) {
    PlayScene s;
    s.load();
    s.t.step();
    s.unpause();
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.clearMessages();
    // Created right on the standing character, after the messages were cleared. Here physics
    // itself must report the trigger, unlike in the tests that call the handler directly.
    s.t.scene().instantiate(*s.t->templates().find("PowerupPickup"), s.heroObject().position());
    ASSERT_GT(s.stepUntil([&] { return !s.t.messagesNamed("ActivatePowerup").empty(); }, 10), 0)
        << "the character standing in the trigger never collected it";
    const auto activate = s.t.messagesNamed("ActivatePowerup");
    ASSERT_EQ(activate.size(), 1u);
    // The argument arrives as a real even though it is 0, and a value of 0 does not keep the
    // message from being sent.
    EXPECT_EQ(activate[0].arg, core::Value(0.0f));
    // The message has taken effect and not merely been sent: the multiplier is 2 and the icon is
    // switched on.
    EXPECT_EQ(GameControllerTestAccess::scoreMultiplier(s.controller()), 2);
    EXPECT_TRUE(s.root("GameCanvas")->find("PowerupIcon")->activeSelf());
    EXPECT_FALSE(s.t->prefs().hasKey(Keys::Tokens)) << "this pickup stores nothing";
}

}  // namespace
