// Sound switches, the music object that outlives scene loads, and the
// sound-list player.
#include <cmath>
#include <string>
#include <variant>

#include <gtest/gtest.h>

#include "core/audio/audio_source.h"
#include "core/random/random.h"
#include "core/render/render_system.h"
#include "core/render/sprite.h"
#include "core/kernel/reflect.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_image.h"
#include "menu_test_support.h"
#include "progress/stored_keys.h"
#include "support/game.h"

using menus_test::MenuEngine;
using Pillarleap::Keys::SoundVolume;

namespace {

// A target tagged "GameController" with the given volume and a switch on it
// whose image's material is tinted, so that its colour must come from there.
std::string switchScene(float targetVolume) {
    // std::to_string writes six decimals, so 0.7f becomes "0.700000" and reads back as the same
    // float, which the exact comparisons below depend on. The image's own colour is white, so a
    // tint seen later comes from the material.
    return R"({"objects": [
      {"name": "Controller", "tag": "GameController",
       "components": [{"type": "AudioSource", "clip": "loop", "volume": )" +
           std::to_string(targetVolume) + R"(}]},
      {"name": "Switch", "components": [
        {"type": "UIImage", "materialColor": [0.2, 0.4, 0.6, 1], "color": [1, 1, 1, 1]},
        {"type": "PLPToggleSound"}]}
    ]})";
}

struct Switches {
    MenuEngine m;
    Switches() {
        m.addClip("loop");
        m.addClip("blip");
    }
    void load(const std::string& json, const char* name = "Test") { m->loadScene(json, name); }
    void press(const char* object = "Switch") { m->object(object).sendMessage("ToggleSound"); }
    float alpha(const char* object = "Switch") { return m->object(object).getComponent<core::UIImage>()->color.a; }
    float volume(const char* object = "Controller") {
        return m->object(object).getComponent<core::AudioSource>()->getVolume();
    }
    // The stored float; NaN when the key is absent or not a float.
    float stored(std::string_view key = SoundVolume) {
        const core::PrefValue* v = m.store->find(key);
        // NaN is equal to nothing, itself included, so an exact comparison with a missing or
        // wrongly typed key fails for any expected value.
        return v && std::holds_alternative<float>(*v) ? std::get<float>(*v) : NAN;
    }
};

}  // namespace

TEST(SoundSwitch, FreshStoreStoresTheTargetsVolumeAndPressesFlipIt) {
    Switches s;
    // No step follows before the checks: loading alone wakes the switch, which takes its state
    // from the target's volume because the key is absent, and writes it.
    s.load(switchScene(1));
    EXPECT_EQ(s.stored(), 1.0f) << "the first wake-up stores the state";
    EXPECT_EQ(s.alpha(), 1.0f);
    const core::Color tint = s.m->object("Switch").getComponent<core::UIImage>()->color;
    EXPECT_EQ(tint, (core::Color{0.2f, 0.4f, 0.6f, 1})) << "red, green and blue come from the material";

    // Each press stores 1 minus the state and gives the target the same value: 1 becomes 0, then 1
    // again.
    s.press();
    EXPECT_EQ(s.stored(), 0.0f);
    EXPECT_EQ(s.volume(), 0.0f);
    EXPECT_EQ(s.alpha(), 0.5f);
    s.press();
    EXPECT_EQ(s.stored(), 1.0f);
    EXPECT_EQ(s.volume(), 1.0f);
    EXPECT_EQ(s.alpha(), 1.0f);
}

