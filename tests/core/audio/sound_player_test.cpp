/*
 * Plays generated sine clips through SoundPlayer on an AudioDevice and checks both what the player
 * reports and what reaches the mix. The RenderedPlayer tests use a loopback device: rendering
 * samples is what moves their sounds on, and the rendered left channel is then measured for
 * length, pitch and loudness. The PlayerOnEveryDevice tests check voices, history and pool limits
 * on a null and a loopback device alike, and let time pass through advance(). Each test builds its
 * players on the fixture's device, so players on one device share its voice pool and its log.
 */
#include "core/audio/sound_player.h"

#include <gtest/gtest.h>

#include "support/param_name.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "core/audio/audio_clip.h"
#include "core/audio/audio_device.h"

namespace core {
namespace {

using testing::QuietLog;
using testing::renderLeft;
using testing::sineClip;
using testing::soundEnd;
using testing::testRate;
using testing::zeroCrossingHertz;

// Keeps the order in which voices() lists them, so a comparison with a list of names checks order
// as well as content.
std::vector<std::string> names(const std::vector<VoiceInfo>& voices) {
    std::vector<std::string> result;
    for (const VoiceInfo& v : voices) result.push_back(v.clipName);
    return result;
}

// What the mix sounds like is only observable on the loopback device.
class RenderedPlayer : public ::testing::Test {
protected:
    // The measurements need rendered samples, so a device of another kind ends the set-up here and
    // prints the log's lines. A fatal failure in SetUp also keeps the test body from running.
    void SetUp() override {
        device = AudioDevice::openLoopback(log, testRate);
        ASSERT_EQ(device->kind(), AudioDeviceKind::Loopback) << log.dump();
    }

