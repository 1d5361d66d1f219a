// Named messages: delivery, missing receivers and argument conversion.
#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/kernel/reflect.h"
#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::Inert;
using testing_support::Probe;
using testing_support::TestEngine;

namespace {

// Checks how a message sent to an object by name finds the operations of its components, converts
// its argument and reports what went wrong. The small components here are receivers with one
// special habit each, or a sender, and are attached with addComponent rather than named in scene
// text. Three signs are read after a send: the returned bool, the log, and the state or journal of
// the receivers. Probe's journal is static and outlives a test, so tests that compare it whole
// clear it just before the sends they check.
class Sender : public core::Component {
public:
    static void describe(core::TypeBuilder<Sender>& t) { t.name("Sender"); }
    bool wentOn = false;
    void sendTo(core::SceneObject& target, const char* message) {
        target.sendMessage(message);
        // Reached when sendMessage returns normally; an exception out of the send would leave the
        // flag false.
        wentOn = true;
    }
};

// Adds a Probe to its own object on the `growOn`th Ping it answers.
class Grower : public core::Component {
public:
    static void describe(core::TypeBuilder<Grower>& t) {
        t.name("Grower");
        t.op("Ping", &Grower::Ping);
    }
    // Counted from 1. With 0 the component never grows and is a plain receiver of Ping, because
    // the count is raised before it is compared.
    int growOn = 1;
    void Ping() {
        Probe::journal().push_back("grower:Ping");
        // Tests for equality, so the object grows once: with growOn = 2 the first Ping passes, the
        // second adds the Probe and a third adds nothing.
        if (++pings == growOn) {
            // Taken after this component's own entry, so the cut below keeps that entry and drops
            // just what adding the Probe wrote.
            const std::size_t mark = Probe::journal().size();
            object().addComponent<Probe>().label = "added";
            Probe::journal().resize(mark);  // the wake-up hooks it noted under its default label
        }
    }

private:
    int pings = 0;
};

class Thrower : public core::Component {
public:
    static void describe(core::TypeBuilder<Thrower>& t) {
        t.name("Thrower");
        t.op("Boom", &Thrower::Boom);
    }
    void Boom() { throw std::runtime_error("fuse lit"); }
};

// Operations whose names cover every length class a name is compared by.
const std::vector<std::string>& namedLengths() {
    // The lengths are 1, 2, 3, 4, 7, 8, 9, 16, 17 and 36, which puts names just below, at and
    // above 8 and at and just above 16. Each name is the beginning of the longest one, so a
    // comparison that stops early would mix them up. The list is static, so registration and test
    // walk the same strings and pointers taken from them stay valid.
    static const std::vector<std::string> names{"A",        "Ab",       "Abc",       "Abcd",
                                                "Abcdefg",  "Abcdefgh", "Abcdefghi", "Abcdefghijklmnop",
                                                "Abcdefghijklmnopq", "Abcdefghijklmnopqrstuvwxyz0123456789"};
    return names;
}

class Named : public core::Component {
public:
    static void describe(core::TypeBuilder<Named>& t) {
        t.name("Named");
        // Twenty-odd operations, so that the lookup table has collisions to probe past.
        for (const std::string& n : namedLengths()) t.op(n.c_str(), &Named::Heard);
        // The same fourteen names are sent at the end of the last test, which expects 14 more
        // calls; the two lists have to change together.
        for (const char* n : {"Jump", "Land", "Die", "Score", "Pause", "Resume", "Mute", "Unmute", "Show", "Hide",
                              "Open", "Close", "Start", "Stop"})
            t.op(n, &Named::Heard);
    }
    int heard = 0;
    void Heard() { ++heard; }
};

}  // namespace

TEST(Messages, ReachEveryComponentWithThatOperationInOrder) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "Target", "components": [
        {"type": "Probe", "label": "first"}, {"type": "Inert"}, {"type": "Probe", "label": "second"}]}]})");
    // Loading has already run the wake-up hooks of the Probes, which write to the journal too.
    Probe::journal().clear();
    EXPECT_TRUE(t.object("Target").sendMessage("Ping"));
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"first:Ping", "second:Ping"}));
    EXPECT_EQ(t.logCount("error"), 0u);
}

TEST(Messages, NoReceiverLogsExactlyOneErrorAndTheSenderGoesOn) {
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "Target", "components": [{"type": "Inert"}, {"type": "Inert"}]}]})");
    auto& sender = t.scene().createObject("Sender").addComponent<Sender>();
    // Cleared after the setup, so that the line count below covers the send alone.
    t->log().clear();
    sender.sendTo(t.object("Target"), "Die");
    EXPECT_TRUE(sender.wentOn);
    // Two components without the operation still give one line: the error belongs to the send, not
    // to each component asked. It is an ASSERT because the lines below index the first entry.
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
    auto* off = t.scene().findRoot("Off");
    // The Probe does have Ping, so the false comes from the object being inactive.
    EXPECT_FALSE(off->sendMessage("Ping"));
    EXPECT_EQ(t.logCount("no receiver"), 1u);
}

