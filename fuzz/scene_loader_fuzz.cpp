// Scene data from outside: any bytes must give a loaded scene or clear
// errors, never a crash, and a loaded scene must survive being played.
//
// A loaded scene is resumed and its jump control held and let go in a fixed
// pattern, for up to kMaxFrames frames: enough for routines, clips, physics,
// landings and game overs to run on what the input set up. A scene that has
// gone idle (no routine waiting, no clip playing, nothing moving for
// kIdleFrames frames) ends early, so inputs that build nothing stay cheap.
#include <cstdint>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "core/anim/animation.h"
#include "fuzz/fuzz_engine.h"

namespace {

constexpr int kMaxFrames = 360;  // six seconds of game time
constexpr int kIdleFrames = 30;

// Whether the frame just run changed nothing: no routine is waiting, no clip
// is playing and every active object is where the last frame left it.
class IdleWatch {
public:
    bool idleAfter(core::Engine& engine) {
        bool still = engine.routines().running() == 0;
        std::unordered_map<const core::SceneObject*, core::Vec3> now;
        engine.scene().forEachObject([&](core::SceneObject& o) {
            if (!o.activeInHierarchy()) return;
            const core::Vec3 p = o.position();
            now.emplace(&o, p);
            if (!still) return;
            if (auto* anim = o.getComponent<core::Animation>(); anim && anim->isPlaying()) still = false;
            const auto before = last_.find(&o);
            // Compared as bits: NaN stays NaN, and a position that became NaN is a change.
            if (before == last_.end() || std::memcmp(&before->second, &p, sizeof p) != 0) still = false;
        });
        if (now.size() != last_.size()) still = false;
        last_ = std::move(now);
        quietFrames_ = still ? quietFrames_ + 1 : 0;
        return quietFrames_ >= kIdleFrames;
    }

private:
    std::unordered_map<const core::SceneObject*, core::Vec3> last_;
    int quietFrames_ = 0;
};

// Sends `message` to the object tagged "GameController", if there is one.
void tellController(core::Engine& engine, const char* message) {
    if (core::SceneObject* o = engine.scene().findWithTag("GameController"))
        o->sendMessage(message, {}, core::SendMode::DontRequireReceiver);
}

void play(core::Engine& engine) {
    IdleWatch watch;
    for (int frame = 0; frame < kMaxFrames; ++frame) {
        // Every run starts paused; jumps of growing charge, one a second.
        const int phase = frame % 60, hold = 4 + 6 * (frame / 60);
        if (phase == 1) tellController(engine, "Unpause");
        if (phase == 5) tellController(engine, "StartJump");
        if (phase == 5 + hold) tellController(engine, "EndJump");
        engine.step(1);
        if (watch.idleAfter(engine)) return;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static auto engine = [] {
        // The session loads the shipped project's sorting layers, input map
        // and scene list, so that the shipped scenes in the corpus load as
        // they do in the game.
        return fuzzing::makeEngine();
    }();
    engine->log().setEnabled(true);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (engine->scenes().loadFromJson("Fuzz", text, "scenes/Fuzz.json")) play(*engine);
    // Start the next input from an empty scene so objects never pile up.
    engine->scenes().loadFromJson("Empty", R"({"objects": []})");
    engine->time().setTimeScale(1);
    engine->step(1);
    return 0;
}
