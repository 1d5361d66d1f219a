// AudioClip: one sound as interleaved 16-bit PCM, mono or stereo: held in
// memory (effects), or, for long music, read from its file while it plays
// (a streamed clip: see openWav).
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

struct SDL_RWops;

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
    // As loadWav, but a long plain 16-bit PCM file (samples past
    // `streamFromBytes`) is not read: only its header is, and the clip is
    // streamed, read a little at a time from the file while it plays, so
    // memory holds a short queue instead of the whole music. Any other file
    // is decoded whole as loadWav does.
    static AudioClipResult openWav(std::shared_ptr<DataFiles> files, const std::string& path);
    static constexpr std::size_t streamFromBytes = 256u << 10;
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
    std::size_t frameCount() const {
        return streamed() ? streamFrames_ : samples_.size() / static_cast<std::size_t>(channels_);
    }
    // Length in seconds when played at pitch 1.
    double duration() const { return static_cast<double>(frameCount()) / sampleRate_; }
    // Interleaved samples, `frameCount() * channels()` of them; lives as long as the clip.
    // Empty for a streamed clip.
    std::span<const std::int16_t> samples() const { return samples_; }

    // A streamed clip holds no samples; each voice reads them with openStream.
    bool streamed() const { return files_ != nullptr; }
    // A streamed clip's samples from their first: a stream over the file
    // placed at the samples, `frameCount() * channels()` 16-bit samples from
    // there. nullptr with `error` filled (it names the file). Close it with SDL_RWclose.
    SDL_RWops* openStream(std::string& error) const;
    // Places a stream from openStream back at the clip's first sample (a loop's
    // next pass); false if the file cannot be read from there.
    bool rewind(SDL_RWops* stream) const;
    // How the clip's file is named in messages (streamed clips).
    const std::string& fileLabel() const { return fileLabel_; }

private:
    AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples);

    std::string name_;
    int sampleRate_;
    int channels_;
    std::vector<std::int16_t> samples_;
    // Streamed clips only.
    std::shared_ptr<DataFiles> files_;
    std::string path_;
    std::string fileLabel_;
    std::int64_t dataOffset_ = 0;
    std::size_t streamFrames_ = 0;
};

}  // namespace core