// One row of the conversion table: the argument sent, whether it should get through, and the count
// the Probe holds afterwards. The name becomes part of the test's name, so it has to be unique and
// made of letters, digits or underscores.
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
    // A start value that no delivered row expects. A refused argument leaves -1, which could not
    // be told from a conversion to 0 if the count began at 0.
    probe.count = -1;
    t->log().clear();
    EXPECT_TRUE(o.sendMessage("SetCount", c.arg)) << "the operation exists, so the object answers";
    EXPECT_EQ(probe.count, c.count);
    // A refusal is logged once with the operation's name, and a delivery logs nothing that
    // mentions it.
    EXPECT_EQ(t.logCount("SetCount"), c.delivered ? 0u : 1u) << c.arg.describe();
}

// 2.0f has no fraction and arrives as 2, while 2.5f is refused rather than rounded. 3.0e9f is
// whole but beyond the largest 32-bit int, 2147483647, so it is refused too. A text holding a
// digit, a flag and an empty value are not turned into numbers.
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
    // Characters outside ASCII and a trailing space, both of which must arrive unchanged.
    o.sendMessage("Say", "分数 ");
    EXPECT_EQ(probe.said, "分数 ");
    o.sendMessage("Hit", &other);
    EXPECT_EQ(probe.hitBy.get(), &other);
    o.sendMessage("Ping", 0.5f);  // an operation without a parameter ignores the argument
    // Checked before the last send, which is meant to log an error.
    EXPECT_EQ(t.logCount("error"), 0u);
    o.sendMessage("Say", 1.0f);
    EXPECT_EQ(t.logCount("expects a text"), 1u);
}

TEST(Messages, AnOperationReturningARoutineStartsItOnTheReceiver) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& probe = o.addComponent<Probe>();
    // Set before the send, since journal entries begin with the label.
    probe.label = "r";
    o.sendMessage("Blink", 0.05f);
    EXPECT_EQ(t->routines().runningFor(probe), 1u);
    // No step has run yet, so the routine's first part was carried out inside sendMessage itself.
    EXPECT_EQ(Probe::journal().back(), "r:blink begins");
    t.step(5);
    // Searched for instead of taken as the last entry, because frames have run in between and may
    // have written more.
    EXPECT_NE(std::find(Probe::journal().begin(), Probe::journal().end(), "r:blink ends"), Probe::journal().end());
    EXPECT_EQ(t->routines().runningFor(probe), 0u);
}

TEST(Messages, ARepeatedMessageStillReachesComponentsAddedSince) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    o.addComponent<Probe>().label = "first";
    o.addComponent<Inert>();
    o.sendMessage("Ping");
    // The second send makes Ping a repeated message before another Probe joins. Receivers
    // remembered from here would miss the newcomer, which the send after the clear would show.
    o.sendMessage("Ping");
    o.addComponent<Probe>().label = "second";
    Probe::journal().clear();
    o.sendMessage("Ping");
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"first:Ping", "second:Ping"}));
    // A different message of the same length is not taken for the repeated one.
    EXPECT_FALSE(o.sendMessage("Pink"));
    EXPECT_EQ(t.logCount("SendMessage Pink has no receiver! (object \"Target\")"), 1u);
}

TEST(Messages, AComponentAddedByAReceiverIsAskedInTheSameSend) {
    for (int growOn : {1, 2}) {  // on the first send, and on a repeat of a message with one receiver
        TestEngine t;
        auto& o = t.scene().createObject("Target");
        o.addComponent<Grower>().growOn = growOn;
        Probe::journal().clear();
        for (int i = 0; i < growOn; ++i) o.sendMessage("Ping");
        // Parentheses give growOn copies of the entry. For growOn = 2 the whole list is
        // grower:Ping, grower:Ping, added:Ping, because the new Probe answers the very send that
        // created it.
        std::vector<std::string> expected(growOn, "grower:Ping");
        expected.push_back("added:Ping");
        EXPECT_EQ(Probe::journal(), expected) << "grown on send " << growOn;
        Probe::journal().clear();
        // The Grower's count is now past growOn, so nothing is added and both components answer
        // once.
        o.sendMessage("Ping");
        EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"grower:Ping", "added:Ping"}));
    }
}

TEST(Messages, AnObjectTurnedInactiveNoLongerAnswersARepeatedMessage) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& probe = o.addComponent<Probe>();
    o.sendMessage("SetCount", 1);
    // Sent twice, so that the message is already a repeated one when the object is turned off.
    o.sendMessage("SetCount", 2);
    o.setActive(false);
    EXPECT_FALSE(o.sendMessage("SetCount", 3));
    EXPECT_EQ(probe.count, 2);
    EXPECT_EQ(t.logCount("SendMessage SetCount has no receiver! (object \"Target\")"), 1u);
}

