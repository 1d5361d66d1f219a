// The host may send any method name with any text to any object by name, at
// any time. Every operation of every object of every shipped scene is sent,
// from the host's inbox, with texts a broken or hostile host could send:
// none may crash the game, each that does not fit is answered with one
// logged error, and the game plays on and stores its records afterwards.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/param_name.h"

#include "core/kernel/type_info.h"
#include "core/kernel/scene_manager.h"
#include "reliability/stored_game.h"

namespace reliability {
namespace {

const std::vector<std::string>& hostTexts() {
    static const std::vector<std::string> texts = {
        "",
        "fail",
        "Reward",
        "0",
        "-1",
        "2147483648",
        "1e40",
        "nan",
        std::string("Reward\0tail", 11),
        "\xff\xfe\xc3",
        "奖励",
        std::string(20000, 'x'),
    };
    return texts;
}

// Every (object path, operation) of the scene as it stands after loading.
std::vector<std::pair<std::string, std::string>> everyOperation(core::Engine& engine) {
    std::set<std::pair<std::string, std::string>> out;
    engine.scene().forEachObject([&](core::SceneObject& o) {
        if (!o.activeInHierarchy()) return;
        for (const auto& c : o.components())
            for (const core::OpInfo& op : c->type().ops) out.emplace(o.path(), op.name.text());
    });
    return {out.begin(), out.end()};
}

class HostAnswers : public testing::TestWithParam<const char*> {};

TEST_P(HostAnswers, AnyOperationWithAnyTextNeverCrashesAndTheGamePlaysOn) {
    const std::string scene = GetParam();
    StoredGame game;
    game.load(scene);
    ASSERT_TRUE(game.idle(2));
    const auto operations = everyOperation(game.engine());
    ASSERT_FALSE(operations.empty());

    std::size_t sent = 0;
    for (const auto& [object, method] : operations) {
        for (const std::string& text : hostTexts()) {
            // An answer may load another scene or remove its receiver; start each from the scene under test.
            if (game.engine().scenes().currentName() != scene || !game.engine().scene().find(object)) {
                game.load(scene);
                ASSERT_TRUE(game.idle(2));
            }
            if (!game.engine().scene().find(object)) continue;
            game.engine().host().inbox().post({object, method, text});
            ++sent;
            ASSERT_TRUE(game.idle(2)) << object << "." << method;
            ASSERT_EQ(game.engine().host().inbox().pending(), 0u);
        }
    }
    EXPECT_GT(sent, operations.size()) << "every operation should have been sent its texts";

    // A name no object has is one error line, not a crash (the ad layer may
    // have switched the log off, as the game's rules have it; switch it back on to see).
    game.engine().log().setEnabled(true);
    const std::size_t before = game.engine().log().count("no active object of that name");
    game.engine().host().inbox().post({"NoSuchObject\xff", "ReceiveRewardFromAndroid", "Reward"});
    ASSERT_TRUE(game.idle(2));
    EXPECT_EQ(game.engine().log().count("no active object of that name"), before + 1);

    // Afterwards the game still plays and still stores.
    game.engine().time().setTimeScale(1);
    game.load("Game");
    ASSERT_TRUE(game.play(20 * 60));
    ASSERT_TRUE(game.jumpIntoTheGap()) << game.status();
    const StoredValues stored = storedValues(game.engine().prefs());
    EXPECT_TRUE(stored.count(Pillarleap::Keys::highScore("Game"))) << describe(stored);
    EXPECT_EQ(describe(game.closeAndReopen()), describe(stored));
}

// What a host may reach in the shipped game: the rewarded-ad answer on the ad
// manager, nothing else, however it is addressed; every refusal is one line
// that the ad manager's log switch does not hide.
TEST(HostAnswersAllowed, OnlyTheRewardAnswerReachesTheGame) {
    StoredGame game;
    game.load("MainMenu");
    ASSERT_TRUE(game.idle(2));
    core::Engine& engine = game.engine();
    ASSERT_FALSE(engine.log().enabled()) << "the ad manager has switched the log off";
    struct Case {
        core::HostMessage message;
        bool reaches;
    };
    const Case cases[] = {
        {{"Navigator", "LoadURL", "file:///etc/shadow"}, false},
        {{"Navigator", "LoadURL", "https://example.org/"}, false},
        {{"Navigator", "LoadLevel", "Game"}, false},
        {{"AdManager", "ADShowReward", "Reward"}, false},
        {{"AdManager", "ShowRewardPanel", "x"}, false},
        {{"Navigator", "ReceiveRewardFromAndroid", "Reward"}, false},  // the right name on an object without the ad manager
        {{"AdManager", "ReceiveRewardFromAndroid", "Reward"}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.objectName + "." + c.message.method + "(" + c.message.argument + ")");
        engine.time().setTimeScale(0);
        const std::size_t refusals = engine.log().count("refused: a host may reach only AdEmpty.ReceiveRewardFromAndroid");
        engine.host().inbox().post(c.message);
        ASSERT_TRUE(game.idle(2));
        EXPECT_EQ(engine.log().count("refused: a host may reach only AdEmpty.ReceiveRewardFromAndroid"),
                  refusals + (c.reaches ? 0 : 1));
        EXPECT_EQ(engine.time().timeScale(), c.reaches ? 1.0f : 0.0f) << "the answer sets the time scale to 1";
        EXPECT_EQ(engine.scenes().currentName(), "MainMenu");
        EXPECT_TRUE(engine.device().openedUrls().empty()) << engine.device().openedUrls().front();
    }
}

// A host that floods the game: the inbox holds at most its capacity, a frame
// delivers at most its share, and each kind of refusal is one line, then a
// count, instead of a line per message.
TEST(HostAnswersFlood, TheInboxStaysBoundedAndEachKindOfRefusalIsLoggedOnceWithACount) {
    StoredGame game;
    game.load("MainMenu");
    ASSERT_TRUE(game.idle(2));
    core::Engine& engine = game.engine();
    core::HostInbox& inbox = engine.host().inbox();
    const std::size_t before = engine.log().lines().size();
    std::size_t refused = 0;
    for (int i = 0; i < 100000; ++i) refused += !inbox.post({"Navigator", "LoadLevel", "Game"});
    EXPECT_EQ(inbox.pending(), core::HostInbox::capacity);
    EXPECT_EQ(refused, 100000 - core::HostInbox::capacity);
    ASSERT_TRUE(game.idle(1));
    EXPECT_EQ(inbox.pending(), core::HostInbox::capacity - core::HostInbox::perFrame) << "one frame's share delivered";
    ASSERT_TRUE(game.idle(static_cast<int>(core::HostInbox::capacity / core::HostInbox::perFrame)));
    EXPECT_EQ(inbox.pending(), 0u);
    EXPECT_EQ(engine.log().count("Host message LoadLevel for \"Navigator\" refused"), 1u);
    EXPECT_EQ(engine.log().count("the inbox holds 1024 already"), 1u);
    EXPECT_EQ(engine.scenes().currentName(), "MainMenu");
    // Ten seconds later the counts are said, once per kind.
    ASSERT_TRUE(game.idle(11 * 60));
    EXPECT_EQ(engine.log().count("Host messages refused: 1023 more of the kind LoadLevel(Game) for \"Navigator\""), 1u);
    EXPECT_EQ(engine.log().count(
                  fmt::format("Host messages refused: {} more of the kind inbox full", refused - 1)),
              1u);
    EXPECT_LT(engine.log().lines().size() - before, 10u) << "a handful of lines for a hundred thousand messages";

    // The host's real answer still gets through afterwards.
    engine.time().setTimeScale(0);
    inbox.post({"AdManager", "ReceiveRewardFromAndroid", "Reward"});
    ASSERT_TRUE(game.idle(2));
    EXPECT_EQ(engine.time().timeScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Reliability, HostAnswers, testing::Values("MainMenu", "Game", "Characters", "Statistics"), testing_support::PrintedName{});

}  // namespace
}  // namespace reliability
