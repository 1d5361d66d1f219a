// The shipped game with one setting of its data made meaningless or extreme:
// either the load refuses it, naming the file and the field, or the game
// plays hundreds of frames on it without a non-finite time reaching any
// animation curve (where an index past the last key would be read).
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "core/anim/animation.h"
#include "core/kernel/scene_manager.h"
#include "support/game.h"
#include "support/temp_dir.h"

namespace {

struct BadSetting {
    const char* name;
    const char* file;     // below data/
    const char* pointer;  // JSON pointer into that file
    nlohmann::json value;
    bool refused;         // else the game must play on it
};

void PrintTo(const BadSetting& c, std::ostream* os) { *os << c.name; }

// A copy of the shipped data with the one setting changed.
void copyWithSetting(const std::filesystem::path& to, const BadSetting& c) {
    std::filesystem::copy(PL_SOURCE_DATA, to, std::filesystem::copy_options::recursive);
    const std::filesystem::path file = to / c.file;
    nlohmann::json doc;
    std::ifstream(file) >> doc;
    const nlohmann::json::json_pointer at(c.pointer);
    // The setting is replaced, or added where the data leaves it at its default.
    ASSERT_TRUE(doc.contains(at.parent_pointer())) << c.file << " has nothing at " << at.parent_pointer()
                                                   << "; the fixture is out of date";
    doc[at] = c.value;
    std::ofstream(file, std::ios::trunc) << doc.dump(1);
}

// The first enabled animation state whose time within its clip is not a
// finite number, described; empty when there is none.
std::string nonFiniteClipTime(core::Engine& engine) {
    std::string found;
    engine.scene().forEachObject([&](core::SceneObject& o) {
        if (!found.empty() || !o.activeInHierarchy()) return;
        if (auto* anim = o.getComponent<core::Animation>())
            for (const auto& s : anim->states())
                if (s->enabled && !std::isfinite(s->clipTime()))
                    found = o.path() + " clip " + s->name() + " at " + std::to_string(s->time) + " speed " +
                            std::to_string(s->speed);
    });
    return found;
}

class MeaninglessSetting : public testing::TestWithParam<BadSetting> {};

TEST_P(MeaninglessSetting, IsRefusedNamingTheFieldOrPlaysWithoutANonFiniteClipTime) {
    const BadSetting& c = GetParam();
    testing_support::TempDir dir("pl-settings");
    const std::filesystem::path data = dir.path() / "data";
    copyWithSetting(data, c);
    if (HasFatalFailure()) return;
    testing_support::Game game(testing_support::TestGame::shipped(data.string()).seed(7));
    core::Engine* engine = &game.engine();
    const bool loaded = engine->scenes().loadNow("Game");
    std::string errors;
    for (const auto& e : engine->scenes().lastErrors()) errors += e + "\n";
    if (c.refused) {
        ASSERT_FALSE(loaded) << "the scene loaded with " << c.pointer << " = " << c.value.dump();
        // The field is the last step of the pointer; the error names it and its file.
        const std::string pointer = c.pointer;
        EXPECT_NE(errors.find(c.file), std::string::npos) << errors;
        EXPECT_NE(errors.find(pointer.substr(0, pointer.rfind('/'))), std::string::npos) << errors;
        EXPECT_NE(errors.find(pointer.substr(pointer.rfind('/'))), std::string::npos) << errors;
        return;
    }
    ASSERT_TRUE(loaded) << errors;
    engine->step();
    // Jumps of several charges, so that routines, physics and the landing
    // and falling clips all run; a game over restarts the scene.
    for (int frame = 0; frame < 900; ++frame) {
        const int phase = frame % 100, hold = 5 + 7 * (frame / 100);
        core::SceneObject* now = engine->scene().findWithTag("GameController");
        ASSERT_NE(now, nullptr) << "frame " << frame;
        if (phase == 0) now->sendMessage("Unpause");  // also after a restart
        if (phase == 10) now->sendMessage("StartJump");
        if (phase == 10 + hold) now->sendMessage("EndJump");
        if (core::SceneObject* over = engine->scene().find("GameOverCanvas"); over && over->activeInHierarchy())
            now->sendMessage("Restart");
        engine->step();
        const std::string bad = nonFiniteClipTime(*engine);
        ASSERT_TRUE(bad.empty()) << "frame " << frame << ": " << bad;
    }
}

INSTANTIATE_TEST_SUITE_P(
    ShippedGame, MeaninglessSetting,
    testing::Values(
        BadSetting{"NegativeColumnFriction", "templates/Column.json", "/components/0/friction", -1, true},
        BadSetting{"NegativeCharacterFriction", "scenes/Game.json", "/objects/2/components/1/friction", -1, true},
        BadSetting{"ZeroViewSize", "scenes/Game.json", "/objects/1/children/0/components/0/orthographicSize", 0, true},
        BadSetting{"NegativeViewSize", "scenes/Game.json", "/objects/1/children/0/components/0/orthographicSize", -9,
                   true},
        BadSetting{"CameraSpeedBeyondAReal", "scenes/Game.json", "/objects/0/components/1/cameraSpeed", 1e39, true},
        // Past the physical range Box2D is built for: it would end the game in an assertion.
        BadSetting{"ColumnColliderOfAHundredQuintillionUnits", "templates/Column.json", "/components/0/size",
                   {1.75, 1e20}, true},
        BadSetting{"ColumnColliderFarFromItsColumn", "templates/Column.json", "/components/0/offset", {0, -1e20}, true},
        BadSetting{"CharacterColliderJustPastTheRange", "scenes/Game.json", "/objects/2/components/1/size",
                   {10001, 1}, true},
        // Every particle is simulated and drawn each frame.
        BadSetting{"BurstOfTenMillionParticles", "scenes/Game.json", "/objects/2/children/1/components/0/burst",
                   10000000, true},
        BadSetting{"RoomForTwoHundredMillionParticles", "scenes/Game.json",
                   "/objects/2/children/1/components/0/maxParticles", 200000000, true},
        BadSetting{"ParticlesAtARateBeyondAnInt", "scenes/Game.json", "/objects/2/children/1/components/0/rate", 1e30,
                   true},
        // A scale takes the character's shape past the range: held to it, and played.
        BadSetting{"CharacterScaledAHundredQuintillionTimes", "scenes/Game.json", "/objects/2/scale", {1e20, 1e20, 1},
                   false},
        // Finite, so they load; products of them overflow.
        BadSetting{"HugeBackgroundSpeed", "scenes/Game.json",
                   "/objects/0/components/1/loopingBackground/2/animationSpeed", -3e38, false},
        BadSetting{"HugeCameraSpeed", "scenes/Game.json", "/objects/0/components/1/cameraSpeed", 3e38, false},
        BadSetting{"CharacterFarAway", "scenes/Game.json", "/objects/2/position/0", -3e38, false},
        BadSetting{"CameraFarAway", "scenes/Game.json", "/objects/1/position/0", 3e38, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
