// AudioClip: one sound held in memory as interleaved 16-bit PCM, mono or stereo.
//
// A clip is plain data, independent of any audio device, so that the same clip
// can be played through several devices (two engines in one process) and so
// that the null device can still report names, lengths and positions. Clips are
// shared as `std::shared_ptr<const AudioClip>`: a voice keeps its clip alive
// while it plays. Loading never throws; failures come back as an error text
// that names the file, and the caller decides what to do.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace core {

class DataFiles;

class AudioClip;

// Outcome of building or loading a clip: either `clip` is set or `error` says why not.
struct AudioClipResult {
    std::shared_ptr<const AudioClip> clip;
    std::string error;

    bool ok() const { return clip != nullptr; }
    explicit operator bool() const { return ok(); }
};

class AudioClip {
public:
    // Decodes a WAV file (any encoding SDL reads: PCM 8/16/24/32-bit, float,
    // ADPCM, A-law, mu-law) to 16-bit; more than two channels are mixed down to
    // stereo. The clip is named after the file without folder and extension.
    // `path` is a path of the game's data, read through `files`.
    static AudioClipResult loadWav(DataFiles& files, const std::string& path);
    // A WAV with a chunk (its samples, or any other) announcing more than
    // this is refused unread.
    static constexpr std::uint32_t maxWavDataBytes = 16u << 20;
    // Same decoding from bytes already in memory; `name` is used for the clip and in errors.
    static AudioClipResult decodeWav(std::string_view name, std::span<const std::byte> bytes);

    // Builds a clip from interleaved samples (generated sounds, tests).
    // `channels` is 1 or 2, `sampleRate` > 0, and `samples` holds whole frames, at least one.
    static AudioClipResult fromSamples(std::string_view name, int sampleRate, int channels,
                                       std::vector<std::int16_t> samples);
    // As above from floats in [-1, 1]; values outside are clipped.
    static AudioClipResult fromFloatSamples(std::string_view name, int sampleRate, int channels,
                                            std::span<const float> samples);

    const std::string& name() const { return name_; }
    int sampleRate() const { return sampleRate_; }
    int channels() const { return channels_; }
    std::size_t frameCount() const { return samples_.size() / static_cast<std::size_t>(channels_); }
    // Length in seconds when played at pitch 1.
    double duration() const { return static_cast<double>(frameCount()) / sampleRate_; }
    // Interleaved samples, `frameCount() * channels()` of them; lives as long as the clip.
    std::span<const std::int16_t> samples() const { return samples_; }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<std::int16_t> samples_;
};

}  // namespace core
