// Engine-wide services: host messages, the watchers of named messages,
// opening addresses, the seeded generator and reproducible headless runs.
#include <algorithm>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/host/host_bridge.h"
#include "core/kernel/component_types.h"
#include "support/probe.h"
#include "support/test_engine.h"

using testing_support::Probe;
using testing_support::TestEngine;

// Runs a whole engine, or one service of it, and checks what an embedding program can rely on.
// Settings such as the host's allowed operations, the address opener and the seed go into an
// EngineConfig before the engine is built. Host messages wait in an inbox until a step delivers
// them, and are checked against the allowed list on the way. Message observers hear a send at once
// between frames, but a send made in a frame's steps is heard after those steps, so several tests
// record order as well as content.
TEST(Engine, HostMessagesArriveInALaterFrameEvenFromAnotherThread) {
    static constexpr core::HostOperation probeOnly[] = {{"Probe", "Say"}};
    core::EngineConfig c;
    c.hostOperations = probeOnly;
    TestEngine t(std::move(c));
    t.loadScene(R"({"objects": [{"name": "AdEmpty", "components": [{"type": "Probe"}]}]})");
    std::thread host([&] { t->host().inbox().post({"AdEmpty", "Say", "Reward"}); });
    // Joined before the check below, so the message is surely posted by then and the empty text
    // shows that posting alone delivers nothing.
    host.join();
    auto* probe = t.object("AdEmpty").getComponent<Probe>();
    EXPECT_EQ(probe->said, "") << "nothing is delivered outside a frame";
    t->time().setTimeScale(0);  // host answers arrive while paused too
    t.step();
    EXPECT_EQ(probe->said, "Reward");
    t->host().inbox().post({"Nobody", "Say", "x"});
    t.step();
    EXPECT_EQ(t.logCount("Nobody"), 1u);
}

TEST(Engine, HostMessagesReachOnlyTheOperationsListedForThem) {
    // Static, so the array outlives the engine whatever the configuration keeps of it.
    static constexpr core::HostOperation probeOnly[] = {{"Probe", "Say"}};
    core::EngineConfig c;
    c.hostOperations = probeOnly;
    TestEngine t(std::move(c));
    t.loadScene(R"({"objects": [{"name": "AdEmpty", "components": [{"type": "Probe"}]},
                                {"name": "Other", "components": [{"type": "Probe"}]}]})");
    std::vector<std::pair<std::string, std::string>> seen;
    // Records what got through, so a refused message must leave no entry. The name is copied into
    // a string because the view need not outlive the call.
    t->addMessageObserver([&](core::SceneObject& target, std::string_view message, const core::Value&) {
        seen.emplace_back(target.name(), std::string(message));
    });
    t->log().setEnabled(false);  // the ad manager's switch does not hide a refusal
    struct Case {
        core::HostMessage message;
        bool delivered;
    };
    // Probe does have Ping and SetCount, so those two are refused for not being listed, not for
    // want of a receiver. The last name begins with "Say" but is not equal to it, and is refused
    // as well.
    const Case cases[] = {
        {{"AdEmpty", "Say", "Reward"}, true},
        {{"Other", "Say", "x"}, true},  // listed by the component type, on any object carrying it
        {{"AdEmpty", "Ping", ""}, false},
        {{"Other", "SetCount", "1"}, false},
        {{"AdEmpty", std::string("Say\nforged line"), ""}, false},
    };
    for (const Case& k : cases) {
        seen.clear();
        // The log is not cleared between cases, so each one is measured against the count before
        // it: a refusal adds one line, a delivery none.
        const std::size_t before = t.logCount("refused: a host may reach only Probe.Say");
        t->host().inbox().post(k.message);
        t.step();
        EXPECT_EQ(seen.size(), k.delivered ? 1u : 0u) << k.message.objectName << "." << k.message.method;
        EXPECT_EQ(t.logCount("refused: a host may reach only Probe.Say"), before + (k.delivered ? 0u : 1u))
            << k.message.objectName << "." << k.message.method;
    }
    EXPECT_EQ(t.logCount("Say?forged line"), 1u) << "a control character in a host's name cannot start a log line";
    for (const core::LogLine& line : t->log().lines()) EXPECT_EQ(line.text.find('\n'), std::string::npos) << line.text;
}

