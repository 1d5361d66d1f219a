// Scene navigation, the start caption by device, and the random animation
// and sprite tint components.
#include <cmath>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_empty.h"
#include "core/anim/animation.h"
#include "core/audio/audio_device.h"
#include "core/modules/standard_modules.h"
#include "core/host/host_bridge.h"
#include "kit/fake_host_bridge.h"
#include "core/random/random.h"
#include "core/render/sprite_renderer.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_text.h"
#include "menu_test_support.h"
#include "play/game_components.h"

using menus_test::MenuEngine;

namespace {

// The builder behind MenuEngine leaves the project unloaded; this only points the engine at the
// folder from which Menus loads it.
core::EngineConfig dataConfig() {
    core::EngineConfig config;
    config.dataRoot = menus_test::menuData();
    return config;
}

// The small test project opened at its "Menu" scene, with one frame already run. The checks in the
// constructor are EXPECT because GoogleTest's ASSERT macros return from the function, which a
// constructor does not allow.
struct Menus {
    MenuEngine m{dataConfig()};
    Menus() {
        // The clip is registered before the scene is loaded, so that scene data naming "music" can
        // find it.
        m.addClip("music");
        // loadProject() returns the list of errors, so an empty result means success. It comes
        // before loadNow(), which asks for a scene by name.
        EXPECT_TRUE(m->engine().scenes().loadProject().empty());
        EXPECT_TRUE(m->engine().scenes().loadNow("Menu"));
        m->step();
    }
    void send(const char* message, const core::Value& arg = {}) { m->object("Navigator").sendMessage(message, arg); }
};

}  // namespace

TEST(LoadLevel, LoadsByNameKeepingSurvivorsAndTheTimeScale) {
    Menus n;
    // A scale other than the usual 1 would show a load that resets it. 0.25 is exact in binary, so
    // the later comparison needs no tolerance.
    n.m->engine().time().setTimeScale(0.25f);
    // An ObjectRef tests false once its object is gone, so holding one across the load tells
    // survival from a new object of the same kind.
    const core::ObjectRef music = n.m->scene().findWithTag("Music");
    n.send("LoadLevel", "Game");
    EXPECT_EQ(n.m->engine().scenes().currentName(), "Menu") << "the load waits for the end of the frame";
    n.m->step();
    EXPECT_EQ(n.m->engine().scenes().currentName(), "Game");
    EXPECT_NE(n.m->scene().find("GameMarker"), nullptr);
    EXPECT_EQ(n.m->scene().find("MenuMarker"), nullptr);
    EXPECT_TRUE(music) << "the music object survives";
    EXPECT_EQ(n.m->engine().time().timeScale(), 0.25f);
}

TEST(LoadLevel, RestartInAPausedSceneReloadsItAndStaysPaused) {
    Menus n;
    // With the time scale at 0 game time stands still, so the restart must not depend on time
    // passing.
    n.m->engine().time().setTimeScale(0);
    // Both scenes are called "Menu", so the name cannot prove a reload. The old reference must go
    // dead while a lookup by name finds a new marker.
    const core::ObjectRef oldMarker = n.m->scene().find("MenuMarker");
    n.send("RestartLevel");
    n.m->step();
    EXPECT_EQ(n.m->engine().scenes().currentName(), "Menu");
    EXPECT_FALSE(oldMarker) << "the scene was loaded again, not kept";
    EXPECT_NE(n.m->scene().find("MenuMarker"), nullptr);
    EXPECT_EQ(n.m->engine().time().timeScale(), 0.0f);
}

TEST(LoadLevel, AnUnknownSceneIsReportedAndNothingIsLost) {
    Menus n;
    n.send("LoadLevel", "Credits");
    n.m->step();
    EXPECT_EQ(n.m->engine().scenes().currentName(), "Menu");
    EXPECT_NE(n.m->scene().find("MenuMarker"), nullptr);
    // The count is exactly one: a load that was retried and reported on each frame would fail
    // here.
    EXPECT_EQ(n.m->logCount("Scene \"Credits\" cannot be loaded"), 1u) << ::testing::PrintToString(n.m->logLines());
}