    // Declared before the device so that it is destroyed after it: the device is opened with this
    // log.
    QuietLog log;
    std::unique_ptr<AudioDevice> device;
};

// Expected values are for a 440 Hz clip of 0.5 s: the frequency is multiplied by the pitch and the
// length divided by it, so pitch 2 gives 880 Hz for 0.25 s.
struct PitchCase {
    float pitch;
    double hertz;
    double seconds;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PitchCase; without it a failure would show the raw bytes of the case.
void PrintTo(const PitchCase& c, std::ostream* os) {
    *os << "pitch " << c.pitch << " -> " << c.hertz << " Hz for " << c.seconds << " s";
}

class PitchRendering : public RenderedPlayer, public ::testing::WithParamInterface<PitchCase> {};

TEST_P(PitchRendering, OneShotPlaysAtPitchForClipLengthOverPitch) {
    const PitchCase c = GetParam();
    SoundPlayer player(*device);
    player.setPitch(c.pitch);
    player.playOneShot(sineClip("tone", 440, 0.5));

    // The slowest case sounds for 1.0 s, so 1.5 s leaves silence after every case. That makes the
    // end measurable and lets the voice finish before isPlaying() is checked.
    const std::vector<float> mix = renderLeft(*device, 1.5);
    const double end = soundEnd(mix, testRate);
    EXPECT_NEAR(end, c.seconds, 0.01) << "pitch " << c.pitch;
    // The end is in seconds and the range in samples, hence the multiplication: 0.25 s becomes
    // about 11025 samples.
    const double hertz = zeroCrossingHertz(mix, testRate, 0, static_cast<std::size_t>(end * testRate));
    EXPECT_NEAR(hertz, c.hertz, c.hertz * 0.01) << "pitch " << c.pitch;
    EXPECT_FALSE(player.isPlaying());
}

INSTANTIATE_TEST_SUITE_P(Pitches, PitchRendering,
                         ::testing::Values(PitchCase{1, 440, 0.5}, PitchCase{2, 880, 0.25}, PitchCase{0.5f, 220, 1.0}),
                         testing_support::PrintedName{});

TEST_F(RenderedPlayer, PitchChangeReachesOneShotAlreadyPlaying) {
    SoundPlayer player(*device);
    player.playOneShot(sineClip("tone", 440, 0.5));
    // Uses up 0.1 s of the clip at pitch 1, which the position and the remaining length below are
    // worked out from.
    const std::vector<float> before = renderLeft(*device, 0.1);
    EXPECT_NEAR(zeroCrossingHertz(before, testRate, 0, before.size()), 440, 5);

    player.setPitch(2);
    const std::vector<VoiceInfo> voices = player.voices();
    ASSERT_EQ(voices.size(), 1u);
    // voices() shows the new pitch at once, before another sample is rendered.
    EXPECT_FLOAT_EQ(voices[0].pitch, 2);
    EXPECT_NEAR(voices[0].position, 0.1, 0.01);

    // 0.1 s of the clip went at pitch 1; the remaining 0.4 s now take 0.2 s.
    const std::vector<float> after = renderLeft(*device, 0.5);
    const double end = soundEnd(after, testRate);
    EXPECT_NEAR(end, 0.2, 0.01);
    // 44100 / 100 gives 441 samples, or 10 ms, left out so that the old pitch does not count
    // towards the measured frequency.
    const std::size_t settled = testRate / 100;  // past the mixer's pitch change
    EXPECT_NEAR(zeroCrossingHertz(after, testRate, settled, static_cast<std::size_t>(end * testRate)), 880, 9);
    // History keeps the pitch the sound started at.
    ASSERT_EQ(player.history().size(), 1u);
    EXPECT_FLOAT_EQ(player.history()[0].pitch, 1);
}

// The expected ratio is the volume, limited to the range 0 to 1, times the scale: 0.5 and 0.5 give
// 0.25, while volume 3 counts as 1.
struct VolumeCase {
    float volume;
    float scale;
    float expectedRatio;  // peak relative to volume 1, scale 1
};

void PrintTo(const VolumeCase& c, std::ostream* os) {
    *os << "volume " << c.volume << " scale " << c.scale << " -> " << c.expectedRatio << " of full";
}

class VolumeRendering : public RenderedPlayer, public ::testing::WithParamInterface<VolumeCase> {};

TEST_P(VolumeRendering, PeakFollowsVolumeTimesScale) {
    const VolumeCase c = GetParam();
    const auto clip = sineClip("tone", 440, 0.2);
    // The reference is rendered through the same device, so the clip's own 0.8 amplitude and the
    // device's gain cancel out in the ratio. Its 0.2 s clip ends within the 0.3 s rendered, so it
    // adds nothing to the second measurement.
    SoundPlayer reference(*device);
    reference.playOneShot(clip);
    const float full = testing::peak(renderLeft(*device, 0.3));
    // The peak is divided by later; a silent reference would make the ratio meaningless.
    ASSERT_GT(full, 0.3f);

    SoundPlayer player(*device);
    player.setVolume(c.volume);
    player.playOneShot(clip, c.scale);
    const float level = testing::peak(renderLeft(*device, 0.3));
    EXPECT_NEAR(level / full, c.expectedRatio, 0.02) << "volume " << c.volume << " scale " << c.scale;
}

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeRendering,
                         ::testing::Values(VolumeCase{0, 1, 0}, VolumeCase{1, 0, 0}, VolumeCase{0.5f, 1, 0.5f},
                                           VolumeCase{0.5f, 0.5f, 0.25f}, VolumeCase{3, 1, 1}),
                         testing_support::PrintedName{});

TEST_F(RenderedPlayer, VolumeChangeReachesOneShotAlreadyPlaying) {
    SoundPlayer player(*device);
    player.playOneShot(sineClip("tone", 440, 1.0));
    ASSERT_GT(testing::peak(renderLeft(*device, 0.1)), 0.3f);
    player.setVolume(0);
    // The reported volume changes at once, although the mix only follows as it is rendered.
    EXPECT_FLOAT_EQ(player.voices().at(0).volume, 0);
    // OpenAL Soft ramps a gain change over one mixing step (up to 2048 frames) to avoid a click.
    renderLeft(*device, 0.05);
    // The 0.05 s rendered above are 2205 frames, more than the 2048 of the longest ramp, so this
    // measurement starts after it.
    EXPECT_LT(testing::peak(renderLeft(*device, 0.2)), testing::silenceLevel);
}

TEST_F(RenderedPlayer, StopCutsEveryOneShotAndTheOwnClip) {
    SoundPlayer player(*device);
    player.setClip(sineClip("music", 330, 1.0));
    player.setLoop(true);
    player.play();
    player.playOneShot(sineClip("a", 440, 1.0));
    player.playOneShot(sineClip("b", 660, 1.0));
    ASSERT_GT(testing::peak(renderLeft(*device, 0.1)), 0.3f);

    player.stop();
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.voices().empty()) << ::testing::PrintToString(names(player.voices()));
    // The peak is taken from sample 441 on, which leaves the first 10 ms for the sounds to fade
    // out.
    EXPECT_LT(testing::peak(renderLeft(*device, 0.2), testRate / 100), testing::silenceLevel);
}

TEST_F(RenderedPlayer, OverlappingOneShotsBothSound) {
    SoundPlayer player(*device);
    player.playOneShot(sineClip("low", 440, 0.5));
    player.playOneShot(sineClip("high", 660, 0.5));
    EXPECT_EQ(names(player.voices()), (std::vector<std::string>{"low", "high"}));

    // In 0.4 s the tones at 440, 550 and 660 Hz make 176, 220 and 264 whole cycles, so neither
    // clip's tone leaks into the level measured at another frequency. Both clips last 0.5 s and so
    // sound throughout.
    const std::vector<float> mix = renderLeft(*device, 0.4);
    const double low = testing::toneLevel(mix, testRate, 440);
    const double high = testing::toneLevel(mix, testRate, 660);
    const double between = testing::toneLevel(mix, testRate, 550);
    // A sine of amplitude 0.8 reads about 0.4 here, so 0.1 leaves room for a lower gain in the
    // mix.
    EXPECT_GT(low, 0.1) << "440 Hz level";
    EXPECT_GT(high, 0.1) << "660 Hz level";
    EXPECT_NEAR(low / high, 1.0, 0.1);
    EXPECT_LT(between, low / 20) << "a frequency neither clip has";
}

TEST_F(RenderedPlayer, PlayRestartsTheOwnClipWithoutTouchingOneShots) {
    SoundPlayer player(*device);
    player.setClip(sineClip("music", 330, 1.0));
    player.play();
    player.playOneShot(sineClip("hit", 440, 1.0));
    renderLeft(*device, 0.3);
    // The second play() starts the own clip over instead of adding a voice: two voices are still
    // listed, with the music first.
    player.play();

    const std::vector<VoiceInfo> voices = player.voices();
    ASSERT_EQ(names(voices), (std::vector<std::string>{"music", "hit"}));
    EXPECT_NEAR(voices[0].position, 0.0, 0.01) << "own clip restarted";
    EXPECT_NEAR(voices[1].position, 0.3, 0.01) << "one-shot went on";
}

TEST_F(RenderedPlayer, LoopingOwnClipKeepsSoundingPastItsEnd) {
    SoundPlayer player(*device);
    player.setClip(sineClip("music", 440, 0.2));
    player.setLoop(true);
    player.play();
    const std::vector<float> mix = renderLeft(*device, 0.5);
    // Sound up to the last moment of the 0.5 s shows that the loop went on past the clip's 0.2 s.
    EXPECT_NEAR(soundEnd(mix, testRate), 0.5, 0.002);
    ASSERT_TRUE(player.isPlaying());
    // Two full rounds take 0.4 s, so the position is 0.1 s into the third.
    EXPECT_NEAR(player.voices().at(0).position, 0.1, 0.01) << "0.5 s into a 0.2 s loop";

    player.setLoop(false);
    // At position 0.1 of 0.2 s the round has 0.1 s left, which is all that may still sound once
    // the loop is off.
    EXPECT_LT(soundEnd(renderLeft(*device, 0.5), testRate), 0.11) << "the current round ends the loop";
    EXPECT_FALSE(player.isPlaying());
}

// Voice bookkeeping is the same on every kind of device; only how time passes differs.
class PlayerOnEveryDevice : public ::testing::TestWithParam<AudioDeviceKind> {
protected:
    // The kind is compared with the parameter so that a device of another kind cannot stand in for
    // the one under test.
    void SetUp() override {
        device =
            GetParam() == AudioDeviceKind::Null ? AudioDevice::openNull(log) : AudioDevice::openLoopback(log, testRate);
        ASSERT_EQ(device->kind(), GetParam()) << log.dump();
    }