// An engine the game has named no operations for lets its host reach none,
// whatever the object or the operation (the engine knows no game's).
TEST(Engine, ByDefaultAHostReachesNothing) {
    // Built without a configuration, so no host operation is listed.
    TestEngine t;
    t.loadScene(R"({"objects": [{"name": "AdEmpty", "components": [{"type": "Probe"}]}]})");
    // Say is an operation the Probe has, so its refusal here comes from the empty list.
    for (const char* method : {"Say", "ReceiveRewardFromAndroid"}) {
        t->host().inbox().post({"AdEmpty", method, "Reward"});
        t.step();
        EXPECT_EQ(t.object("AdEmpty").getComponent<Probe>()->said, "") << method;
        EXPECT_EQ(t.logCount(std::string("Host message ") + method + " for \"AdEmpty\" refused: a host may reach only nothing"), 1u)
            << ::testing::PrintToString(t.logLines());
    }
}

// Three watchers a, b, c; b does one thing when it first hears a message.
// Each case lists who hears the first send (and any send b makes while told)
// and who hears the next one.
TEST(Engine, MessageWatchersAreToldInTheOrderAddedAndMayComeAndGoWhileTold) {
    struct Watchers {
        core::Engine& engine;
        core::SceneObject& target;
        std::vector<std::string> heard;
        core::Engine::MessageObserverToken a = 0, b = 0, c = 0;
        // Each watcher gets its own copy of the name, the action and the first flag. The function
        // also keeps a pointer to this Watchers object, which therefore has to stay where it is
        // while messages are sent.
        core::Engine::MessageObserverToken add(std::string name, std::function<void(Watchers&)> onFirst = {}) {
            return engine.addMessageObserver([this, name, onFirst, first = true](
                                                 core::SceneObject&, std::string_view message, const core::Value&) mutable {
                // Written before the action runs, so a send made by the action is listed after the
                // entry that caused it.
                heard.push_back(name + " " + std::string(message));
                // The flag is cleared before the action starts. When b sends from inside its
                // action it is told again, and without this order it would send again without end.
                if (std::exchange(first, false) && onFirst) onFirst(*this);
            });
        }
    };
    struct Case {
        const char* what;
        std::function<void(Watchers&)> bDoes;
        std::vector<std::string> first;
        std::vector<std::string> next;
    };
    // A change made while a message is being told shows in who is still to be told: a removed c
    // misses the current Ping, while an added d first hears the next one. In the case that only
    // sends, b's SetCount goes to a, b and c in full before c hears the outer Ping.
    const Case cases[] = {
        {"nothing", [](Watchers&) {}, {"a Ping", "b Ping", "c Ping"}, {"a Ping", "b Ping", "c Ping"}},
        {"removes itself", [](Watchers& w) { w.engine.removeMessageObserver(w.b); },
         {"a Ping", "b Ping", "c Ping"}, {"a Ping", "c Ping"}},
        {"removes one already told", [](Watchers& w) { w.engine.removeMessageObserver(w.a); },
         {"a Ping", "b Ping", "c Ping"}, {"b Ping", "c Ping"}},
        {"removes one not told yet", [](Watchers& w) { w.engine.removeMessageObserver(w.c); },
         {"a Ping", "b Ping"}, {"a Ping", "b Ping"}},
        {"adds one", [](Watchers& w) { w.add("d"); }, {"a Ping", "b Ping", "c Ping"},
         {"a Ping", "b Ping", "c Ping", "d Ping"}},
        {"removes itself twice and a token never given",
         [](Watchers& w) {
             // The second removal of one token and the removal of an unknown one must have no
             // effect, so a and c are still told in order.
             w.engine.removeMessageObserver(w.b);
             w.engine.removeMessageObserver(w.b);
             w.engine.removeMessageObserver(w.c + 100);
         },
         {"a Ping", "b Ping", "c Ping"}, {"a Ping", "c Ping"}},
        {"sends a message while told", [](Watchers& w) { w.target.sendMessage("SetCount", 1); },
         {"a Ping", "b Ping", "a SetCount", "b SetCount", "c SetCount", "c Ping"}, {"a Ping", "b Ping", "c Ping"}},
        // The inner send ends first: b's removal must not shift c out of the outer one.
        {"removes itself, then sends",
         [](Watchers& w) {
             w.engine.removeMessageObserver(w.b);
             w.target.sendMessage("SetCount", 1);
         },
         {"a Ping", "b Ping", "a SetCount", "c SetCount", "c Ping"}, {"a Ping", "c Ping"}},
    };
    for (const Case& k : cases) {
        // A new engine for each case, so that removed or added watchers do not carry over into the
        // next.
        TestEngine t;
        t.loadScene(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}]}]})");
        Watchers w{t.engine(), t.object("P"), {}};
        w.a = w.add("a");
        // All three tokens are stored before the first send, because the action reads them from w
        // at the moment b is told.
        w.b = w.add("b", k.bDoes);
        w.c = w.add("c");
        w.target.sendMessage("Ping");
        EXPECT_EQ(w.heard, k.first) << "b " << k.what;
        w.heard.clear();
        w.target.sendMessage("Ping");
        EXPECT_EQ(w.heard, k.next) << "b " << k.what;
        // Counts the two outer sends, whatever b removed or added among the watchers of this test.
        EXPECT_EQ(t.messagesNamed("Ping").size(), 2u) << "the test engine's own watcher hears on, b " << k.what;
    }
}