TEST(LoadURL, HandsTheAddressToTheSystemAsItIs) {
    auto opened = std::make_shared<std::vector<std::string>>();
    bool accept = true;
    core::EngineConfig config;
    // `accept` is captured by reference so that the test can change the system's answer halfway.
    // It is declared before the engine and so outlives the opener that uses it.
    config.urlOpener = [opened, &accept](const std::string& url) {
        opened->push_back(url);
        return accept;
    };
    MenuEngine m(std::move(config));
    m->loadScene(R"({"objects": [{"name": "Navigator", "components": [{"type": "PLPLoadLevel"}]}]})");
    // The address is full of characters that a shell would act on, and of an escape that a decoder
    // would change. Comparing the whole string catches any quoting, splitting or decoding on the
    // way.
    const std::string odd = "https://example.com/p?a=1&b=2;echo%20$HOME'x'&$(id)";
    m->object("Navigator").sendMessage("LoadURL", odd);
    EXPECT_EQ(*opened, std::vector<std::string>{odd});
    // From here the opener is still called but reports failure, so the count rises to 2 and the
    // log says "could not open".
    accept = false;
    m->object("Navigator").sendMessage("LoadURL", std::string("https://example.com/q"));
    EXPECT_EQ(opened->size(), 2u);
    EXPECT_EQ(m->logCount("could not open \"https://example.com/q\""), 1u) << ::testing::PrintToString(m->logLines());
    // This refusal comes before the opener is called: the count stays at 2 and the log text is a
    // different one, "Refused to open".
    m->object("Navigator").sendMessage("LoadURL", std::string("market://details?id=x"));
    EXPECT_EQ(opened->size(), 2u) << "an address of another scheme never reaches the system";
    EXPECT_EQ(m->logCount("Refused to open \"market://details?id=x\""), 1u) << ::testing::PrintToString(m->logLines());
}

struct CaptionCase {
    core::Platform platform;
    const char* caption;
    // GoogleTest prints the parameter of a failing case with this operator, and
    // CaptionsComeFromTheSceneData streams its cases through it as well.
    friend std::ostream& operator<<(std::ostream& os, const CaptionCase& c) {
        return os << core::toString(c.platform) << " shows \"" << c.caption << "\"";
    }
};

class StartCaption : public ::testing::TestWithParam<CaptionCase> {};

TEST_P(StartCaption, ShowsTheCaptionOfTheDeviceKind) {
    core::EngineConfig config;
    config.platform = GetParam().platform;
    MenuEngine m(std::move(config));
    // The text in the scene serves as a marker: a platform for which the component has no caption
    // must leave it as it is.
    m->loadScene(R"({"objects": [{"name": "Caption",
        "components": [{"type": "UIText", "text": "FROM THE SCENE"}, {"type": "PLPTextByPlatform"}]}]})");
    // The caption is read only after a frame has run, which gives the component its chance to
    // replace the text.
    m->step();
    EXPECT_EQ(m->object("Caption").getComponent<core::UIText>()->text(), GetParam().caption)
        << core::toString(GetParam().platform);
}

// Computers, phones and consoles each share one caption. Editor and Other belong to none of the
// three, so they expect the scene's own text. The test names come from core::toString(), whose
// results must therefore be unique and usable in a test name.
INSTANTIATE_TEST_SUITE_P(
    Platforms, StartCaption,
    ::testing::Values(CaptionCase{core::Platform::WindowsDesktop, "CLICK TO START"},
                      CaptionCase{core::Platform::MacDesktop, "CLICK TO START"},
                      CaptionCase{core::Platform::LinuxDesktop, "CLICK TO START"},
                      CaptionCase{core::Platform::IPhone, "TAP TO START"},
                      CaptionCase{core::Platform::Android, "TAP TO START"},
                      CaptionCase{core::Platform::WindowsPhone, "TAP TO START"},
                      CaptionCase{core::Platform::PS3, "PRESS 'A' TO START"},
                      CaptionCase{core::Platform::Xbox360, "PRESS 'A' TO START"},
                      CaptionCase{core::Platform::PS4, "PRESS 'A' TO START"},
                      CaptionCase{core::Platform::XboxOne, "PRESS 'A' TO START"},
                      CaptionCase{core::Platform::Editor, "FROM THE SCENE"},
                      CaptionCase{core::Platform::Other, "FROM THE SCENE"}),
    [](const ::testing::TestParamInfo<CaptionCase>& info) { return core::toString(info.param.platform); });

