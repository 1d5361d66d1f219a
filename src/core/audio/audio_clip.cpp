#include "core/audio/audio_clip.h"

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <optional>
#include <utility>

#include "core/data/data_files.h"

namespace core {

namespace {

AudioClipResult failure(std::string error) { return {nullptr, std::move(error)}; }

std::string sdlError() {
    const char* text = SDL_GetError();
    return text && *text ? std::string(text) : std::string("unknown error");
}

std::string inQuotes(std::string_view name) { return "'" + std::string(name) + "'"; }

std::uint32_t littleEndian32(const std::byte* p) {
    return std::to_integer<std::uint32_t>(p[0]) | (std::to_integer<std::uint32_t>(p[1]) << 8) |
           (std::to_integer<std::uint32_t>(p[2]) << 16) | (std::to_integer<std::uint32_t>(p[3]) << 24);
}

// The largest size a chunk of a WAV file announces (SDL sizes its buffers
// from these before it knows the file holds that much). SDL reads a RIFF
// file, and a bare "WAVE" one whose RIFF header is missing; nothing for
// anything else, which SDL refuses on its own.
std::optional<std::uint32_t> largestWavChunk(std::span<const std::byte> bytes) {
    std::size_t at = 0;
    if (bytes.size() >= 12 && std::memcmp(bytes.data(), "RIFF", 4) == 0 && std::memcmp(bytes.data() + 8, "WAVE", 4) == 0)
        at = 12;
    else if (bytes.size() >= 4 && std::memcmp(bytes.data(), "WAVE", 4) == 0)
        at = 4;
    else
        return std::nullopt;
    std::uint32_t largest = 0;
    while (at + 8 <= bytes.size()) {
        const std::uint32_t size = littleEndian32(bytes.data() + at + 4);
        largest = std::max(largest, size);
        at += 8 + static_cast<std::size_t>(size) + (size & 1u);
    }
    return largest;
}

// Reads WAV bytes through SDL and converts them to 16-bit mono or stereo.
// `name` (a path or label) and `what` make up the error texts; `clipName` names the clip.
AudioClipResult decode(std::string_view clipName, std::string_view name, std::string_view what,
                       std::span<const std::byte> file) {
    if (file.empty()) return failure(std::string(what) + " " + inQuotes(name) + " is empty");
    if (file.size() > static_cast<std::size_t>(INT_MAX)) return failure(std::string(what) + " " + inQuotes(name) + " is too large");
    if (const auto chunk = largestWavChunk(file); chunk && *chunk > AudioClip::maxWavDataBytes) {
        return failure(std::string(what) + " " + inQuotes(name) + " refused: its header announces a chunk of " +
                       std::to_string(*chunk) + " bytes, past the cap of " + std::to_string(AudioClip::maxWavDataBytes));
    }
    SDL_ClearError();
    SDL_RWops* rw = SDL_RWFromConstMem(file.data(), static_cast<int>(file.size()));
    if (!rw) return failure(std::string(what) + " " + inQuotes(name) + " could not be opened: " + sdlError());
    SDL_AudioSpec wavFormat{};
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV_RW(rw, 1, &wavFormat, &data, &length)) {
        return failure(std::string(what) + " " + inQuotes(name) + " is not a readable WAV file: " + sdlError());
    }
    // Anything above stereo is mixed down: the game's sounds are not positional, so surround adds nothing.
    const int channels = wavFormat.channels == 1 ? 1 : 2;
    SDL_AudioCVT cvt{};
    if (SDL_BuildAudioCVT(&cvt, wavFormat.format, wavFormat.channels, wavFormat.freq, AUDIO_S16SYS, static_cast<Uint8>(channels),
                          wavFormat.freq) < 0) {
        SDL_FreeWAV(data);
        return failure(std::string(what) + " " + inQuotes(name) +
                       " has a sample format that cannot be converted: " + sdlError());
    }
    // A file already in 16-bit mono or stereo (the game's own sounds) is
    // copied once, straight from SDL's buffer; only a conversion needs room of its own.
    const Uint8* pcm = data;
    std::size_t converted = length;
    std::vector<Uint8> bytes;
    if (cvt.needed) {
        // SDL_ConvertAudio works in int lengths: a conversion that would
        // pass INT_MAX is refused rather than left to overflow.
        if (length > static_cast<Uint32>(INT_MAX / std::max(cvt.len_mult, 1))) {
            SDL_FreeWAV(data);
            return failure(std::string(what) + " " + inQuotes(name) + " refused: converted to 16-bit it would be too large");
        }
        bytes.resize(static_cast<std::size_t>(length) * static_cast<std::size_t>(std::max(cvt.len_mult, 1)));
        if (length > 0) std::memcpy(bytes.data(), data, length);
        SDL_FreeWAV(data);
        data = nullptr;
        cvt.buf = bytes.data();
        cvt.len = static_cast<int>(length);
        if (SDL_ConvertAudio(&cvt) < 0) {
            return failure(std::string(what) + " " + inQuotes(name) +
                           " could not be converted to 16-bit: " + sdlError());
        }
        pcm = bytes.data();
        converted = static_cast<std::size_t>(cvt.len_cvt);
    }
    std::vector<std::int16_t> samples(converted / sizeof(std::int16_t));
    if (!samples.empty()) std::memcpy(samples.data(), pcm, samples.size() * sizeof(std::int16_t));
    if (data) SDL_FreeWAV(data);