TEST(Engine, OpensAddressesThroughTheSystemOpener) {
    std::vector<std::string> opened;
    core::EngineConfig c;
    c.urlOpener = [&](const std::string& url) {
        opened.push_back(url);
        return url.rfind("https://", 0) == 0;
    };
    TestEngine t(std::move(c));
    EXPECT_TRUE(t->device().openUrl("https://example.org/privacy?a=1&b=$(rm%20-rf%20~);id"));
    // The opener would have noted an empty address too, so the single entry expected below shows
    // that it was not asked.
    EXPECT_FALSE(t->device().openUrl(""));
    EXPECT_EQ(opened, (std::vector<std::string>{"https://example.org/privacy?a=1&b=$(rm%20-rf%20~);id"}))
        << "the address reaches the opener untouched, never a shell; an empty one is not opened";
    EXPECT_EQ(t.logCount("empty address"), 1u);
}

TEST(Engine, DeviceKindFollowsThePlatform) {
    struct Case {
        core::Platform platform;
        core::DeviceKind kind;
    };
    for (const Case& c : {Case{core::Platform::LinuxDesktop, core::DeviceKind::Desktop},
                          Case{core::Platform::Android, core::DeviceKind::Handheld},
                          Case{core::Platform::PS4, core::DeviceKind::Console},
                          Case{core::Platform::Editor, core::DeviceKind::Unknown}})
        EXPECT_EQ(core::deviceKindOf(c.platform), c.kind) << core::toString(c.platform);
}

TEST(Engine, RandomDrawsStayInTheirRanges) {
    // A fixed seed makes the 10000 rounds the same on each run, so a failure can be repeated.
    core::Random r(7);
    for (int i = 0; i < 10000; ++i) {
        const float v = r.value();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        // The upper end is left out for whole numbers: range(0, 3) gives 0, 1 or 2. The
        // real-valued range below may reach its upper end.
        const int k = r.range(0, 3);
        ASSERT_GE(k, 0);
        ASSERT_LT(k, 3);
        const float f = r.range(3.0f, 7.0f);
        ASSERT_GE(f, 3.0f);
        ASSERT_LE(f, 7.0f);
    }
    EXPECT_EQ(r.range(5, 5), 5) << "an empty range gives its start and draws nothing";
}

TEST(Engine, TheSameSeedGivesTheSameRun) {
    // Each call builds its own engine, so two equal lists mean that nothing left over from the
    // earlier run affects the draws.
    auto run = [](std::uint32_t seed) {
        core::EngineConfig c;
        c.seed = seed;
        TestEngine t(std::move(c));
        std::vector<float> draws;
        for (int i = 0; i < 5; ++i) {
            // A frame runs before each draw, so anything the frame itself takes from the generator
            // has to be reproducible as well.
            t.step();
            draws.push_back(t->random().range(3.0f, 7.0f));
        }
        return draws;
    };
    EXPECT_EQ(run(42), run(42));
    EXPECT_NE(run(42), run(43));
}

namespace {

// Sends its object two messages in its per-frame step, then removes the object.
class SendsThenLeaves : public core::Component {
public:
    static void describe(core::TypeBuilder<SendsThenLeaves>& t) { t.name("SendsThenLeaves"); }

protected:
    void update() override {
        object().sendMessage("Ping");
        object().sendMessage("SetCount", 3);
        // Comes last, after both sends, so the object is already marked as destroyed when they are
        // heard at the end of the steps.
        object().destroy();
    }
};

}  // namespace