TEST(SoundSwitch, PartialVolumeFlipsInThirtyTwoBitFloats) {
    Switches s;
    s.load(switchScene(0.7f));
    EXPECT_EQ(s.stored(), 0.7f);
    EXPECT_EQ(s.alpha(), 0.5f) << "only a state of exactly 1 is drawn at full opacity";
    s.press();
    // The flip is 1 - x, not a change between 0 and 1. 1 - 0.7f is exact in a float, about 0.3,
    // and so is the way back, which is why the second press must give exactly 0.7f.
    const float once = 1.0f - 0.7f;
    EXPECT_EQ(s.stored(), once);
    EXPECT_EQ(s.volume(), once);
    EXPECT_EQ(s.alpha(), 0.5f);
    s.press();
    EXPECT_EQ(s.stored(), 1.0f - once);
    EXPECT_EQ(s.stored(), 0.7f);
    EXPECT_EQ(s.volume(), 0.7f);
}

TEST(SoundSwitch, StateCarriesAcrossASceneLoadBeforeAnySetUp) {
    Switches s;
    s.load(switchScene(1), "First");
    s.m->step();
    s.press();
    ASSERT_EQ(s.stored(), 0.0f);

    // The second scene's sound-list player plays at its set-up; by then the
    // switch, which comes after it in the file, has already muted the source.
    s.load(R"({"objects": [
      {"name": "Jingle", "components": [{"type": "PLPPlaySound", "audioList": ["blip"]}]},
      {"name": "Controller", "tag": "GameController", "components": [{"type": "AudioSource", "volume": 1}]},
      {"name": "Switch", "components": [{"type": "UIImage"}, {"type": "PLPToggleSound"}]}
    ]})",
           "Second");
    // No step has run since the load, and the file gives the source a volume of 1, so the 0 can
    // only come from the stored state applied at wake-up.
    EXPECT_EQ(s.volume(), 0.0f) << "muted as soon as the switch wakes";
    EXPECT_EQ(s.alpha(), 0.5f);
    s.m->step();
    auto* source = s.m->object("Controller").getComponent<core::AudioSource>();
    // A muted clip is still recorded as played. The volume kept in its record shows that the
    // muting came before the player's set-up.
    ASSERT_EQ(source->player()->history().size(), 1u);
    EXPECT_EQ(source->player()->history()[0].volume, 0.0f);
}

TEST(SoundSwitch, TwoSwitchesWithTheirOwnKeysAreIndependent) {
    Switches s;
    s.load(R"({"objects": [
      {"name": "Controller", "tag": "GameController", "components": [{"type": "AudioSource"}]},
      {"name": "Music", "tag": "Music", "components": [{"type": "AudioSource"}]},
      {"name": "SoundSwitch", "components": [{"type": "UIImage"}, {"type": "PLPToggleSound"}]},
      {"name": "MusicSwitch", "components": [{"type": "UIImage"},
        {"type": "PLPToggleSound", "soundObjectTag": "Music", "playerPref": "MusicVolume"}]}
    ]})");
    // SoundSwitch sets neither tag nor key and so falls back to "GameController" and SoundVolume,
    // while MusicSwitch names its own. A press may touch only the source and key of its own
    // switch.
    s.press("SoundSwitch");
    EXPECT_EQ(s.volume("Controller"), 0.0f);
    EXPECT_EQ(s.volume("Music"), 1.0f);
    EXPECT_EQ(s.stored("MusicVolume"), 1.0f);
    EXPECT_EQ(s.alpha("MusicSwitch"), 1.0f);
    s.press("MusicSwitch");
    EXPECT_EQ(s.volume("Music"), 0.0f);
    EXPECT_EQ(s.stored("MusicVolume"), 0.0f);
    EXPECT_EQ(s.stored(SoundVolume), 0.0f);
    s.press("SoundSwitch");
    EXPECT_EQ(s.volume("Controller"), 1.0f);
    EXPECT_EQ(s.volume("Music"), 0.0f);
}

