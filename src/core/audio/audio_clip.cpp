#include "core/audio/audio_clip.h"

#include <SDL2/SDL_audio.h>
#include <SDL2/SDL_error.h>
#include <SDL2/SDL_rwops.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <utility>

namespace core {

namespace {

AudioClipResult failure(std::string error) { return {nullptr, std::move(error)}; }

std::string sdlError() {
    const char* text = SDL_GetError();
    return text && *text ? std::string(text) : std::string("unknown error");
}

std::string inQuotes(std::string_view name) { return "'" + std::string(name) + "'"; }

// Reads a WAV through SDL, which takes ownership of `rw`, and converts it to 16-bit mono or stereo.
// `name` (a path or label) and `what` make up the error texts; `clipName` names the clip.
AudioClipResult decode(std::string_view clipName, std::string_view name, std::string_view what, SDL_RWops* rw) {
    SDL_ClearError();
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
    SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), INT32_MAX)));
    if (!rw) return failure("sound data " + inQuotes(name) + " could not be opened: " + sdlError());
    return decode(name, name, "sound data", rw);
}

AudioClipResult AudioClip::loadWav(const std::string& path) {
    std::error_code ec;
    const auto status = std::filesystem::status(path, ec);
    if (!std::filesystem::exists(status)) return failure("sound file " + inQuotes(path) + " does not exist");
    if (std::filesystem::is_directory(status))
        return failure("sound file " + inQuotes(path) + " is a folder, not a file");
    SDL_ClearError();
    SDL_RWops* rw = SDL_RWFromFile(path.c_str(), "rb");
    if (!rw) return failure("sound file " + inQuotes(path) + " could not be opened: " + sdlError());
    // The game refers to clips by their short name; errors keep the full path so the file can be found.
    return decode(std::filesystem::path(path).stem().string(), path, "sound file", rw);
}

}  // namespace core