    // Lets `seconds` of audio go by, the way the engine would on this kind of device.
    void advance(double seconds) {
        // Rendering moves the sounds of a loopback device; a null device has no mix to pull, so
        // there update() alone carries the time. The samples are thrown away.
        if (device->kind() == AudioDeviceKind::Loopback) renderLeft(*device, seconds);
        device->update(seconds);
    }

    // Outlives the device, which is opened with it; members are destroyed in reverse order.
    QuietLog log;
    std::unique_ptr<AudioDevice> device;
};

TEST_P(PlayerOnEveryDevice, ReportsVoicesUntilTheyFinish) {
    SoundPlayer player(*device);
    player.setVolume(0.5f);
    player.setPitch(2);
    player.playOneShot(sineClip("jump", 440, 0.5), 0.5f);
    ASSERT_TRUE(player.isPlaying());

    // At pitch 2, 0.1 s of device time moves the position 0.2 s into the clip. The volume reported
    // below is the player's 0.5 times the one-shot's scale 0.5.
    advance(0.1);
    std::vector<VoiceInfo> voices = player.voices();
    ASSERT_EQ(voices.size(), 1u);
    EXPECT_EQ(voices[0].clipName, "jump");
    EXPECT_TRUE(voices[0].oneShot);
    EXPECT_FLOAT_EQ(voices[0].volume, 0.25f);
    EXPECT_NEAR(voices[0].position, 0.2, 0.01) << "pitch 2 runs through the clip twice as fast";

    // Back at pitch 1 the next 0.1 s adds just 0.1 to the position: 0.2 becomes 0.3.
    player.setPitch(1);
    advance(0.1);
    EXPECT_NEAR(player.voices().at(0).position, 0.3, 0.01);

    // The clip has 0.2 s left at pitch 1, so 0.25 s takes it past its end, and its voice must then
    // be given back to the device.
    advance(0.25);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.voices().empty());
    EXPECT_EQ(device->activeVoiceCount(), 0);
}