// Sends of a frame's steps are heard once the steps are done, in the order
// sent, from an object removed in that frame too (it is still there when
// they are heard); a watcher's own sends are heard at once, inside it.
TEST(Engine, WatchersHearAFramesSendsAfterItsStepsFromObjectsStillThere) {
    TestEngine t;
    // Registered before the scene text below names the type.
    t->types().add<SendsThenLeaves>();
    t.loadScene(R"({"objects": [{"name": "P", "components": [{"type": "Probe", "label": "p"}, {"type": "SendsThenLeaves"}]},
                                {"name": "Q", "components": [{"type": "Probe", "label": "q"}]}]})");
    core::SceneObject& q = t.object("Q");
    // Drops what loading wrote, so the journal's length can serve as a clock for this one step.
    Probe::journal().clear();
    std::vector<std::string> heard;
    t->addMessageObserver([&](core::SceneObject& target, std::string_view message, const core::Value& arg) {
        // The number at the end is the journal's length at the moment of hearing, which tells
        // which operations had run by then.
        heard.push_back(target.name() + " " + std::string(message) + " " + arg.describe() +
                        (target.destroyed() ? " (leaving)" : "") + " after " + std::to_string(Probe::journal().size()));
        // Answers P's Ping alone. Q's Ping comes back to this same watcher, and answering that as
        // well would never end.
        if (message == "Ping" && target.name() == "P") q.sendMessage("Ping");
    });
    t.step();
    // A copy, so the later send to q cannot change what is compared.
    const std::vector<std::string> journal = Probe::journal();
    ASSERT_GE(journal.size(), 2u);
    // The steps and both operations ran before any send was heard, the
    // object's removal after; the watcher's own send was heard before its
    // operation ran, as ever.
    ASSERT_GE(journal.size(), 3u);
    EXPECT_EQ(journal.back(), "p:disable");
    EXPECT_EQ(journal[journal.size() - 2], "q:Ping");
    // The last two entries are q:Ping and p:disable, so the rest was written during the steps.
    // With 7 entries sent is 5: P's Ping is heard after 5, Q's Ping also after 5 because its
    // operation has not run yet, and P's SetCount after 6, once q:Ping is in.
    const std::size_t sent = journal.size() - 2;
    EXPECT_NE(std::find(journal.begin(), journal.begin() + static_cast<std::ptrdiff_t>(sent), "p:SetCount 3"),
              journal.begin() + static_cast<std::ptrdiff_t>(sent));
    const std::string none = core::Value().describe();
    EXPECT_EQ(heard, (std::vector<std::string>{"P Ping " + none + " (leaving) after " + std::to_string(sent),
                                               "Q Ping " + none + " after " + std::to_string(sent),
                                               "P SetCount " + core::Value(3).describe() + " (leaving) after " +
                                                   std::to_string(sent + 1)}))
        << ::testing::PrintToString(journal);
    EXPECT_EQ(t->scene().find("P"), nullptr) << "removed at the frame's end";
    heard.clear();
    q.sendMessage("SetCount", 5);  // between frames: heard at once
    EXPECT_EQ(heard.size(), 1u);
}

namespace {

// In its per-frame step: a send, then a watcher added, then another send.
class WatchesMidFrame : public core::Component {
public:
    static void describe(core::TypeBuilder<WatchesMidFrame>& t) { t.name("WatchesMidFrame"); }
    // Static because the watcher captures nothing and so holds no link to the component. The list
    // outlives a test, which is why the test clears it first.
    static std::vector<std::string>& heard() {
        static std::vector<std::string> list;
        return list;
    }

protected:
    void update() override {
        // update runs in each frame; without this guard another watcher would be added every time
        // and messages would be listed more than once.
        if (watching_) return;
        object().sendMessage("Ping");
        watching_ = true;
        // The returned token is dropped, so this watcher is not removed again and still hears the
        // send made after the step.
        engine().addMessageObserver([](core::SceneObject&, std::string_view message, const core::Value&) {
            heard().emplace_back(message);
        });
        object().sendMessage("SetCount", 2);
    }

private:
    bool watching_ = false;
};

}  // namespace

// A watcher added during a frame hears what is sent after it came, not what
// the frame's log held already.
TEST(Engine, AWatcherAddedMidFrameHearsOnlyTheSendsAfterIt) {
    TestEngine t;
    t->types().add<WatchesMidFrame>();
    WatchesMidFrame::heard().clear();
    t.loadScene(R"({"objects": [{"name": "P", "components": [{"type": "Probe"}, {"type": "WatchesMidFrame"}]}]})");
    t.step();
    // The Ping was sent earlier in the same update and was still waiting to be told when the
    // watcher came, so its absence is the point here.
    EXPECT_EQ(WatchesMidFrame::heard(), std::vector<std::string>{"SetCount"});
    EXPECT_EQ(t.messagesNamed("Ping").size(), 1u) << "a watcher there before hears both";
    EXPECT_EQ(t.messagesNamed("SetCount").size(), 1u);
    // Sent between frames and heard at once, which shows that the watcher does take Ping and
    // missed the first one just for coming after it.
    t.object("P").sendMessage("Ping");
    EXPECT_EQ(WatchesMidFrame::heard(), (std::vector<std::string>{"SetCount", "Ping"}));
}
