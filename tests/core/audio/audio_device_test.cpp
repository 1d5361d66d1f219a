/*
 * Opens playback, loopback and null devices and checks what a SoundPlayer on them reports and what
 * mix they render. A loopback device renders into memory, so peaks and frequencies can be measured
 * without hardware, while a null device renders zeros and moves its sounds on through update. The
 * log is created first, then the device, then the player, so they are destroyed in the opposite
 * order and nothing outlives what it was built on.
 */
#include "core/audio/audio_device.h"

#include <gtest/gtest.h>

#include "support/param_name.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "audio_test_support.h"
#include "core/audio/sound_player.h"

namespace core {
namespace {

using testing::QuietLog;
using testing::renderLeft;
using testing::sineClip;
using testing::testRate;

class MissingOutput : public ::testing::TestWithParam<std::string> {};

// A name that can't be opened still yields a usable device, so callers need no special path for a
// machine without sound.
TEST_P(MissingOutput, FallsBackToNullDeviceWithOneWarning) {
    QuietLog log;
    auto device = AudioDevice::openOutput(log, GetParam());
    ASSERT_EQ(device->kind(), AudioDeviceKind::Null);
    EXPECT_EQ(log.warnings(), 1u) << log.dump();
    EXPECT_EQ(log.count("the game runs without sound"), 1u) << log.dump();

    // The game goes on: sounds keep their state and finish on time.
    SoundPlayer player(*device);
    player.playOneShot(sineClip("jump", 440, 0.5));
    // Half of the 0.5 s clip. The next update brings the total to 0.55 s, past its end, so the
    // voice must be gone.
    device->update(0.25);
    EXPECT_NEAR(player.voices().at(0).position, 0.25, 1e-6);
    device->update(0.3);
    EXPECT_FALSE(player.isPlaying());
    // Counted again because playing on the fallback device must not add a warning to the one from
    // opening it.
    EXPECT_EQ(log.warnings(), 1u) << log.dump();
}

INSTANTIATE_TEST_SUITE_P(Names, MissingOutput,
                         ::testing::Values("pillarleap-no-such-device",
                                           "No Output"),
                         testing_support::PrintedName{});  // OpenAL Soft's own silent backend

// The expected counts follow from the kind that was opened, so the test holds both with and
// without a sound card.
TEST(AudioDevice, DefaultOutputIsNullWithOneWarningOrRealWithNone) {
    QuietLog log;
    auto device = AudioDevice::openDefault(log);
    // Which one depends on the machine; a headless one has no sound card.
    const bool silent = device->kind() == AudioDeviceKind::Null;
    EXPECT_TRUE(silent || device->kind() == AudioDeviceKind::Playback) << toString(device->kind());
    EXPECT_EQ(log.warnings(), silent ? 1u : 0u) << log.dump();
    EXPECT_EQ(log.count("the game runs without sound"), silent ? 1u : 0u) << log.dump();

    SoundPlayer player(*device);
    // Set before the sound starts, so not even its first moment is heard. The state checks below
    // don't depend on volume.
    player.setVolume(0);  // a developer's machine may have speakers
    player.playOneShot(sineClip("jump", 440, 0.1));
    EXPECT_TRUE(player.isPlaying());
    player.stop();
    EXPECT_FALSE(player.isPlaying());
}

// Without a sound card ALSA and OpenAL Soft print lines of their own to
// standard error (eight and one): the game's one warning is to stand alone.
TEST(AudioDevice, OpeningAnOutputLeavesNoLineOfTheSoundLibrariesOnStandardError) {
    // With this variable set the library prints because the user asked it to, so an empty standard
    // error can't be expected.
    if (std::getenv("ALSOFT_LOGLEVEL")) GTEST_SKIP() << "ALSOFT_LOGLEVEL asks OpenAL Soft for its lines";
    for (const std::string name : {"", "pillarleap-no-such-device"}) {
        QuietLog log;
        ::testing::internal::CaptureStderr();
        auto device = AudioDevice::openOutput(log, name);
        // Ends the capture on each pass: GoogleTest allows one capture of standard error at a
        // time, and the loop starts another.
        const std::string printed = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(printed, "") << "opening '" << name << "' (" << toString(device->kind()) << ")";
    }
}

TEST(AudioDevice, LoopbackWithUnusableRateFallsBackToSilence) {
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, 0);
    EXPECT_EQ(device->kind(), AudioDeviceKind::Null);
    EXPECT_EQ(log.warnings(), 1u) << log.dump();
    // Filled with 0.5 so that a device which leaves the buffer untouched fails. 64 values are 32
    // stereo frames.
    std::vector<float> out(64, 0.5f);
    device->renderSamples(out.data(), 32);
    EXPECT_EQ(out, std::vector<float>(64, 0.0f));
}

// Silence is expected even with a sound playing, and the 7s show that zeros were really written.
// The log stays empty because a null device that was asked for is no fallback.
TEST(AudioDevice, NullDeviceRendersSilence) {
    QuietLog log;
    auto device = AudioDevice::openNull(log);
    SoundPlayer player(*device);
    player.playOneShot(sineClip("jump", 440, 0.5));
    std::vector<std::int16_t> out(64, 7);
    device->renderSamples(out.data(), 32);
    EXPECT_EQ(out, std::vector<std::int16_t>(64, 0));
    EXPECT_TRUE(log.lines().empty()) << log.dump();
}

// The type the device mixes in and the type the test reads are chosen separately, so two of the
// four rows need a conversion between them.
struct FormatCase {
    SampleFormat format;
    bool readAsInt16;
};

void PrintTo(const FormatCase& c, std::ostream* os) {
    *os << (c.format == SampleFormat::Float32 ? "float device" : "16-bit device") << " read as "
        << (c.readAsInt16 ? "16-bit" : "float");
}

class LoopbackFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(LoopbackFormat, RendersTheMixInEitherSampleType) {
    const FormatCase c = GetParam();
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, testRate, c.format);
    ASSERT_EQ(device->kind(), AudioDeviceKind::Loopback) << log.dump();
    EXPECT_EQ(device->renderFormat(), c.format);
    SoundPlayer player(*device);
    player.playOneShot(sineClip("tone", 440, 0.5));

