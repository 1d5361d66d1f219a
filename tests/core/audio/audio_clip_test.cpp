/*
 * Builds small WAV files byte by byte and checks that AudioClip turns them into 16-bit samples, or
 * into an error that says what was wrong. The helpers at the top chain together: samples become
 * data bytes, wavBytes puts a header before them, and writeFile stores the result in a temporary
 * folder that DataFiles opens as its root. Tables of rows drive the loading, bad-file and shape
 * tests, while the remaining ones pass memory or raw samples straight to AudioClip.
 */
#include "core/audio/audio_clip.h"

#include <gtest/gtest.h>

#include "support/param_name.h"
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>
#include "core/data/data_files.h"
#include "support/temp_dir.h"

namespace core {
namespace {

using TempDir = testing_support::TempDir;

// Appends the lowest `bytes` bytes of the value, least significant first, whatever the byte order
// of the machine: 44100 (0xAC44) in two bytes becomes 44 AC. Higher bytes are dropped without
// notice, so the value must fit, and `bytes` must not exceed 4 because a 32-bit value can't be
// shifted by 32 or more.
void putLittleEndian(std::vector<std::byte>& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xff));
}

// Copies exactly four characters and no terminator, so a shorter tag needs padding, as in "fmt "
// with its trailing space.
void putTag(std::vector<std::byte>& out, const char* tag) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>(tag[i]));
}

// A canonical RIFF/WAVE file: one "fmt " chunk and one "data" chunk.
std::vector<std::byte> wavBytes(int formatTag, int channels, int sampleRate, int bitsPerSample,
                                const std::vector<std::byte>& data) {
    std::vector<std::byte> out;
    // Bytes in one frame, that is one sample for each channel: 2 channels of 16 bits give 2 * 16 /
    // 8 = 4.
    const int blockAlign = channels * bitsPerSample / 8;
    putTag(out, "RIFF");
    // The RIFF size counts what follows this field: 4 for "WAVE", 8 + 16 for the format chunk and
    // 8 for the data chunk's header make 36. Five 16-bit samples add 10 bytes, giving 46.
    putLittleEndian(out, static_cast<std::uint32_t>(36 + data.size()), 4);
    putTag(out, "WAVE");
    putTag(out, "fmt ");
    // Length of the format chunk's body, the six fields below: 2 + 2 + 4 + 4 + 2 + 2 bytes.
    putLittleEndian(out, 16, 4);
    putLittleEndian(out, static_cast<std::uint32_t>(formatTag), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(channels), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(sampleRate), 4);
    // Bytes per second, which has to agree with the rate and frame size around it: 44100 * 4 =
    // 176400 for 16-bit stereo.
    putLittleEndian(out, static_cast<std::uint32_t>(sampleRate * blockAlign), 4);
    putLittleEndian(out, static_cast<std::uint32_t>(blockAlign), 2);
    putLittleEndian(out, static_cast<std::uint32_t>(bitsPerSample), 2);
    putTag(out, "data");
    putLittleEndian(out, static_cast<std::uint32_t>(data.size()), 4);
    out.insert(out.end(), data.begin(), data.end());
    return out;
}

std::vector<std::byte> int16Data(const std::vector<std::int16_t>& samples) {
    std::vector<std::byte> out;
    // The cast keeps the two's complement bits of negative samples: -1000 becomes 0xFC18 and is
    // stored as 18 FC.
    for (std::int16_t s : samples) putLittleEndian(out, static_cast<std::uint16_t>(s), 2);
    return out;
}

std::vector<std::byte> floatData(const std::vector<float>& samples) {
    std::vector<std::byte> out;
    for (float s : samples) {
        std::uint32_t bits;
        // Copies the bit pattern, where a cast would convert the number: 0.5f has the bits
        // 0x3F000000, while casting it to an integer would give 0.
        std::memcpy(&bits, &s, sizeof bits);
        putLittleEndian(out, bits, 4);
    }
    return out;
}

