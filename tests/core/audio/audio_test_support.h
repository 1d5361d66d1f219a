// Helpers shared by the audio tests: generated clips, a quiet log, and
// measurements of a rendered mix (where sound is, how loud, which pitch).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "core/audio/audio_clip.h"
#include "core/audio/audio_device.h"
#include "core/log/log.h"

namespace core::testing {

// A log that keeps its lines to itself instead of printing them.
class QuietLog : public Log {
public:
    QuietLog() { setSink({}); }

    std::size_t warnings() const {
        const auto all = lines();
        return static_cast<std::size_t>(
            std::count_if(all.begin(), all.end(), [](const LogLine& l) { return l.level == LogLevel::Warning; }));
    }

    std::string dump() const {
        std::string text;
        for (const LogLine& line : lines()) text += std::string(toString(line.level)) + ": " + line.text + "\n";
        return text;
    }
};

constexpr int testRate = 44100;

// A mono sine at 0.8 of full scale.
inline std::shared_ptr<const AudioClip> sineClip(const std::string& name, double hertz, double seconds,
                                                 int sampleRate = testRate) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * sampleRate));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] =
            static_cast<float>(0.8 * std::sin(2 * std::numbers::pi * hertz * static_cast<double>(i) / sampleRate));
    }
    AudioClipResult result = AudioClip::fromFloatSamples(name, sampleRate, 1, samples);
    EXPECT_TRUE(result.ok()) << result.error;
    return result.clip;
}

// Left channel of `seconds` of the device's stereo mix.
inline std::vector<float> renderLeft(AudioDevice& device, double seconds) {
    const int frames = static_cast<int>(std::lround(seconds * device.sampleRate()));
    std::vector<float> stereo(static_cast<std::size_t>(frames) * 2);
    device.renderSamples(stereo.data(), frames);
    std::vector<float> left(static_cast<std::size_t>(frames));
    for (std::size_t i = 0; i < left.size(); ++i) left[i] = stereo[2 * i];
    return left;
}

inline float peak(const std::vector<float>& samples, std::size_t from = 0) {
    float result = 0;
    for (std::size_t i = from; i < samples.size(); ++i) result = std::max(result, std::abs(samples[i]));
    return result;
}

constexpr float silenceLevel = 1e-3f;

// Seconds from the start of `samples` to just after the last sample above the silence level; 0 if none.
inline double soundEnd(const std::vector<float>& samples, int sampleRate) {
    for (std::size_t i = samples.size(); i-- > 0;) {
        if (std::abs(samples[i]) > silenceLevel) return static_cast<double>(i + 1) / sampleRate;
    }
    return 0;
}

// Dominant frequency of samples [from, to) from rising zero crossings. A crossing
// counts only once the signal has swung past a threshold both ways, so the
// dither noise of 16-bit output around zero does not add crossings.
inline double zeroCrossingHertz(const std::vector<float>& samples, int sampleRate, std::size_t from, std::size_t to) {
    constexpr float swing = 0.05f;
    to = std::min(to, samples.size());
    std::size_t first = 0, last = 0, crossings = 0;
    bool wentBelow = false;
    for (std::size_t i = from; i < to; ++i) {
        if (samples[i] < -swing) wentBelow = true;
        if (wentBelow && samples[i] > swing) {
            wentBelow = false;
            if (crossings == 0) first = i;
            last = i;
            ++crossings;
        }
    }
    if (crossings < 2) return 0;
    return static_cast<double>(crossings - 1) * sampleRate / static_cast<double>(last - first);
}

// Strength of one frequency in the samples (Goertzel), normalised so a full-scale sine reads about 0.5.
inline double toneLevel(const std::vector<float>& samples, int sampleRate, double hertz) {
    const double w = 2 * std::numbers::pi * hertz / sampleRate;
    const double coefficient = 2 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (float x : samples) {
        const double s0 = x + coefficient * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - coefficient * s1 * s2;
    return std::sqrt(std::max(power, 0.0)) / static_cast<double>(samples.size());
}

}  // namespace core::testing