    AudioClipResult result = AudioClip::fromSamples(clipName, wavFormat.freq, channels, std::move(samples));
    if (!result) result.error = std::string(what) + " " + inQuotes(name) + ": " + result.error;
    return result;
}

}  // namespace

AudioClip::AudioClip(std::string name, int sampleRate, int channels, std::vector<std::int16_t> samples)
    : name_(std::move(name)), sampleRate_(sampleRate), channels_(channels), samples_(std::move(samples)) {}

AudioClipResult AudioClip::fromSamples(std::string_view name, int sampleRate, int channels,
                                       std::vector<std::int16_t> samples) {
    if (sampleRate <= 0)
        return failure("sound " + inQuotes(name) + " has an invalid sample rate " + std::to_string(sampleRate));
    if (channels != 1 && channels != 2) {
        return failure("sound " + inQuotes(name) + " has " + std::to_string(channels) +
                       " channels; 1 or 2 are supported");
    }
    if (samples.empty()) return failure("sound " + inQuotes(name) + " holds no samples");
    if (samples.size() % static_cast<std::size_t>(channels) != 0) {
        return failure("sound " + inQuotes(name) + " ends in a partial frame (" + std::to_string(samples.size()) +
                       " samples for " + std::to_string(channels) + " channels)");
    }
    return {
        std::shared_ptr<const AudioClip>(new AudioClip(std::string(name), sampleRate, channels, std::move(samples))),
        {}};
}

AudioClipResult AudioClip::fromFloatSamples(std::string_view name, int sampleRate, int channels,
                                            std::span<const float> samples) {
    std::vector<std::int16_t> converted(samples.size());
    std::transform(samples.begin(), samples.end(), converted.begin(), [](float s) {
        // NaN would be undefined in the conversion; treat it as silence.
        const float clipped = std::isnan(s) ? 0.0f : std::clamp(s, -1.0f, 1.0f);
        return static_cast<std::int16_t>(std::lround(clipped * 32767.0f));
    });
    return fromSamples(name, sampleRate, channels, std::move(converted));
}

AudioClipResult AudioClip::decodeWav(std::string_view name, std::span<const std::byte> bytes) {
    if (bytes.empty()) return failure("sound data " + inQuotes(name) + " is empty");
    return decode(name, name, "sound data", bytes);
}

