// Streamed music: a long WAV is read from its file while it plays, through a
// short queue of buffers. What the loopback mix hears is compared with the
// file's own samples, so a gap, a repeat or a lost position shows as a
// mismatch at the sample where it happens.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/audio_clip.h"
#include "core/audio/audio_device.h"
#include "core/audio/sound_player.h"
#include "core/data/data_files.h"
#include "core/log/log.h"
#include "support/temp_dir.h"
#include "audio_test_support.h"

namespace core {
namespace {

using testing::QuietLog;
using testing::testRate;

void put(std::string& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// A 16-bit PCM RIFF file, with a "LIST" chunk before the samples as editors write.
std::string pcmWav(int channels, int bitsPerSample, const std::vector<std::int16_t>& samples) {
    std::string data;
    for (std::int16_t s : samples) {
        if (bitsPerSample == 16) put(data, static_cast<std::uint16_t>(s), 2);
        else put(data, static_cast<std::uint32_t>((s >> 8) + 128), 1);
    }
    const std::string list("LIST\x04\x00\x00\x00INFO", 12);
    std::string out = "RIFF";
    put(out, static_cast<std::uint32_t>(4 + 24 + list.size() + 8 + data.size()), 4);
    out += "WAVEfmt ";
    put(out, 16, 4);
    put(out, 1, 2);
    put(out, static_cast<std::uint32_t>(channels), 2);
    put(out, testRate, 4);
    put(out, static_cast<std::uint32_t>(testRate * channels * bitsPerSample / 8), 4);
    put(out, static_cast<std::uint32_t>(channels * bitsPerSample / 8), 2);
    put(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    out += list;
    out += "data";
    put(out, static_cast<std::uint32_t>(data.size()), 4);
    return out + data;
}

// A mono signal that never repeats within the clip: a sweep with a slow
// envelope, so any sample of the mix tells where in the clip it came from.
std::vector<std::int16_t> sweep(std::size_t frames) {
    std::vector<std::int16_t> samples(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double t = static_cast<double>(i) / testRate;
        const double envelope = 0.3 + 0.5 * static_cast<double>(i) / static_cast<double>(frames);
        samples[i] = static_cast<std::int16_t>(std::lround(envelope * 32767 * std::sin(2 * 3.14159265 * (200 + 300 * t) * t)));
    }
    return samples;
}

struct StreamFixture : ::testing::Test {
    testing_support::TempDir dir;
    std::shared_ptr<DataFiles> files;
    std::vector<std::int16_t> samples = sweep(3 * testRate + 123);  // 3 s, past the streaming size

    void SetUp() override {
        write("music.wav", pcmWav(1, 16, samples));
        std::string error;
        files = DataFiles::open(dir.path().string(), error);
        ASSERT_TRUE(files) << error;
    }
    void write(const std::string& name, const std::string& bytes) {
        std::ofstream(dir.file(name), std::ios::binary) << bytes;
    }
    std::shared_ptr<const AudioClip> open(const std::string& name = "music.wav") {
        AudioClipResult r = AudioClip::openWav(files, name);
        EXPECT_TRUE(r.ok()) << r.error;
        return r.clip;
    }
    // The file's sample `frame` frames into the music, looping, as a float.
    float expected(std::size_t frame) const { return samples[frame % samples.size()] / 32768.0f; }
};

// The gain the mix gives a centred mono source, measured where the music is loud.
float mixGain(const std::vector<float>& left, const std::function<float(std::size_t)>& file, std::size_t from) {
    double dot = 0, norm = 0;
    for (std::size_t i = from; i < from + 4000; ++i) {
        dot += left[i] * file(i);
        norm += file(i) * file(i);
    }
    return static_cast<float>(dot / norm);
}

// Largest difference between the mix and the file's samples shifted by `start` frames, scaled by `gain`.
float worstMismatch(const std::vector<float>& left, float gain, const std::function<float(std::size_t)>& file) {
    float worst = 0;
    for (std::size_t i = 0; i < left.size(); ++i) worst = std::max(worst, std::abs(left[i] - gain * file(i)));
    return worst;
}

TEST_F(StreamFixture, OnlyLongPlainPcmIsStreamed) {
    const auto music = open();
    ASSERT_TRUE(music);
    EXPECT_TRUE(music->streamed());
    EXPECT_TRUE(music->samples().empty()) << "a streamed clip holds none of its samples";
    EXPECT_EQ(music->frameCount(), samples.size());
    EXPECT_EQ(music->sampleRate(), testRate);
    EXPECT_EQ(music->channels(), 1);
    EXPECT_EQ(music->name(), "music");

    write("short.wav", pcmWav(1, 16, sweep(testRate / 2)));
    write("eight_bit.wav", pcmWav(1, 8, samples));
    for (const char* name : {"short.wav", "eight_bit.wav"}) {
        const auto whole = open(name);
        ASSERT_TRUE(whole) << name;
        EXPECT_FALSE(whole->streamed()) << name;
        EXPECT_EQ(whole->samples().size(), whole->frameCount()) << name;
    }
}

// Streamed and whole clips must sound the same: across the loop's end
// without a gap or a repeat, mixed in one long render (which the device
// cuts into pieces) and in frame-sized ones.
TEST_F(StreamFixture, LoopsAcrossItsEndWithoutAGapOrARepeat) {
    for (const int piece : {0, 735}) {
        SCOPED_TRACE("render piece " + std::to_string(piece));
        QuietLog log;
        auto device = AudioDevice::openLoopback(log, testRate);
        if (device->kind() != AudioDeviceKind::Loopback) GTEST_SKIP() << "no loopback device: " << log.dump();
        SoundPlayer player(*device);
        player.setClip(open());
        player.setLoop(true);
        player.play();
        const std::size_t frames = samples.size() * 2 + samples.size() / 3;
        std::vector<float> stereo(frames * 2);
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = piece ? std::min<std::size_t>(piece, frames - done) : frames;
            device->renderSamples(stereo.data() + done * 2, static_cast<int>(n));
            done += n;
            device->update(1.0 / 60);
        }
        std::vector<float> left(frames);
        for (std::size_t i = 0; i < frames; ++i) left[i] = stereo[2 * i];
        auto file = [&](std::size_t i) { return expected(i); };
        const float gain = mixGain(left, file, 1000);
        EXPECT_GT(gain, 0.5f);
        EXPECT_LT(worstMismatch(left, gain, file), 2e-3f);
        EXPECT_TRUE(player.isPlaying());
        EXPECT_EQ(log.warnings(), 0u) << log.dump();
    }
}

TEST_F(StreamFixture, PauseAndResumeKeepThePosition) {
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, testRate);
    if (device->kind() != AudioDeviceKind::Loopback) GTEST_SKIP() << "no loopback device: " << log.dump();
    SoundPlayer player(*device);
    player.setClip(open());
    player.setLoop(true);
    player.play();
    const auto before = testing::renderLeft(*device, 1.25);
    device->pause();
    const auto whilePaused = testing::renderLeft(*device, 0.5);
    EXPECT_EQ(testing::peak(whilePaused), 0.0f);
    ASSERT_EQ(player.voices().size(), 1u);
    EXPECT_NEAR(player.voices()[0].position, 1.25, 1e-3);
    device->resume();
    const auto after = testing::renderLeft(*device, 2.5);  // across the loop's end too
    auto fileBefore = [&](std::size_t i) { return expected(i); };
    const float gain = mixGain(before, fileBefore, 1000);
    auto fileAfter = [&](std::size_t i) { return expected(i + before.size()); };
    EXPECT_GT(gain, 0.5f);
    EXPECT_LT(worstMismatch(after, gain, fileAfter), 2e-3f) << "the music goes on where it was paused";
    EXPECT_NEAR(player.voices()[0].position, std::fmod(3.75, static_cast<double>(samples.size()) / testRate), 1e-3);
}

TEST_F(StreamFixture, HoldsAShortQueueNotTheFile) {
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, testRate);
    if (device->kind() != AudioDeviceKind::Loopback) GTEST_SKIP() << "no loopback device: " << log.dump();
    SoundPlayer player(*device);
    player.setClip(open());
    player.setLoop(true);
    EXPECT_EQ(device->streamedBytes(), 0u);
    player.play();
    testing::renderLeft(*device, 4.0);
    const std::size_t fileBytes = samples.size() * sizeof(std::int16_t);
    EXPECT_GT(device->streamedBytes(), 0u);
    EXPECT_LT(device->streamedBytes(), fileBytes / 3) << "held " << device->streamedBytes() << " of " << fileBytes;
    player.stop();
    EXPECT_EQ(device->streamedBytes(), 0u) << "a stopped stream lets its buffers go";
}

// A file cut short after the game opened it (a damaged install, storage
// going away): the music stops, the log says so once, other sounds go on.
TEST_F(StreamFixture, AFileThatEndsEarlyStopsTheMusicOnce) {
    QuietLog log;
    auto device = AudioDevice::openLoopback(log, testRate);
    if (device->kind() != AudioDeviceKind::Loopback) GTEST_SKIP() << "no loopback device: " << log.dump();
    SoundPlayer music(*device);
    music.setClip(open());
    music.setLoop(true);
    std::filesystem::resize_file(dir.file("music.wav"), 44 + 12 + samples.size());  // half of the samples
    music.play();
    const auto heard = testing::renderLeft(*device, 2.0);
    device->update(1.0 / 60);
    EXPECT_GT(testing::peak(heard), 0.1f) << "what the file still holds plays";
    EXPECT_FALSE(music.isPlaying());
    EXPECT_EQ(testing::peak(testing::renderLeft(*device, 0.5)), 0.0f);
    music.play();  // the player asks again (a new scene): no second warning
    testing::renderLeft(*device, 2.0);
    device->update(1.0 / 60);
    EXPECT_EQ(log.warnings(), 1u) << log.dump();
    EXPECT_NE(log.dump().find("ended early"), std::string::npos) << log.dump();
    EXPECT_EQ(device->streamedBytes(), 0u);

    SoundPlayer effects(*device);
    effects.playOneShot(testing::sineClip("beep", 440, 0.2));
    EXPECT_GT(testing::peak(testing::renderLeft(*device, 0.2)), 0.1f) << "the game's other sounds go on";
}

// Without a sound device nothing is read; the music is simulated as before.
TEST_F(StreamFixture, WithoutADeviceTheMusicIsSimulated) {
    QuietLog log;
    auto device = AudioDevice::openNull(log);
    SoundPlayer player(*device);
    player.setClip(open());
    player.setLoop(true);
    player.play();
    device->update(4.0);
    ASSERT_EQ(player.voices().size(), 1u);
    EXPECT_NEAR(player.voices()[0].position, 4.0 - static_cast<double>(samples.size()) / testRate, 1e-6);
    EXPECT_EQ(device->streamedBytes(), 0u);
}

}  // namespace
}  // namespace core