TEST(SoundSwitch, KeepsItsTargetUntilTheTargetIsDestroyed) {
    Switches s;
    s.load(switchScene(1));
    s.m->step();
    auto& newcomer = s.m->scene().createObject("Newcomer");
    newcomer.setTag("GameController");
    // The newcomer carries the same tag but arrives after the first target was found. Its volume
    // starts at 1, so a press that reached it would show.
    auto& second = newcomer.addComponent<core::AudioSource>();
    s.press();
    EXPECT_EQ(s.volume(), 0.0f);
    EXPECT_EQ(second.getVolume(), 1.0f) << "a target found once stays in use";

    s.m->object("Controller").destroy();
    s.m->step();
    // The stored state is 0 here, so this press sets 1, which is also the volume the newcomer
    // already had. Only the second press, down to 0, shows that the switch has really taken it
    // over.
    s.press();
    EXPECT_EQ(second.getVolume(), 1.0f) << "1 − 0 = 1 now applies to the next tagged object";
    s.press();
    EXPECT_EQ(second.getVolume(), 0.0f);
}

TEST(SoundSwitch, WithoutATargetItStillStoresAndShows) {
    Switches s;
    s.m.store->setFloat(SoundVolume, 0);
    // The empty tag leaves the switch without a target, so the 0 already in the store decides its
    // state: half alpha at wake-up, then 1 - 0 = 1 after the press.
    s.load(R"({"objects": [{"name": "Switch", "components": [{"type": "UIImage"},
                {"type": "PLPToggleSound", "soundObjectTag": ""}]}]})");
    EXPECT_EQ(s.alpha(), 0.5f);
    s.press();
    EXPECT_EQ(s.stored(), 1.0f);
    EXPECT_EQ(s.alpha(), 1.0f);
    s.m->object("Switch").sendMessage("StartSound");
    EXPECT_EQ(s.m->logCount("StartSound"), 0u) << "answered, and quietly does nothing";
}

// The off state is also shown by a crossed-out icon: on the image of `icon`
// (the switch's own when unset), whatever state the switch wakes up in.
TEST(SoundSwitch, AnOffSpriteShowsOnTheIconWhileTheStateIsNotOne) {
    const struct {
        const char* name;
        const char* settings;  // extra settings of the switch
        float stored;
        const char* shows;     // the object whose image swaps
        const char* asWoken;   // its sprite after wake-up, then after each of two presses
        const char* pressed;
    } cases[] = {
        {"icon named, woken on", R"("icon": "Switch/Icon", "offSprite": "crossed")", 1, "Switch/Icon", "speaker",
         "crossed"},
        {"icon named, woken off", R"("icon": "Switch/Icon", "offSprite": "crossed")", 0, "Switch/Icon", "crossed",
         "speaker"},
        {"own image", R"("offSprite": "crossed")", 1, "Switch", "button", "crossed"},
        {"no off sprite", R"("icon": "Switch/Icon")", 1, "Switch/Icon", "speaker", "speaker"},
    };
    for (const auto& c : cases) {
        Switches s;
        // The scene names these sprites, so they have to be among the assets before it loads. The
        // name given to fromImage is what the test reads back as sprite.name.
        for (const char* name : {"button", "speaker", "crossed"}) {
            s.m.engine().assets().add<core::Sprite>(name, core::Sprite::fromImage(core::Image(4, 4), 100, name));
        }
        s.m.store->setFloat(SoundVolume, c.stored);
        // Wrapping the first literal in std::string makes the joins string additions; a literal
        // plus the const char* settings would not compile. The settings are pasted in as raw JSON
        // after the type's comma and so need none of their own in front.
        s.load(std::string(R"({"objects": [
          {"name": "Controller", "tag": "GameController", "components": [{"type": "AudioSource"}]},
          {"name": "Switch", "components": [{"type": "UIImage", "sprite": "button"},
            {"type": "PLPToggleSound", )") + c.settings + R"(}],
           "children": [{"name": "Icon", "components": [{"type": "UIImage", "sprite": "speaker"}]}]}
        ]})");
        const auto sprite = [&](const char* path) {
            return s.m->object(path).getComponent<core::UIImage>()->sprite.name;
        };
        EXPECT_EQ(sprite(c.shows), c.asWoken) << c.name;
        s.press();
        EXPECT_EQ(sprite(c.shows), c.pressed) << c.name << ", pressed once";
        s.press();
        EXPECT_EQ(sprite(c.shows), c.asWoken) << c.name << ", pressed twice";
        if (std::string(c.shows) != "Switch") {
            EXPECT_EQ(sprite("Switch"), "button") << c.name << ": the button stays";
        }
        EXPECT_EQ(s.alpha(), c.stored == 1 ? 1.0f : 0.5f) << c.name << ": the button still fades when off";
    }
}