namespace {

std::uint16_t littleEndian16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t littleEndian32(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// Where a plain 16-bit PCM WAV's samples lie, read from its header alone.
struct PcmLayout {
    int channels = 0;
    int sampleRate = 0;
    std::int64_t dataOffset = 0;
    std::uint32_t dataBytes = 0;
};

bool readExactly(SDL_RWops* rw, void* into, std::size_t bytes) { return SDL_RWread(rw, into, 1, bytes) == bytes; }

// nullopt for anything but a RIFF WAV in 16-bit integer PCM, mono or stereo,
// whose samples the file holds in full: those are left to SDL's reader.
std::optional<PcmLayout> readPcmLayout(SDL_RWops* rw) {
    unsigned char riff[12];
    if (!readExactly(rw, riff, sizeof riff) || std::memcmp(riff, "RIFF", 4) != 0 || std::memcmp(riff + 8, "WAVE", 4) != 0)
        return std::nullopt;
    const Sint64 size = SDL_RWsize(rw);
    if (size <= 0) return std::nullopt;
    PcmLayout layout;
    bool haveFormat = false;
    // A header of a few chunks; a file that wanders through many is left to SDL.
    for (int chunk = 0; chunk < 64; ++chunk) {
        unsigned char head[8];
        if (!readExactly(rw, head, sizeof head)) return std::nullopt;
        const std::uint32_t bytes = littleEndian32(head + 4);
        const Sint64 body = SDL_RWtell(rw);
        if (body < 0) return std::nullopt;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            unsigned char fmt[16];
            if (bytes < sizeof fmt || !readExactly(rw, fmt, sizeof fmt)) return std::nullopt;
            const std::uint16_t tag = littleEndian16(fmt);
            layout.channels = littleEndian16(fmt + 2);
            layout.sampleRate = static_cast<int>(littleEndian32(fmt + 4));
            const std::uint16_t blockAlign = littleEndian16(fmt + 12);
            const std::uint16_t bits = littleEndian16(fmt + 14);
            if (tag != 1 || bits != 16 || (layout.channels != 1 && layout.channels != 2) || layout.sampleRate <= 0 ||
                blockAlign != 2 * layout.channels)
                return std::nullopt;
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat || bytes > AudioClip::maxWavDataBytes || body + static_cast<Sint64>(bytes) > size)
                return std::nullopt;
            layout.dataOffset = body;
            layout.dataBytes = bytes;
            return layout;
        }
        if (SDL_RWseek(rw, body + static_cast<Sint64>(bytes) + (bytes & 1u), RW_SEEK_SET) < 0) return std::nullopt;
    }
    return std::nullopt;
}

}  // namespace

SDL_RWops* AudioClip::openStream(std::string& error) const {
    if (!files_) {
        error = "sound '" + name_ + "' is held in memory, not streamed";
        return nullptr;
    }
    SDL_RWops* rw = files_->openReader(path_, maxDataFileBytes, error);
    if (!rw) return nullptr;
    if (SDL_RWseek(rw, dataOffset_, RW_SEEK_SET) != dataOffset_) {
        SDL_RWclose(rw);
        error = "sound file " + inQuotes(fileLabel_) + " could not be read to its samples: " + sdlError();
        return nullptr;
    }
    return rw;
}

bool AudioClip::rewind(SDL_RWops* stream) const {
    return files_ && stream && SDL_RWseek(stream, dataOffset_, RW_SEEK_SET) == dataOffset_;
}

AudioClipResult AudioClip::openWav(std::shared_ptr<DataFiles> files, const std::string& path) {
    if (!files) return failure("sound file '" + path + "': no data to read it from");
    std::string error;
    SDL_RWops* rw = files->openReader(path, maxDataFileBytes, error);
    if (!rw) return failure("sound file " + error);
    const std::optional<PcmLayout> layout = readPcmLayout(rw);
    SDL_RWclose(rw);
    const std::size_t frames = layout ? layout->dataBytes / (2u * static_cast<unsigned>(layout->channels)) : 0;
    if (!layout || layout->dataBytes <= streamFromBytes || frames == 0) return loadWav(*files, path);

    std::string_view clip = path;
    if (const auto slash = clip.rfind('/'); slash != std::string_view::npos) clip.remove_prefix(slash + 1);
    if (const auto dot = clip.rfind('.'); dot != std::string_view::npos && dot > 0) clip = clip.substr(0, dot);
    std::shared_ptr<AudioClip> result(new AudioClip(std::string(clip), layout->sampleRate, layout->channels, {}));
    result->fileLabel_ = files->describe(path);
    result->files_ = std::move(files);
    result->path_ = path;
    result->dataOffset_ = layout->dataOffset;
    result->streamFrames_ = frames;
    return {std::move(result), {}};
}

AudioClipResult AudioClip::loadWav(DataFiles& files, const std::string& path) {
    DataRead r = files.read(path);
    if (!r) return failure("sound file " + r.error);
    const std::string label = files.describe(path);
    // The game refers to clips by their short name; errors name the file so it can be found.
    std::string_view clip = path;
    if (const auto slash = clip.rfind('/'); slash != std::string_view::npos) clip.remove_prefix(slash + 1);
    if (const auto dot = clip.rfind('.'); dot != std::string_view::npos && dot > 0) clip = clip.substr(0, dot);
    return decode(clip, label, "sound file", std::as_bytes(std::span(r.bytes.data(), r.bytes.size())));
}

}  // namespace core