TEST(TextByPlatform, ThisLinuxBuildShowsTheComputerCaption) {
    // No platform is configured here, so the engine's default for this build decides the caption.
    MenuEngine m;
    m->loadScene(R"({"objects": [{"name": "Caption", "components": [{"type": "UIText"}, {"type": "PLPTextByPlatform"}]}]})");
    m->step();
#if defined(__linux__) && !defined(__ANDROID__)
    // Android builds define __linux__ too, so the condition rules them out by name. On any other
    // system the test only loads the scene and runs a frame.
    EXPECT_EQ(m->object("Caption").getComponent<core::UIText>()->text(), "CLICK TO START");
#endif
}

TEST(TextByPlatform, CaptionsComeFromTheSceneData) {
    // One platform from each kind is enough here, as StartCaption covers the mapping. The scene
    // carries all three captions each time, so picking the wrong one shows up as another word.
    for (const CaptionCase c : {CaptionCase{core::Platform::LinuxDesktop, "KLICKEN"},
                                CaptionCase{core::Platform::Android, "TIPPEN"},
                                CaptionCase{core::Platform::PS4, "A DRUECKEN"}}) {
        core::EngineConfig config;
        config.platform = c.platform;
        MenuEngine m(std::move(config));
        m->loadScene(R"({"objects": [{"name": "Caption", "components": [{"type": "UIText"},
            {"type": "PLPTextByPlatform", "computerText": "KLICKEN", "mobileText": "TIPPEN", "consoleText": "A DRUECKEN"}]}]})");
        m->step();
        EXPECT_EQ(m->object("Caption").getComponent<core::UIText>()->text(), c.caption) << c;
    }
}

namespace {

// A looping clip of 10 s that moves x from 0 to 10, so x reads the clip time.
std::shared_ptr<core::AnimationClip> slide() {
    auto clip = std::make_shared<core::AnimationClip>("slide", core::WrapMode::Loop);
    clip->addCurve("", core::AnimatedProperty::PositionX, core::AnimationCurve({{0, 0}, {10, 10}}));
    return clip;
}

// One object "Bird" with the sliding clip and the randomizing component. The scene is loaded but
// no frame is run, so each test decides how many frames pass before it looks.
struct Animated {
    MenuEngine m;
    core::AnimationState* state = nullptr;
    // `settings` is pasted into the component's JSON straight after its type, so it must be empty
    // or begin with a comma, as in `, "randomSpeed": [1, 1]`.
    Animated(std::uint32_t seed, const std::string& settings, bool playAutomatically) : m(config(seed)) {
        // Registered before the scene is loaded, because the Animation component names the clip
        // "slide".
        m.engine().assets().add<core::AnimationClip>("slide", slide());
        m->loadScene(R"({"objects": [{"name": "Bird", "components": [
            {"type": "Animation", "clip": "slide", "playAutomatically": )" +
                     std::string(playAutomatically ? "true" : "false") + R"(},
            {"type": "PLPRandomizeAnimation")" + settings + R"(}]}]})");
        // The pointer refers to a state held by the component in `m`, so it is good only while
        // this object and its scene live.
        state = m->object("Bird").getComponent<core::Animation>()->state("slide");
    }
    // Static because it runs in the initializer list, before the other members exist.
    static core::EngineConfig config(std::uint32_t seed) {
        core::EngineConfig c;
        c.seed = seed;
        return c;
    }
};

}  // namespace

TEST(RandomizeAnimation, StartsAtARandomPointAtARandomSpeed) {
    for (std::uint32_t seed : {1u, 2u, 3u, 99u}) {
        // A second generator with the engine's seed repeats the component's draws. The order
        // matters: speed first, then offset. Swapping them, or another draw from the engine's
        // generator before these, would make the prediction wrong.
        core::Random draw(seed);
        const float speed = draw.range(0.5f, 1.0f);
        const float offset = draw.range(0.0f, 10.0f);
        // Automatic play is off, so the clip can only be running afterwards if the component
        // started it.
        Animated a(seed, "", false);
        ASSERT_NE(a.state, nullptr);
        a.m->step();
        EXPECT_FLOAT_EQ(a.state->speed, speed) << "seed " << seed;
        EXPECT_GE(a.state->speed, 0.5f);
        EXPECT_LE(a.state->speed, 1.0f);
        EXPECT_TRUE(a.state->enabled) << "the clip is started";
        // Set-up runs before the frame's animation step, which then advances it once.
        const float expected = std::fmod(offset + static_cast<float>(a.m->engine().fixedFrameTime()) * speed, 10.0f);
        // The expected time wraps at the clip's 10 s: an offset of 9.99 with a frame of 0.02 s at
        // speed 0.75 gives 10.005, which becomes 0.005. The tolerance absorbs the rounding of the
        // float sums.
        EXPECT_NEAR(a.state->time, expected, 1e-4) << "seed " << seed;
        EXPECT_NEAR(a.m->object("Bird").localPosition().x, expected, 1e-4) << "the pose follows the time";
    }
}

