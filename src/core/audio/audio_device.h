// AudioDevice: the engine's sound output, one per engine instance.
//
// It owns the OpenAL Soft device and context, the pool of voices (AL sources)
// that every SoundPlayer on it shares, and the AL buffers made from clips. It
// comes in three kinds: the system's playback device, a loopback device whose
// mix is pulled into memory (headless runs, tests), and a null device that
// plays nothing but still keeps voices, positions and finish times, simulated
// from `update`. A game without a sound card gets the null one and runs on.
//
// Every AL call is checked. A failing call is logged once per kind of failure
// and leaves that sound silent; a lost device (headset unplugged) turns the
// device into a null one, keeping what was playing as simulated voices.
//
// Use from one thread (the engine's main thread). Players may outlive the
// device: those still alive when it is destroyed are detached and go quiet.
// No OpenAL header leaks out of here, so game code stays free of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/util/invariant.h"

namespace core {

class AudioClip;
class Log;
class SoundPlayer;

enum class AudioDeviceKind { Playback, Loopback, Null };

// Sample type of a loopback device's rendered mix (always stereo, interleaved).
enum class SampleFormat { Float32, Int16 };

// One voice audible now, as a player reports it.
struct VoiceInfo {
    std::string clipName;
    float pitch = 1;
    float volume = 1;     // player volume times the one-shot's scale
    double position = 0;  // seconds into the clip (within the current loop)
    bool oneShot = false;
    bool looping = false;
};

const char* toString(AudioDeviceKind kind);

class AudioDevice {
public:
    static constexpr int defaultMaxVoices = 32;

    // The system's default output. Without one (headless machine, CI, or only
    // OpenAL Soft's own "No Output" backend) this returns a null device and
    // logs one warning that the game runs without sound.
    static std::unique_ptr<AudioDevice> openDefault(Log& log);
    // A named output (a player's choice from a settings menu); an empty name is the default.
    // Falls back to a null device with one warning as above.
    static std::unique_ptr<AudioDevice> openOutput(Log& log, std::string_view deviceName);
    // OpenAL Soft's loopback device: the real mix, rendered on demand by `renderSamples`.
    // Falls back to a null device with one warning when the extension or format is missing.
    static std::unique_ptr<AudioDevice> openLoopback(Log& log, int sampleRate = 44100,
                                                     SampleFormat format = SampleFormat::Float32);
    // No OpenAL at all; voices are simulated.
    static std::unique_ptr<AudioDevice> openNull(Log& log);

    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    AudioDeviceKind kind() const;
    // Mixing rate of a loopback device; 0 for the other kinds.
    int sampleRate() const;
    SampleFormat renderFormat() const;

    // Loopback only: mixes `frames` stereo frames into `out` (2 * frames samples)
    // and advances every voice by that much. Volume, pitch and loop changes
    // reach a loopback mix here, just before it is made. Other kinds, or a paused device,
    // write silence and advance nothing.
    void renderSamples(float* out, int frames);
    void renderSamples(std::int16_t* out, int frames);

    // For when the game goes to the background: the mix stops where it is.
    void pause();
    void resume();
    bool paused() const;

    // Engine side, once per frame with real (unscaled) seconds: recycles voices
    // that finished; on the null device it first advances simulated voices.
    void update(double realSeconds);

    // Scales every player (the game's sound on/off setting); 0..1.
    void setMasterVolume(float volume);
    float masterVolume() const;

    // Size of the voice pool shared by all players on this device (at least 1).
    // When it is full, the oldest one-shot is cut for a new voice.
    void setMaxVoices(int count);
    int maxVoices() const;
    int activeVoiceCount() const;

    // Bytes of samples held for streamed music now: each playing stream's
    // queue of buffers and the one buffer it reads into (OpenAL keeps its
    // own copy of each queued buffer, as much again).
    std::size_t streamedBytes() const;

private:
    // Checked where invariants are: the mixer is not locked against another thread.
    void renderPiece(float* out, int frames);
    void checkThread() const { PL_ASSERT(owner_.here(), "an audio device is used from the thread that made it"); }
    OwnerThread owner_;
    friend class SoundPlayer;
    struct Impl;

    explicit AudioDevice(std::unique_ptr<Impl> impl);

    void attach(SoundPlayer* player);
    void detach(SoundPlayer* player);
    void startVoice(const SoundPlayer& player, std::shared_ptr<const AudioClip> clip, float volumeScale, bool oneShot);
    void stopVoices(const SoundPlayer& player, bool ownClipOnly);
    // Which of a player's settings changed, for applySettings.
    enum Setting : unsigned { Volume = 1, Pitch = 2, Loop = 4 };
    // Pushes the player's current value of each setting in `changed` (a set
    // of Setting bits) to every voice it has.
    void applySettings(const SoundPlayer& player, unsigned changed);
    std::vector<VoiceInfo> voicesOf(const SoundPlayer& player) const;
    bool hasVoices(const SoundPlayer& player) const;
    Log& log() const;

    std::unique_ptr<Impl> impl_;
};

}  // namespace core
