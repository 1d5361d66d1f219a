// Focus and background: losing the window's focus, minimising it or sending
// the app to the background during a run pauses the game as the pause button
// does, pauses the sound device, and loses and writes nothing stored; coming
// back resumes the sound but leaves the game paused for the player to resume.
// A charge under way when the game goes away is dropped, never launched
// (leaving_mid_charge_test.cpp, with the shipped game's cases).
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "desktop/desktop_play.h"
#include "progress/stored_keys.h"

namespace {

using desktop_testing::DesktopPlay;
using play_testing::GameControllerTestAccess;
using play_testing::PlayerTestAccess;

std::string describe(const core::MemoryPrefStore::Entries& entries) {
    std::ostringstream os;
    for (const auto& [key, value] : entries) {
        os << key << "=";
        std::visit([&](auto v) { os << v; }, value);
        os << " ";
    }
    return os.str();
}

// The run's visible state: what a player would see change.
struct RunState {
    bool paused;
    float timeScale;
    bool pauseCanvas, gameCanvas, gameOverCanvas;
    friend bool operator==(const RunState&, const RunState&) = default;
};

void PrintTo(const RunState& r, std::ostream* os) {
    *os << "{paused " << r.paused << ", time scale " << r.timeScale << ", pause canvas " << r.pauseCanvas
        << ", game canvas " << r.gameCanvas << ", game-over canvas " << r.gameOverCanvas << "}";
}

class Focus : public ::testing::Test {
protected:
    void SetUp() override {
        // Stored progress from earlier runs, which the run reads at set-up.
        core::PrefStore& prefs = s.t->prefs();
        prefs.setInt(Pillarleap::Keys::highScore("PlayTest"), 3210);
        prefs.setInt(Pillarleap::Keys::CurrentPlayer, 0);
        prefs.setFloat(Pillarleap::Keys::Tokens, 12.5f);
        prefs.setInt(Pillarleap::Keys::LongestStreak, 7);
        s.load();
        s.t.step();
        s.unpause();
        s.t.step(30);
        ASSERT_FALSE(GameControllerTestAccess::isPaused(s.controller())) << "mid-run";
    }

    const core::MemoryPrefStore::Entries& stored() { return dynamic_cast<core::MemoryPrefStore&>(s.t->prefs()).entries(); }
    core::AudioDevice& audio() { return s.t->system<core::AudioSystem>()->device(); }
    RunState state() {
        return {GameControllerTestAccess::isPaused(s.controller()), s.t->time().timeScale(),
                s.root("PauseCanvas")->activeSelf(), s.root("GameCanvas")->activeSelf(),
                s.root("GameOverCanvas")->activeSelf()};
    }
    void send(const SDL_Event& e) {
        s.pump.handle(e);
        s.t.step();
    }