// The shipped menus draw the cross: the sound icon's X beside the speaker and
// the music icon's bar through the note, each at a spot the "on" icon leaves
// clear, over the button's colour.
TEST(SoundSwitch, TheShippedSwitchesDrawTheirCrossWhenOff) {
    const struct {
        const char* scene;
        const char* button;
        // The floating-point divisor in the cases matters: 106 / 128 in integers would be 0, while
        // 106 / 128.0f is about 0.828, so on an icon 100 wide the point lies about 82 pixels in
        // from the left edge.
        float u, v;  // a point of the cross, as a fraction of the icon's rectangle
    } cases[] = {
        {"MainMenu", "MenuCanvas/BottomBar/ButtonSound", 106 / 128.0f, 50 / 128.0f},
        {"MainMenu", "MenuCanvas/BottomBar/ButtonMusic", 30 / 128.0f, 30 / 128.0f},
        {"Game", "PauseCanvas/Panel/ButtonSound", 106 / 128.0f, 78 / 128.0f},
        {"Game", "PauseCanvas/Panel/ButtonMusic", 98 / 128.0f, 98 / 128.0f},
    };
    for (const auto& c : cases) {
        testing_support::Game g(testing_support::TestGame::shipped().size(1080, 1920));
        g.start(c.scene);
        g->setRendering(true);
        const std::string icon = std::string(c.button) + "/Icon";
        // The step draws a frame with the latest state, so it has to come before the pixels are
        // read. The rectangle is looked up after it as well, and the casts cut the point down to a
        // whole pixel.
        const auto pixel = [&] {
            g.step();
            const core::Rect r = g.rectOf(icon);
            const core::Image image = g->system<core::RenderSystem>()->device().readPixels();
            return image.at(static_cast<int>(r.x + r.w * c.u), static_cast<int>(r.y + r.h * c.v));
        };
        const auto white = [](core::Rgba8 p) { return p.r > 235 && p.g > 235 && p.b > 235; };
        const core::Rgba8 on = pixel();
        EXPECT_FALSE(white(on)) << c.scene << " " << c.button << ": clear while on";
        g.findAny(c.button)->sendMessage("ToggleSound");
        EXPECT_TRUE(white(pixel())) << c.scene << " " << c.button << ": the cross while off";
        g.findAny(c.button)->sendMessage("ToggleSound");
        EXPECT_EQ(pixel(), on) << c.scene << " " << c.button << ": on again";
    }
}

TEST(SoundSwitch, StartSoundPlaysTheTargetsOwnClip) {
    Switches s;
    s.load(switchScene(1));
    s.m->object("Switch").sendMessage("StartSound");
    auto* source = s.m->object("Controller").getComponent<core::AudioSource>();
    ASSERT_EQ(source->player()->history().size(), 1u);
    EXPECT_EQ(source->player()->history()[0].clipName, "loop");
    EXPECT_FALSE(source->player()->history()[0].oneShot);
}