TEST(RandomizeAnimation, AnEmptyRangeGivesExactlyThatSpeed) {
    Animated a(7, R"(, "randomSpeed": [1, 1])", true);
    a.m->step();
    // With both ends of the range equal the draw has no room to vary, so the comparison is exact.
    EXPECT_EQ(a.state->speed, 1.0f);
}

TEST(RandomizeAnimation, WithoutOffsetOnlyTheSpeedChanges) {
    // The range 2 to 3 lies wholly outside the 0.5 to 1 used without settings, so a speed within
    // it must come from the scene data.
    Animated a(7, R"(, "randomOffset": false, "randomSpeed": [2, 3])", false);
    // Three frames would have moved a running clip off zero, so a time of exactly 0 shows that it
    // never ran.
    a.m->step(3);
    EXPECT_GE(a.state->speed, 2.0f);
    EXPECT_LE(a.state->speed, 3.0f);
    EXPECT_FALSE(a.state->enabled) << "the clip is not started";
    EXPECT_EQ(a.state->time, 0.0f);
}

namespace {

// `colors` is a JSON array pasted in as it stands. The sprite starts with four different channel
// values, so a change to any one of them can be seen.
std::string tintScene(const std::string& colors) {
    return R"({"objects": [{"name": "Cloud", "components": [
        {"type": "SpriteRenderer", "color": [0.1, 0.2, 0.3, 0.4]},
        {"type": "PLPRandomSpriteColor", "colors": )" +
           colors + "}]}]}";
}

core::Color tintOf(MenuEngine& m) { return m->object("Cloud").getComponent<core::SpriteRenderer>()->color; }

}  // namespace

TEST(RandomSpriteColor, AnEmptyListLeavesTheSceneColour) {
    MenuEngine m;
    m->loadScene(tintScene("[]"));
    m->step();
    EXPECT_EQ(tintOf(m), (core::Color{0.1f, 0.2f, 0.3f, 0.4f}));
}

TEST(RandomSpriteColor, OneColourIsAlwaysAppliedAlphaIncluded) {
    MenuEngine m;
    // The alpha of 0.25 differs from the sprite's own 0.4, so a tint that changed only red, green
    // and blue would fail.
    m->loadScene(tintScene("[[1, 0.5, 0, 0.25]]"));
    m->step();
    EXPECT_EQ(tintOf(m), (core::Color{1, 0.5f, 0, 0.25f}));
}

TEST(RandomSpriteColor, PicksTheColourAtFloorOfDrawTimesCount) {
    // Must list the same colours in the same order as the scene text below, since the drawn index
    // is used on both.
    const std::vector<core::Color> colors{{1, 0, 0, 1}, {0, 1, 0, 0.5f}, {0, 0, 1, 0}};
    for (std::uint32_t seed = 1; seed <= 8; ++seed) {
        core::Random draw(seed);
        // A draw of 0.7 gives 2.1 and so index 2. This relies on value() staying below 1, as a
        // draw of 1 would give index 3, past the end of the list.
        const auto expected = static_cast<std::size_t>(std::floor(draw.value() * 3.0f));
        core::EngineConfig config;
        config.seed = seed;
        MenuEngine m(std::move(config));
        m->loadScene(tintScene("[[1, 0, 0, 1], [0, 1, 0, 0.5], [0, 0, 1, 0]]"));
        m->step();
        EXPECT_EQ(tintOf(m), colors[expected]) << "seed " << seed;
    }
}