TEST_P(PlayerOnEveryDevice, HistoryRecordsEachStartAsItWas) {
    SoundPlayer player(*device);
    const auto clip = sineClip("coin", 440, 0.1);
    player.setClip(sineClip("music", 330, 1.0));
    player.play();
    player.setPitch(1.5f);
    player.playOneShot(clip, 0.5f);
    player.setVolume(0.2f);
    player.playOneShot(clip);

    // Entries keep the values in force when each sound started. The music stays at pitch 1 though
    // the pitch was changed later; the first coin has volume 1 times scale 0.5, the second 0.2 at
    // the default scale.
    const auto& history = player.history();
    ASSERT_EQ(history.size(), 3u);
    EXPECT_EQ(history[0].clipName, "music");
    EXPECT_FALSE(history[0].oneShot);
    EXPECT_FLOAT_EQ(history[0].pitch, 1);
    EXPECT_EQ(history[1].clipName, "coin");
    EXPECT_FLOAT_EQ(history[1].pitch, 1.5f);
    EXPECT_FLOAT_EQ(history[1].volume, 0.5f);
    EXPECT_FLOAT_EQ(history[2].volume, 0.2f);
    EXPECT_TRUE(history[2].oneShot);
}

TEST_P(PlayerOnEveryDevice, FullPoolCutsTheOldestOneShotAndSparesOwnClips) {
    device->setMaxVoices(3);
    SoundPlayer music(*device);
    music.setClip(sineClip("music", 330, 1.0));
    music.setLoop(true);
    music.play();
    SoundPlayer effects(*device);
    // The music and "a" and "b" fill the three voices, so "c" needs one that is taken. The music
    // started first, but the voice given up is that of "a", the oldest one-shot.
    for (const char* name : {"a", "b", "c"}) effects.playOneShot(sineClip(name, 440, 1.0));

    EXPECT_EQ(names(music.voices()), std::vector<std::string>{"music"});
    EXPECT_EQ(names(effects.voices()), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(device->activeVoiceCount(), 3);
    EXPECT_EQ(effects.history().size(), 3u) << "a cut sound was still started";
}

TEST_P(PlayerOnEveryDevice, FinishedVoicesAreReused) {
    device->setMaxVoices(2);
    SoundPlayer player(*device);
    const auto clip = sineClip("tick", 440, 0.05);
    // Ten starts share two voices, which works only if each round's ended voices go back to the
    // pool. The clip lasts 0.05 s, so advancing by 0.1 s ends both.
    for (int round = 0; round < 5; ++round) {
        player.playOneShot(clip);
        player.playOneShot(clip);
        EXPECT_EQ(player.voices().size(), 2u) << "round " << round;
        advance(0.1);
        EXPECT_FALSE(player.isPlaying()) << "round " << round;
    }
    EXPECT_TRUE(log.lines().empty()) << log.dump();
}

// Frames in which no sound moved on (nothing was mixed) must not hide a voice
// that ended later: its room goes to the next sound.
TEST_P(PlayerOnEveryDevice, AnEndedVoiceMakesRoomAfterFramesThatMixedNothing) {
    // Music and jingle are both own clips and fill the pool, so there is no one-shot to cut; the
    // third sound gets in only through the voice of the ended jingle.
    device->setMaxVoices(2);
    SoundPlayer music(*device);
    music.setClip(sineClip("music", 330, 1.0));
    music.setLoop(true);
    music.play();
    SoundPlayer jingle(*device);
    jingle.setClip(sineClip("jingle", 440, 0.05));
    jingle.play();
    // These updates pass no time and render nothing, so the jingle has not ended yet; it does so
    // in the 0.1 s that follow.
    for (int frame = 0; frame < 3; ++frame) device->update(0);
    advance(0.1);
    SoundPlayer voice(*device);
    voice.setClip(sineClip("voice", 550, 1.0));
    voice.play();
    EXPECT_EQ(names(voice.voices()), std::vector<std::string>{"voice"}) << "the ended jingle's room";
    EXPECT_EQ(names(music.voices()), std::vector<std::string>{"music"});
    EXPECT_TRUE(log.lines().empty()) << log.dump();
}

TEST_P(PlayerOnEveryDevice, ChangingTheClipStopsTheOldOneOnly) {
    SoundPlayer player(*device);
    player.setClip(sineClip("first", 330, 1.0));
    player.play();
    player.playOneShot(sineClip("hit", 440, 1.0));
    // Setting a clip does not start it: the old clip's voice ends, "second" is not listed, and the
    // one-shot plays on.
    player.setClip(sineClip("second", 330, 1.0));
    EXPECT_EQ(names(player.voices()), std::vector<std::string>{"hit"});
}

TEST_P(PlayerOnEveryDevice, InvalidSettingsAreClampedOrIgnored) {
    SoundPlayer player(*device);
    player.setPitch(1.5f);
    // Zero, negative, NaN and infinite pitches are dropped and the last good value stays, unlike a
    // volume out of range, which is moved to the nearest limit.
    for (float bad : {0.0f, -1.0f, NAN, INFINITY}) player.setPitch(bad);
    EXPECT_FLOAT_EQ(player.pitch(), 1.5f);
    player.setVolume(2);
    EXPECT_FLOAT_EQ(player.volume(), 1);
    player.setVolume(-1);
    EXPECT_FLOAT_EQ(player.volume(), 0);
    player.setVolume(NAN);
    EXPECT_FLOAT_EQ(player.volume(), 0);
}

TEST_P(PlayerOnEveryDevice, PlayingWithoutAClipWarnsOnceAndPlaysNothing) {
    SoundPlayer player(*device);
    player.play();
    player.play();
    player.playOneShot(nullptr);
    EXPECT_FALSE(player.isPlaying());
    EXPECT_TRUE(player.history().empty());
    // Three calls without a clip leave a count of two, so a repeat does not add another warning
    // each time.
    EXPECT_EQ(log.count("without a clip"), 2u) << log.dump();
}

TEST_P(PlayerOnEveryDevice, PlayerOutlivingItsDeviceGoesQuiet) {
    auto player = std::make_unique<SoundPlayer>(*device);
    player->setClip(sineClip("music", 330, 1.0));
    player->play();
    // The player now has no device behind it, and the calls below must still return normally.
    device.reset();

    EXPECT_FALSE(player->isPlaying());
    player->play();
    player->setPitch(2);
    player->stop();
    // The play() after the device is gone is recorded too, although nothing sounds.
    EXPECT_EQ(player->history().size(), 2u);
}

TEST_P(PlayerOnEveryDevice, DestroyedPlayerFreesItsVoices) {
    {
        // The clip has most of its second left when the scope closes, so the voice can only be
        // freed by the player's destructor.
        SoundPlayer player(*device);
        player.playOneShot(sineClip("hit", 440, 1.0));
        EXPECT_EQ(device->activeVoiceCount(), 1);
    }
    EXPECT_EQ(device->activeVoiceCount(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, PlayerOnEveryDevice,
                         ::testing::Values(AudioDeviceKind::Null, AudioDeviceKind::Loopback),
                         [](const ::testing::TestParamInfo<AudioDeviceKind>& info) {
                             // GoogleTest builds the test name from this text, which must be
                             // unique per kind and hold only letters, digits and underscores.
                             return std::string(toString(info.param));
                         });

}  // namespace
}  // namespace core