// The music object across scene loads: scenes Menu and Game of the test data
// both hold a copy tagged "Music" playing the looped clip "music".
TEST(GlobalMusic, OneMusicObjectLivesOnAcrossLoadsWithoutARestart) {
    core::EngineConfig config;
    config.dataRoot = menus_test::menuData();
    MenuEngine m(std::move(config));
    m.addClip("music");
    ASSERT_TRUE(m->engine().scenes().loadProject().empty());
    ASSERT_TRUE(m->engine().scenes().loadNow("Menu"));
    m->step();
    const core::ObjectRef first = m->scene().findWithTag("Music");
    ASSERT_TRUE(first);
    // This pointer is used after further loads, which holds only as long as its object is the one
    // that survives them.
    auto* source = first->getComponent<core::AudioSource>();
    ASSERT_EQ(source->player()->history().size(), 1u);

    // Both scenes bring a copy of their own, so each load puts a second music object beside the
    // first, and going back to Menu repeats this with the scene the first one came from.
    for (const char* next : {"Game", "Menu"}) {
        m->object("Navigator").sendMessage("LoadLevel", std::string(next));
        m->step(2);
        ASSERT_EQ(m->engine().scenes().currentName(), next);
        const auto alive = m->scene().findAllWithTag("Music");
        ASSERT_EQ(alive.size(), 1u) << "after loading " << next;
        EXPECT_EQ(first, alive[0]) << "the earlier music object is the one kept";
        EXPECT_EQ(source->player()->history().size(), 1u) << "the music was never restarted";
        EXPECT_TRUE(source->isPlaying());
    }
}

TEST(GlobalMusic, ASceneWithTwoMusicObjectsAndNoneAliveLosesBoth) {
    MenuEngine m;
    m->loadScene(R"({"objects": [
      {"name": "MusicA", "tag": "Music", "components": [{"type": "PLPGlobalMusic"}]},
      {"name": "MusicB", "tag": "Music", "components": [{"type": "PLPGlobalMusic"}]}
    ]})");
    m->step();
    // Neither object is left from an earlier load, so nothing sets one of them above the other,
    // and both give way.
    EXPECT_TRUE(m->scene().findAllWithTag("Music").empty());
}

TEST(GlobalMusic, ALoneMusicObjectStays) {
    MenuEngine m;
    m->loadScene(R"({"objects": [{"name": "Music", "tag": "Music", "components": [{"type": "PLPGlobalMusic"}]}]})");
    m->step();
    ASSERT_EQ(m->scene().findAllWithTag("Music").size(), 1u);
    EXPECT_TRUE(m->scene().survivesLoads(m->object("Music")));
}