    DesktopPlay s;
};

struct AwayCase {
    const char* name;
    SDL_Event away;
    SDL_Event back;
};

void PrintTo(const AwayCase& c, std::ostream* os) { *os << c.name; }

class GoingAway : public Focus, public ::testing::WithParamInterface<AwayCase> {};

TEST_P(GoingAway, PausesTheRunAndTheSoundAndComesBackPaused) {
    const core::MemoryPrefStore::Entries before = stored();
    const core::Vec3 heroAt = s.heroObject().position();

    send(GetParam().away);
    const RunState paused{true, 0, true, false, false};
    EXPECT_EQ(state(), paused);
    EXPECT_TRUE(audio().paused()) << "sound device";
    s.t.step(30);
    EXPECT_EQ(s.heroObject().position().y, heroAt.y) << "the world stands still while away";

    send(GetParam().back);
    EXPECT_EQ(state(), paused) << "back, still paused until the player resumes";
    EXPECT_FALSE(audio().paused()) << "sound device";
    EXPECT_EQ(stored(), before) << "stored before: " << describe(before) << "\nstored now: " << describe(stored());

    s.unpause();
    EXPECT_EQ(state(), (RunState{false, s.controller().gameSpeed, false, true, false})) << "resumed by the player";
}

INSTANTIATE_TEST_SUITE_P(
    , GoingAway,
    ::testing::Values(AwayCase{"FocusLost", DesktopPlay::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST),
                               DesktopPlay::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED)},
                      AwayCase{"Minimised", DesktopPlay::windowEvent(SDL_WINDOWEVENT_MINIMIZED),
                               DesktopPlay::windowEvent(SDL_WINDOWEVENT_RESTORED)},
                      AwayCase{"Background", DesktopPlay::appEvent(SDL_APP_WILLENTERBACKGROUND),
                               DesktopPlay::appEvent(SDL_APP_DIDENTERFOREGROUND)}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Focus, GoingAwayWhileThePlayerHasPausedChangesNothing) {
    s.t.press("Cancel");
    s.t.step();
    s.t.release("Cancel");
    s.t.step();
    const RunState paused = state();
    ASSERT_EQ(paused, (RunState{true, 0, true, false, false})) << "paused by the player";
    const core::MemoryPrefStore::Entries before = stored();

    // Away, back, and away again: the pause stays as the player left it.
    for (Uint8 e : {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_LOST}) {
        send(DesktopPlay::windowEvent(e));
        EXPECT_EQ(state(), paused) << "after window event " << int(e);
    }
    EXPECT_EQ(stored(), before) << "stored before: " << describe(before) << "\nstored now: " << describe(stored());
}

TEST_F(Focus, GoingAwayOnTheGameOverScreenLeavesItShown) {
    s.host().sendMessage("GameOver", core::Value(0.0f));
    s.t.step(2);
    ASSERT_TRUE(GameControllerTestAccess::isGameOver(s.controller()));
    const RunState over = state();
    ASSERT_TRUE(over.gameOverCanvas);

    send(DesktopPlay::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    EXPECT_EQ(state(), over) << "no pause screen over the game-over screen";
    EXPECT_TRUE(audio().paused()) << "the sound device still pauses";
}

SDL_Event key(Uint32 type, SDL_Keycode sym) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = sym;
    return e;
}

// Key events can still reach the window while the game is out of focus (an
// X server whose focus went to the root passes keys to the window under the
// pointer). The jump control is not the player's while away: a press there
// starts no charge that a release there could not end, and none is left
// running when the player comes back and resumes.
TEST(GoingAwayKeys, APressAndReleaseWhileAwayStartNothing) {
    DesktopPlay s;
    s.load();
    s.t.step();
    s.unpause();
    ASSERT_GT(s.stepUntil([&] { return PlayerTestAccess::isLanded(s.hero()); }, 120), 0);
    s.t.step(10);
    core::SceneObject* column = s.heroObject().parent();
    const std::size_t launches = s.played("endJump");

    s.pump.handle(DesktopPlay::windowEvent(SDL_WINDOWEVENT_FOCUS_LOST));
    s.t.step();
    s.pump.handle(key(SDL_KEYDOWN, SDLK_SPACE));
    s.t.step(10);
    s.pump.handle(key(SDL_KEYUP, SDLK_SPACE));
    s.t.step(10);
    EXPECT_FALSE(PlayerTestAccess::startJump(s.hero())) << "no charge begun while away";
    s.pump.handle(DesktopPlay::windowEvent(SDL_WINDOWEVENT_FOCUS_GAINED));
    s.t.step();
    s.unpause();
    s.t.step(90);  // longer than a full charge takes
    EXPECT_FALSE(PlayerTestAccess::startJump(s.hero()));
    EXPECT_EQ(s.played("endJump"), launches) << "nothing launched after coming back";
    EXPECT_EQ(s.heroObject().parent(), column);
    EXPECT_FALSE(s.powerBar().activeSelf());
}

}  // namespace
