// Named messages: delivery, missing receivers and argument conversion.
#include <algorithm>

#include <gtest/gtest.h>

#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::Probe;
using testing_support::TestEngine;

namespace {

// wentOn is set after sendMessage returns, so an exception leaving the call would keep it false.
// That is how the missing-receiver test sees that the sender carries on.
class Sender : public core::Component {
public:
    static void describe(core::TypeBuilder<Sender>& t) { t.name("Sender"); }
    bool wentOn = false;
    void sendTo(core::SceneObject& target, const char* message) {
        target.sendMessage(message);
        wentOn = true;
    }
};

}  // namespace

TEST(Messages, ReachEveryComponentWithThatOperationInOrder) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "Target", "components": [
        {"type": "Probe", "label": "first"}, {"type": "Inert"}, {"type": "Probe", "label": "second"}]}]})");
    // The journal is reached without an instance, so both probes write to the same one. It is
    // emptied here because the check below compares its whole content, order included; the Inert
    // between the probes adds no entry.
    Probe::journal().clear();
    EXPECT_TRUE(t.object("Target").sendMessage("Ping"));
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"first:Ping", "second:Ping"}));
    EXPECT_EQ(t.logCount("error"), 0u);
}

TEST(Messages, NoReceiverLogsExactlyOneErrorAndTheSenderGoesOn) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "Target", "components": [{"type": "Inert"}, {"type": "Inert"}]}]})");
    auto& sender = t.scene().createObject("Sender").addComponent<Sender>();
    // Emptied after the scene and the sender are set up, so the exact line count below covers what
    // the message itself logs.
    t->log().clear();
    sender.sendTo(t.object("Target"), "Die");
    EXPECT_TRUE(sender.wentOn);
    ASSERT_EQ(t->log().lines().size(), 1u);
    EXPECT_EQ(t->log().lines()[0].level, core::LogLevel::Error);
    EXPECT_NE(t->log().lines()[0].text.find("Die"), std::string::npos);
    EXPECT_NE(t->log().lines()[0].text.find("Target"), std::string::npos);
    // Without the requirement nothing is logged.
    t.object("Target").sendMessage("Die", {}, core::SendMode::DontRequireReceiver);
    EXPECT_EQ(t->log().lines().size(), 1u);
}

TEST(Messages, InactiveObjectHasNoReceivers) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "Off", "active": false, "components": [{"type": "Probe"}]}]})");
    // The object is inactive and Scene::find looks among active objects, so the test fetches it
    // with findRoot.
    auto* off = t.scene().findRoot("Off");
    EXPECT_FALSE(off->sendMessage("Ping"));
    EXPECT_EQ(t.logCount("no receiver"), 1u);
}

// One argument sent to SetCount. `count` is what the probe must hold afterwards: the converted
// number, or the preset -1 when the argument is refused.
struct Conversion {
    const char* name;
    core::Value arg;
    bool delivered;
    int count;
};

class IntParameter : public testing::TestWithParam<Conversion> {};

TEST_P(IntParameter, ConvertsOnlyWholeNumbers) {
    const Conversion& c = GetParam();
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& probe = o.addComponent<Probe>();
    // No delivered case converts to -1, so finding it unchanged afterwards proves that the
    // operation did not run.
    probe.count = -1;
    t->log().clear();
    // The result tells whether a receiver was found, not whether the argument fitted: a refused
    // argument still gives true, plus one log line naming SetCount.
    EXPECT_TRUE(o.sendMessage("SetCount", c.arg)) << "the operation exists, so the object answers";
    EXPECT_EQ(probe.count, c.count);
    EXPECT_EQ(t.logCount("SetCount"), c.delivered ? 0u : 1u) << c.arg.describe();
}

// A real passes when it is whole and fits an int: 2.0 arrives as 2, while 2.5 is refused rather
// than rounded. 3.0e9 is whole but beyond 2147483647, the largest 32-bit int. The text "2" and the
// flag are not converted either.
INSTANTIATE_TEST_SUITE_P(Messages, IntParameter,
                         testing::Values(Conversion{"WholeReal", 2.0f, true, 2}, Conversion{"Int", 7, true, 7},
                                         Conversion{"NegativeWholeReal", -3.0f, true, -3},
                                         Conversion{"FractionalReal", 2.5f, false, -1},
                                         Conversion{"Text", "2", false, -1}, Conversion{"None", core::Value(), false, -1},
                                         Conversion{"Flag", true, false, -1},
                                         Conversion{"HugeReal", 3.0e9f, false, -1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Messages, OtherParameterKinds) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& probe = o.addComponent<Probe>();
    auto& other = t.scene().createObject("Other");
    o.sendMessage("SetSpeed", 3);  // an int reaches a real parameter
    EXPECT_EQ(probe.speed, 3.0f);
    o.sendMessage("SetSpeed", 0.5f);
    EXPECT_EQ(probe.speed, 0.5f);
    o.sendMessage("Say", "分数 ");
    EXPECT_EQ(probe.said, "分数 ");
    o.sendMessage("Hit", &other);
    EXPECT_EQ(probe.hitBy.get(), &other);
    o.sendMessage("Ping", 0.5f);  // an operation without a parameter ignores the argument
    // Counted before the deliberate mismatch below, so it covers the accepted arguments, the
    // ignored one for Ping among them.
    EXPECT_EQ(t.logCount("error"), 0u);
    o.sendMessage("Say", 1.0f);
    EXPECT_EQ(t.logCount("expects a text"), 1u);
}

TEST(Messages, AnOperationReturningARoutineStartsItOnTheReceiver) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& probe = o.addComponent<Probe>();
    probe.label = "r";
    o.sendMessage("Blink", 0.05f);
    EXPECT_EQ(t->routines().runningFor(probe), 1u);
    // The routine runs up to its first wait inside sendMessage: its first entry is there before a
    // frame has been stepped.
    EXPECT_EQ(Probe::journal().back(), "r:blink begins");
    t.step(5);
    EXPECT_NE(std::find(Probe::journal().begin(), Probe::journal().end(), "r:blink ends"), Probe::journal().end());
    EXPECT_EQ(t->routines().runningFor(probe), 0u);
}
