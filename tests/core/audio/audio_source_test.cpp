// The AudioSource component on the engine's audio device.
#include <gtest/gtest.h>

#include "core/audio/audio_module.h"
#include "core/audio/audio_source.h"
#include "core/kernel/reflect.h"
#include "core/kernel/scene_manager.h"
#include "support/test_engine.h"

using testing_support::TestEngine;

namespace {

// A 440 Hz sine at 44100 samples per second with a peak of 0.5; 0.5 s gives 22050 samples. The
// cast is needed because the result points to a const clip while this returns a pointer to a
// mutable one.
std::shared_ptr<core::AudioClip> tone(const char* name, double seconds) {
    std::vector<float> samples(static_cast<std::size_t>(44100 * seconds));
    for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5f * std::sin(i * 2 * 3.14159265 * 440 / 44100);
    auto r = core::AudioClip::fromFloatSamples(name, 44100, 1, samples);
    return std::const_pointer_cast<core::AudioClip>(r.clip);
}

}  // namespace

// The scene gives the source a volume of 0.5, and both setters run after the shot has started, so
// the voice must follow to 0.25 and 2.3. The history entry records the start and stays at pitch 1.
TEST(AudioSource, PitchAndVolumeReachOneShotsAlreadyPlaying) {
    TestEngine t;
    core::installAudio(t.engine(), core::AudioDevice::openLoopback(t->log()));
    t->assets().add<core::AudioClip>("jump", tone("jump", 1.0));
    t.loadScene(R"({"objects": [{"name": "GameController", "components": [{"type": "AudioSource", "volume": 0.5}]}]})");
    auto* source = t.object("GameController").getComponent<core::AudioSource>();
    ASSERT_NE(source, nullptr);
    core::AssetRef<core::AudioClip> jump{"jump", t->assets().get<core::AudioClip>("jump")};
    source->playOneShot(jump);
    source->setPitch(2.3f);
    source->setVolume(0.25f);
    auto voices = source->player()->voices();
    // Must be an ASSERT, since the next lines index the first voice.
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_FLOAT_EQ(voices[0].pitch, 2.3f);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.25f);
    ASSERT_EQ(source->player()->history().size(), 1u);
    EXPECT_FLOAT_EQ(source->player()->history()[0].pitch, 1.0f) << "the history keeps the pitch at start";
    source->stop();
    EXPECT_FALSE(source->isPlaying());
}

// The message has to lead with the file name passed to loadFromJson and the JSON path of the bad
// field, so a scene's author can find it.
TEST(AudioSource, MissingSoundInSceneDataIsAnErrorOfThatField) {
    TestEngine t;
    core::installAudio(t.engine(), core::AudioDevice::openNull(t->log()));
    EXPECT_FALSE(t->scenes().loadFromJson("S", R"({"objects": [{"components": [{"type": "AudioSource", "clip": "nothing"}]}]})",
                                          "scenes/S.json"));
    ASSERT_FALSE(t->scenes().lastErrors().empty());
    EXPECT_NE(t->scenes().lastErrors()[0].find("scenes/S.json: /objects/0/components/0/clip: asset \"nothing\""),
              std::string::npos)
        << t->scenes().lastErrors()[0];
}

// No audio is installed here, so the calls must do nothing rather than fail.
TEST(AudioSource, WithoutAnAudioSystemASourceIsSilentNotBroken) {
    TestEngine t;
    auto& source = t.scene().createObject("Quiet").addComponent<core::AudioSource>();
    source.play();
    source.setPitch(2);
    EXPECT_FALSE(source.isPlaying());
}

TEST(AudioSource, AOneShotKeepsItsSoundWhileItPlays) {
    TestEngine t;
    auto& audio = core::installAudio(t.engine(), core::AudioDevice::openLoopback(t->log()));
    t->assets().add<core::AudioClip>("land", tone("land", 0.5));
    auto& source = t.scene().createObject("Source").addComponent<core::AudioSource>();
    source.playOneShot(core::AssetRef<core::AudioClip>{"land", t->assets().get<core::AudioClip>("land")});
    // Room for 4410 stereo frames, overwritten on each pass.
    std::vector<float> mix(2 * 4410);
    // Three passes of 0.1 s reach 0.3 s of the 0.5 s clip, so the voice must still be playing
    // afterwards, although the AssetRef given to playOneShot was a temporary that is already gone.
    for (int i = 0; i < 3; ++i) {
        audio.device().update(0.1);
        audio.device().renderSamples(mix.data(), 4410);
    }
    EXPECT_TRUE(source.isPlaying());
    EXPECT_EQ(t.logCount("sound buffer"), 0u) << "the voice's buffer must not be freed under it";
}