// Where there is no host, its controls hide and the game answers the privacy
// button itself; each component decides by the kind of device, as the start
// caption does.
TEST(ByPlatform, ShowsAndOpensWhatTheDeviceKindIsMeantFor) {
    struct Case {
        core::Platform platform;
        bool shown;
        const char* opened;  // what the button opens; empty for nothing
    };
    // The page has addresses for computers and consoles only, so phones and the editor open
    // nothing. The host-only object turns off just the computer kind and stays shown on the rest.
    const Case cases[] = {
        {core::Platform::LinuxDesktop, false, "https://example.org/computer"},
        {core::Platform::WindowsDesktop, false, "https://example.org/computer"},
        {core::Platform::Android, true, ""},
        {core::Platform::IPhone, true, ""},
        {core::Platform::PS4, true, "https://example.org/console"},
        {core::Platform::Editor, true, ""},
    };
    for (const Case& c : cases) {
        // New for each case and declared before the engine, whose opener keeps a reference to it.
        std::vector<std::string> opened;
        core::EngineConfig config;
        config.platform = c.platform;
        config.urlOpener = [&opened](const std::string& url) {
            opened.push_back(url);
            return true;
        };
        MenuEngine m(std::move(config));
        m->loadScene(R"({"objects": [
            {"name": "HostOnly", "components": [{"type": "PLPShowByPlatform", "onComputer": false}]},
            {"name": "Page", "components": [{"type": "PLPURLByPlatform",
                "computerURL": "https://example.org/computer", "consoleURL": "https://example.org/console"}]}]})");
        m->step();
        EXPECT_EQ(m->scene().findRoot("HostOnly")->activeSelf(), c.shown) << core::toString(c.platform);
        m->object("Page").sendMessage("LoadURL");
        // A first character of zero marks the empty string, which stands for an empty list and not
        // for a list holding one empty address.
        EXPECT_EQ(opened, c.opened[0] ? std::vector<std::string>{c.opened} : std::vector<std::string>{})
            << core::toString(c.platform);
    }
}

// The shipped main menu on the desktop and on a phone: "MORE 更多" only where
// a host answers it, and the privacy button opening the policy page shipped
// in the data on the desktop, the host's on a phone.
TEST(ByPlatform, TheShippedMainMenuHidesHostButtonsAndOpensItsOwnPolicyOnTheDesktop) {
    for (const core::Platform platform : {core::Platform::LinuxDesktop, core::Platform::Android}) {
        SCOPED_TRACE(core::toString(platform));
        std::vector<std::string> opened;
        auto host = std::make_unique<testing_support::FakeHostBridge>();
        // Taken before the pointer is moved into the builder. The move passes on ownership but
        // leaves the bridge where it is, so the reference holds for as long as the game keeps its
        // host.
        testing_support::FakeHostBridge& fake = *host;
        testing_support::Game game(testing_support::TestGame::shipped()
                                       .seed(5489)
                                       .platform(platform)
                                       .host(std::move(host))
                                       .urlOpener([&opened](const std::string& url) {
                                           opened.push_back(url);
                                           return true;
                                       }));
        core::Engine& engine = game.engine();
        ASSERT_TRUE(game.session().projectErrors().empty());
        ASSERT_TRUE(engine.scenes().loadNow("MainMenu"));
        engine.step();

        core::SceneObject* more = engine.scene().findRoot("MenuCanvas")->find("BottomBar/ButtonMoreGames");
        ASSERT_NE(more, nullptr);
        const bool desktop = platform == core::Platform::LinuxDesktop;
        EXPECT_EQ(more->activeInHierarchy(), !desktop);

        core::SceneObject* privacy = engine.scene().find("ButtonPrivacy");
        ASSERT_NE(privacy, nullptr);
        // Drops whatever the start of the game and the menu sent to the host, so the count of 1
        // below is about the click alone.
        fake.clearCalls();
        privacy->getComponent<core::UIButton>()->click();
        engine.step();
        // canonical() gives an absolute path with links resolved, and throws when the file does
        // not exist, so the test also fails if the page is missing from the data.
        const std::vector<std::string> page{"file://" + std::filesystem::canonical(PL_SOURCE_DATA "/privacy.html").string()};
        // On the phone nothing may reach the opener: there the call recorded by the fake host is
        // the whole answer.
        EXPECT_EQ(opened, desktop ? page : std::vector<std::string>{});
        ASSERT_EQ(fake.calls().size(), 1u) << "the host's privacy call is made on every platform; only a host answers it";
        EXPECT_EQ(fake.calls()[0].method, "YinSiZhengCe");
    }
}