void writeFile(const std::string& path, const std::vector<std::byte>& bytes) {
    // Binary mode stops Windows from expanding newline bytes inside the samples. The stream closes
    // on return, so the whole file is on disk before a test loads it.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<std::int16_t> samplesOf(const AudioClip& clip) { return {clip.samples().begin(), clip.samples().end()}; }

// One encoding to write and the clip it should load as. The expected channel count is separate
// from the written one because four channels come back as two.
struct WavCase {
    const char* label;
    int formatTag;  // 1 integer PCM, 3 float
    int channels;
    int sampleRate;
    int bitsPerSample;
    std::vector<std::byte> data;
    int expectedChannels;
    // Interleaved by expectedChannels, not by the channel count of the file.
    std::vector<std::int16_t> expectedSamples;
    int tolerance = 256;  // conversions to 16-bit round differently
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WavCase. Failures then show the label instead of a dump of the bytes.
void PrintTo(const WavCase& c, std::ostream* os) { *os << c.label; }

class WavDecoding : public ::testing::TestWithParam<WavCase> {};

TEST_P(WavDecoding, WrittenFileLoadsBackAs16Bit) {
    const WavCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("jump_sound.wav");
    writeFile(path, wavBytes(c.formatTag, c.channels, c.sampleRate, c.bitsPerSample, c.data));

    std::string error;
    const auto files = DataFiles::open(dir.path().string(), error);
    ASSERT_TRUE(files) << error;
    // Loaded by its name inside the opened folder, not by the full path it was written to.
    const AudioClipResult result = AudioClip::loadWav(*files, "jump_sound.wav");
    // Must be an ASSERT: the next line dereferences the clip, which a failed load leaves null.
    ASSERT_TRUE(result.ok()) << result.error;
    const AudioClip& clip = *result.clip;
    EXPECT_EQ(clip.name(), "jump_sound");
    EXPECT_EQ(clip.sampleRate(), c.sampleRate);
    EXPECT_EQ(clip.channels(), c.expectedChannels);
    // A frame is one sample per channel, so the four expected samples of a stereo row are 2
    // frames.
    const std::size_t frames = c.expectedSamples.size() / static_cast<std::size_t>(c.expectedChannels);
    EXPECT_EQ(clip.frameCount(), frames);
    EXPECT_DOUBLE_EQ(clip.duration(), static_cast<double>(frames) / c.sampleRate);
    const std::vector<std::int16_t> got = samplesOf(clip);
    // Stops here on a length mismatch, since the loop indexes both vectors with the same i.
    ASSERT_EQ(got.size(), c.expectedSamples.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i], c.expectedSamples[i], c.tolerance) << "sample " << i;
    }
}