// A literal's name is hashed while compiling, text read from data while
// running; both must find the operation registered under that literal.
TEST(Messages, ALiteralAndTheSameTextReadFromDataAreOneMessage) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& probe = o.addComponent<Probe>();
    // Joined while running, so the text is not the literal itself. The sends below pass it as a
    // string, as a character pointer and then as a literal.
    const std::string fromData = std::string("Set") + "Count";
    EXPECT_TRUE(o.sendMessage(fromData, 3));
    EXPECT_EQ(probe.count, 3);
    EXPECT_TRUE(o.sendMessage(fromData.c_str(), 4));
    EXPECT_EQ(probe.count, 4);
    EXPECT_TRUE(o.sendMessage("SetCount", 5));
    EXPECT_EQ(probe.count, 5);
    EXPECT_EQ(t.logCount("error"), 0u);
}

TEST(Messages, FailuresAreLoggedOnEverySendAndTheOtherReceiversGoOn) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    o.addComponent<Thrower>();
    auto& probe = o.addComponent<Probe>();
    t->log().clear();
    // Two rounds show that a failure is not reported once and then kept quiet: each expected line
    // has to appear twice.
    for (int i = 0; i < 2; ++i) {
        // True although the operation throws, and true below although the argument is refused: the
        // result says that an operation of that name exists, not that it succeeded.
        EXPECT_TRUE(o.sendMessage("Boom"));
        EXPECT_TRUE(o.sendMessage("SetCount", 2.5f));
    }
    EXPECT_EQ(t.logCount("Thrower.Boom on \"Target\" failed: fuse lit"), 2u);
    EXPECT_EQ(t.logCount("SendMessage SetCount on \"Target\": SetCount expects an int, got the fractional real 2.5"),
              2u);
    // The fractional argument never reached the Probe, so the count keeps its initial 0.
    EXPECT_EQ(probe.count, 0);
    // A thrower ahead of another receiver does not keep the message from it.
    auto& shared = t.scene().createObject("Shared");
    shared.addComponent<Thrower>();
    shared.addComponent<Grower>().growOn = 0;
    Probe::journal().clear();
    EXPECT_TRUE(shared.sendMessage("Boom"));
    EXPECT_TRUE(shared.sendMessage("Ping"));
    EXPECT_EQ(Probe::journal(), (std::vector<std::string>{"grower:Ping"}));
}

TEST(Messages, EveryOperationIsFoundByItsExactNameOnly) {
    TestEngine t;
    auto& o = t.scene().createObject("Target");
    auto& named = o.addComponent<Named>();
    t->log().clear();
    int expected = 0;
    for (const std::string& name : namedLengths()) {
        // Twice: a repeat finds the same operation again.
        EXPECT_TRUE(o.sendMessage(name)) << name;
        EXPECT_TRUE(o.sendMessage(name)) << name;
        expected += 2;
        EXPECT_EQ(named.heard, expected) << name;
        // A name one byte off at the start, middle or end, or one byte short or long, is another message.
        std::vector<std::string> nearMisses{name + "x", name.substr(0, name.size() - 1)};
        // For "Abcd" the positions are 0, 2 and 3, giving "#bcd", "Ab#d" and "Abc#". For "A" all
        // three are 0, and the same miss is simply tried three times.
        for (std::size_t at : {std::size_t{0}, name.size() / 2, name.size() - 1}) {
            std::string off = name;
            off[at] = '#';
            nearMisses.push_back(off);
        }
        for (const std::string& miss : nearMisses) {
            // A shortened name can be a registered one: "Abcd" without its last letter is "Abc".
            // Such a text is no miss and is left out.
            if (std::find(namedLengths().begin(), namedLengths().end(), miss) != namedLengths().end()) continue;
            // Sent without requiring a receiver, so that misses log nothing and the error count at
            // the end can be zero.
            EXPECT_FALSE(o.sendMessage(miss, {}, core::SendMode::DontRequireReceiver)) << miss;
        }
        // Compared again after the misses, since a wrong match would have raised the counter.
        EXPECT_EQ(named.heard, expected) << name;
    }
    for (const char* name : {"Jump", "Land", "Die", "Score", "Pause", "Resume", "Mute", "Unmute", "Show", "Hide",
                             "Open", "Close", "Start", "Stop"}) {
        EXPECT_TRUE(o.sendMessage(name)) << name;
    }
    EXPECT_EQ(named.heard, expected + 14);
    EXPECT_FALSE(o.sendMessage("", {}, core::SendMode::DontRequireReceiver));
    EXPECT_EQ(t.logCount("error"), 0u);
}