namespace {

// A shared source tagged "GameController" and a player of three clips.
std::string playerScene(const std::string& settings) {
    // The settings go inside the component right after audioList, so a non-empty value must start
    // with a comma. It may repeat audioList, and the later value then has to win, as the
    // empty-list case expects.
    return R"({"objects": [
      {"name": "Controller", "tag": "GameController", "components": [{"type": "AudioSource", "volume": 0.8}]},
      {"name": "Jingle", "components": [{"type": "PLPPlaySound", "audioList": ["a", "b", "c"])" +
           settings + R"(}]}]})";
}

struct Jingles {
    MenuEngine m;
    // The configuration is passed in because the engine needs its seed when it is built. The clips
    // are then added before a scene can name them.
    explicit Jingles(core::EngineConfig config = {}) : m(std::move(config)) {
        for (const char* n : {"a", "b", "c"}) m.addClip(n);
    }
    core::AudioSource& source() { return *m->object("Controller").getComponent<core::AudioSource>(); }
    std::vector<std::string> played() {
        std::vector<std::string> names;
        for (const auto& r : source().player()->history()) names.push_back(r.clipName);
        return names;
    }
    // Without an argument the value is empty and the player picks the clip itself; a number picks
    // the clip by its index, counted from 0.
    void send(const core::Value& arg = {}) { m->object("Jingle").sendMessage("PlaySound", arg); }
};

}  // namespace

TEST(PlaySound, AtStartPlaysTheClipAtFloorOfDrawTimesCount) {
    const std::vector<std::string> names{"a", "b", "c"};
    std::vector<int> seen(3, 0);
    for (std::uint32_t seed = 1; seed <= 12; ++seed) {
        // A second generator with the engine's seed foretells the draw, provided the clip choice
        // is the first draw the engine makes. A draw of 0.5 gives 0.5 * 3 = 1.5 and so index 1,
        // clip "b".
        core::Random draw(seed);
        const auto expected = static_cast<std::size_t>(std::floor(draw.value() * 3.0f));
        ++seen[expected];
        core::EngineConfig config;
        config.seed = seed;
        Jingles j(std::move(config));
        j.m->loadScene(playerScene(""));
        j.m->step(3);
        EXPECT_EQ(j.played(), std::vector<std::string>{names[expected]}) << "seed " << seed;
        ASSERT_EQ(j.source().player()->history().size(), 1u);
        EXPECT_TRUE(j.source().player()->history()[0].oneShot);
        EXPECT_FLOAT_EQ(j.source().player()->history()[0].volume, 0.8f) << "at full volume scale";
    }
    // Unless the twelve seeds reach all three clips, the loop above would say nothing about some
    // of them.
    for (int i = 0; i < 3; ++i) EXPECT_GT(seen[static_cast<std::size_t>(i)], 0) << "the seeds reach clip " << i;
}

TEST(PlaySound, WithoutPlayOnStartNothingPlaysUntilCalled) {
    Jingles j;
    j.m->loadScene(playerScene(R"(, "playOnStart": false)"));
    j.m->step(3);
    EXPECT_TRUE(j.played().empty());
    j.send();
    EXPECT_EQ(j.played().size(), 1u);
}

TEST(PlaySound, ByIndexPlaysThatClipAndOutOfRangePlaysNothing) {
    Jingles j;
    j.m->loadScene(playerScene(R"(, "playOnStart": false)"));
    j.send(1);
    EXPECT_EQ(j.played(), std::vector<std::string>{"b"});
    // 3 is the first index past the list and -1 the first below it. Neither is clamped or wrapped,
    // so the history stays as it was.
    j.send(3);
    j.send(-1);
    EXPECT_EQ(j.played(), std::vector<std::string>{"b"});
    j.send(2.0f);
    EXPECT_EQ(j.played(), (std::vector<std::string>{"b", "c"})) << "a whole real reaches the index";
    j.send(std::string("loud"));
    EXPECT_EQ(j.played().size(), 2u);
    // The text argument is refused with one log line; the count of exactly 1 also shows that the
    // out-of-range indices before it did not log this message.
    EXPECT_EQ(j.m->logCount("PlaySound expects"), 1u) << ::testing::PrintToString(j.m->logLines());
}

TEST(PlaySound, EmptyTagOrEmptyListPlaysNothingInBothForms) {
    for (const char* settings : {R"(, "audioSourceTag": "")", R"(, "audioList": [])"}) {
        Jingles j;
        j.m->loadScene(playerScene(settings));
        // The step gives play-on-start its turn, so three ways of playing are covered: at start,
        // on a call without an argument, and by index 0, which an empty list does not have.
        j.m->step();
        j.send();
        j.send(0);
        EXPECT_TRUE(j.played().empty()) << settings;
    }
}

TEST(PlaySound, PlaysAtWhateverPitchTheSourceHasAndLeavesIt) {
    Jingles j;
    j.m->loadScene(playerScene(R"(, "playOnStart": false)"));
    // A pitch other than the ordinary 1 is set, so that a player which reset it or chose its own
    // would show up in the history or on the source afterwards.
    j.source().setPitch(1.7f);
    j.send(0);
    ASSERT_EQ(j.source().player()->history().size(), 1u);
    EXPECT_FLOAT_EQ(j.source().player()->history()[0].pitch, 1.7f);
    EXPECT_FLOAT_EQ(j.source().getPitch(), 1.7f);
}