    // A tenth of a second holds 44 periods of the 440 Hz tone, enough to measure its frequency
    // within 5 Hz.
    const int frames = testRate / 10;
    std::vector<float> left(frames);
    if (c.readAsInt16) {
        std::vector<std::int16_t> stereo(2 * frames);
        device->renderSamples(stereo.data(), frames);
        // Left samples sit at the even indices. Dividing by 32768 maps 16-bit values to -1..1, so
        // both branches share the checks below.
        for (int i = 0; i < frames; ++i) left[i] = stereo[2 * i] / 32768.0f;
    } else {
        std::vector<float> stereo(2 * frames);
        device->renderSamples(stereo.data(), frames);
        for (int i = 0; i < frames; ++i) left[i] = stereo[2 * i];
    }
    EXPECT_GT(testing::peak(left), 0.3f);
    EXPECT_NEAR(testing::zeroCrossingHertz(left, testRate, 0, left.size()), 440, 5);
}

INSTANTIATE_TEST_SUITE_P(Formats, LoopbackFormat,
                         ::testing::Values(FormatCase{SampleFormat::Float32, false},
                                           FormatCase{SampleFormat::Float32, true},
                                           FormatCase{SampleFormat::Int16, true},
                                           FormatCase{SampleFormat::Int16, false}),
                         testing_support::PrintedName{});

// 0.1 s of the 0.5 s tone plays before the pause. Neither rendering nor updating may move it while
// paused, so 0.4 s must remain after resume; 0.6 s is rendered then so that the end falls inside
// the buffer.
TEST(AudioDevice, PausedLoopbackIsSilentAndHoldsPositions) {
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, testRate);
    SoundPlayer player(*device);
    player.playOneShot(sineClip("tone", 440, 0.5));
    renderLeft(*device, 0.1);

    device->pause();
    EXPECT_TRUE(device->paused());
    EXPECT_EQ(testing::peak(renderLeft(*device, 0.2)), 0.0f);
    device->update(0.2);
    ASSERT_TRUE(player.isPlaying());
    EXPECT_NEAR(player.voices().at(0).position, 0.1, 0.01);

    device->resume();
    const std::vector<float> rest = renderLeft(*device, 0.6);
    EXPECT_NEAR(testing::soundEnd(rest, testRate), 0.4, 0.01) << "the remaining 0.4 s play after resume";
}

TEST(AudioDevice, PausedNullDeviceHoldsPositions) {
    QuietLog log;
    auto device = AudioDevice::openNull(log);
    SoundPlayer player(*device);
    player.playOneShot(sineClip("tone", 440, 0.5));
    device->update(0.1);
    device->pause();
    // Longer than the whole clip: had this second counted, the sound would be over. Only the 0.1 s
    // on either side counts, giving 0.2.
    device->update(1.0);
    device->resume();
    device->update(0.1);
    EXPECT_NEAR(player.voices().at(0).position, 0.2, 1e-6);
}

TEST(AudioDevice, TwoLoopbackDevicesInOneProcessMixSeparately) {
    QuietLog log;
    auto first = AudioDevice::openLoopback(log, testRate);
    auto second = AudioDevice::openLoopback(log, testRate);
    ASSERT_EQ(second->kind(), AudioDeviceKind::Loopback) << log.dump();
    SoundPlayer low(*first);
    SoundPlayer high(*second);
    low.playOneShot(sineClip("low", 440, 0.5));
    high.playOneShot(sineClip("high", 660, 0.5));
    // Set after the sound has started, so it must reach a voice that is already playing: 660 Hz *
    // 2 = 1320 Hz, measured below with a tolerance of about 1%.
    high.setPitch(2);

    const std::vector<float> a = renderLeft(*first, 0.2);
    const std::vector<float> b = renderLeft(*second, 0.2);
    EXPECT_NEAR(testing::zeroCrossingHertz(a, testRate, 0, a.size()), 440, 5);
    EXPECT_NEAR(testing::zeroCrossingHertz(b, testRate, 0, b.size()), 1320, 13);
    EXPECT_TRUE(log.lines().empty()) << log.dump();
}

TEST(AudioDevice, MasterVolumeScalesEveryPlayer) {
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, testRate);
    const auto clip = sineClip("tone", 440, 0.2);
    SoundPlayer player(*device);
    player.playOneShot(clip);
    // Rendering 0.3 s of a 0.2 s clip lets each shot end before the next begins, so peaks never
    // add up. Dividing by this peak cancels the gain of the mix.
    const float full = testing::peak(renderLeft(*device, 0.3));

    device->setMasterVolume(0.5f);
    player.playOneShot(clip);
    EXPECT_NEAR(testing::peak(renderLeft(*device, 0.3)) / full, 0.5, 0.02);

    device->setMasterVolume(0);
    player.playOneShot(clip);
    EXPECT_FLOAT_EQ(player.voices().at(0).volume, 1) << "a player's own volume is untouched";
    EXPECT_EQ(testing::peak(renderLeft(*device, 0.3)), 0.0f);
}

}  // namespace
}  // namespace core