// The 8-bit format is centred on 128, so 255 becomes (255 - 128) * 256 = 32512; a converter that
// stretches it to 32767 is 255 off, just inside the default tolerance. Float 1.0 is expected at
// 32767, the largest 16-bit value. The four-channel row holds two frames, the second silent, and
// its tolerance of 1500 accepts 1900 to 4900 on each side.
INSTANTIATE_TEST_SUITE_P(
    Encodings, WavDecoding,
    ::testing::Values(
        WavCase{"16-bit mono",
                1,
                1,
                22050,
                16,
                int16Data({0, 1000, -1000, 32767, -32768}),
                1,
                {0, 1000, -1000, 32767, -32768}},
        WavCase{"16-bit stereo", 1, 2, 44100, 16, int16Data({100, -100, 2000, -2000}), 2, {100, -100, 2000, -2000}},
        WavCase{"8-bit unsigned mono",
                1,
                1,
                8000,
                8,
                {std::byte{128}, std::byte{255}, std::byte{0}, std::byte{192}},
                1,
                {0, 32512, -32768, 16384}},
        WavCase{
            "32-bit float stereo", 3, 2, 48000, 32, floatData({0.5f, -0.5f, 0.0f, 1.0f}), 2, {16384, -16384, 0, 32767}},
        // The downmix weights are SDL's; what matters is that both sides keep the front channels' sound.
        WavCase{"16-bit four channels mixed down",
                1,
                4,
                44100,
                16,
                int16Data({8000, 8000, 0, 0, 0, 0, 0, 0}),
                2,
                {3400, 3400, 0, 0},
                1500}),
    [](const ::testing::TestParamInfo<WavCase>& info) {
        // GoogleTest accepts only letters, digits and underscores here, so "16-bit mono" becomes
        // 16_bit_mono. Labels must still differ after the replacement, as test names may not
        // repeat.
        std::string name = info.param.label;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// The given name is kept whole, slash included, whereas loadWav derives the clip's name from the
// file name without its extension.
TEST(AudioClip, DecodesFromMemoryUnderTheGivenName) {
    const auto bytes = wavBytes(1, 1, 44100, 16, int16Data({1, 2, 3}));
    const AudioClipResult result = AudioClip::decodeWav("packed/coin", bytes);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(result.clip->name(), "packed/coin");
    EXPECT_EQ(samplesOf(*result.clip), (std::vector<std::int16_t>{1, 2, 3}));
}

struct BadFileCase {
    const char* label;
    std::vector<std::byte> contents;
    // The contents are written only when this is set and asFolder isn't; with both false nothing
    // exists at the path.
    bool createFile;
    bool asFolder;
    const char* expectedPhrase;
};

void PrintTo(const BadFileCase& c, std::ostream* os) { *os << c.label; }

std::vector<std::byte> textBytes(const std::string& text) {
    std::vector<std::byte> out;
    for (char ch : text) out.push_back(static_cast<std::byte>(ch));
    return out;
}

class BadWavFile : public ::testing::TestWithParam<BadFileCase> {};

// The error has to contain the full path although loadWav was given only the bare name, so a
// reader of the log can find the file.
TEST_P(BadWavFile, GivesAnErrorNamingTheFile) {
    const BadFileCase& c = GetParam();
    TempDir dir;
    const std::string path = dir.file("broken.wav");
    if (c.asFolder)
        std::filesystem::create_directory(path);
    else if (c.createFile)
        writeFile(path, c.contents);

    std::string error;
    const auto files = DataFiles::open(dir.path().string(), error);
    // The folder itself opens in every row; the failure is expected from loadWav alone.
    ASSERT_TRUE(files) << error;
    const AudioClipResult result = AudioClip::loadWav(*files, "broken.wav");
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(result.clip, nullptr);
    EXPECT_NE(result.error.find(path), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.expectedPhrase), std::string::npos)
        << "expected \"" << c.expectedPhrase << "\" in: " << result.error;
}

// The last row is a complete header with a data length of 0, so it gets past parsing and must be
// refused for having no samples.
INSTANTIATE_TEST_SUITE_P(Files, BadWavFile,
                         ::testing::Values(BadFileCase{"missing", {}, false, false, "no such file"},
                                           BadFileCase{"folder", {}, false, true, "is a folder"},
                                           BadFileCase{"empty", {}, true, false, "is empty"},
                                           BadFileCase{"garbage", textBytes("this is not a sound at all, just text"),
                                                       true, false, "is not a readable WAV file"},
                                           BadFileCase{"header cut short", textBytes("RIFF\x24\x00\x00\x00WAVEfmt "),
                                                       true, false, "is not a readable WAV file"},
                                           BadFileCase{"no samples", wavBytes(1, 1, 44100, 16, {}), true, false,
                                                       "holds no samples"}),
                         [](const ::testing::TestParamInfo<BadFileCase>& info) {
                             std::string name = info.param.label;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

struct SamplesCase {
    const char* label;
    int sampleRate;
    int channels;
    std::vector<std::int16_t> samples;
    const char* expectedPhrase;  // empty when the clip is valid
};

void PrintTo(const SamplesCase& c, std::ostream* os) { *os << c.label; }

class ClipFromSamples : public ::testing::TestWithParam<SamplesCase> {};

TEST_P(ClipFromSamples, ChecksItsShape) {
    const SamplesCase& c = GetParam();
    const AudioClipResult result = AudioClip::fromSamples("beep", c.sampleRate, c.channels, c.samples);
    if (*c.expectedPhrase == '\0') {
        ASSERT_TRUE(result.ok()) << result.error;
        // Four samples in 2 channels make 2 frames.
        EXPECT_EQ(result.clip->frameCount(), c.samples.size() / static_cast<std::size_t>(c.channels));
        return;
    }
    EXPECT_FALSE(result.ok());
    // A clip made from samples has no path, so its quoted name identifies it in the error.
    EXPECT_NE(result.error.find("'beep'"), std::string::npos) << result.error;
    EXPECT_NE(result.error.find(c.expectedPhrase), std::string::npos)
        << "expected \"" << c.expectedPhrase << "\" in: " << result.error;
}

// Each bad row breaks one rule: the three-channel row holds a whole frame, so only its channel
// count is wrong, while three samples in stereo leave one without a partner.
INSTANTIATE_TEST_SUITE_P(Shapes, ClipFromSamples,
                         ::testing::Values(SamplesCase{"mono", 8000, 1, {1, 2, 3}, ""},
                                           SamplesCase{"stereo", 8000, 2, {1, 2, 3, 4}, ""},
                                           SamplesCase{"zero rate", 0, 1, {1}, "invalid sample rate"},
                                           SamplesCase{"three channels", 8000, 3, {1, 2, 3}, "1 or 2 are supported"},
                                           SamplesCase{"empty", 8000, 1, {}, "holds no samples"},
                                           SamplesCase{"partial frame", 8000, 2, {1, 2, 3}, "partial frame"}),
                         testing_support::PrintedName{});

// Values are clamped to -1..1 and then scaled by 32767: 0.5 gives 16383.5, rounded to 16384, and
// -2 and -1 both give -32767. NaN needs its own case because converting it to an integer is
// undefined in C++.
TEST(AudioClip, FloatSamplesAreClippedAndNanIsSilence) {
    const std::vector<float> samples = {0.5f, 2.0f, -2.0f, NAN, -1.0f};
    const AudioClipResult result = AudioClip::fromFloatSamples("gen", 8000, 1, samples);
    ASSERT_TRUE(result.ok()) << result.error;
    EXPECT_EQ(samplesOf(*result.clip), (std::vector<std::int16_t>{16384, 32767, -32767, 0, -32767}));
}

}  // namespace
}  // namespace core
