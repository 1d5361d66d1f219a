// SoundPlayer: one sound emitter, what a game audio source wraps.
//
// A player has its own clip (music or a repeated effect) that `play` restarts,
// and plays any number of extra one-shot voices on top that may overlap. Its
// volume and pitch apply to every voice it is playing at that moment, one-shots
// included, so a pitch bend heard on a charging jump reaches the sounds already
// started. `voices` and `history` report what is audible and what was started,
// on every device kind, so tests and the game's bot can check sound without
// hearing it. A player does not depend on scene objects; the engine's audio
// component owns one.
#pragma once

#include <cstddef>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/audio/audio_device.h"

namespace core {

class AudioClip;

// One start of a sound, as it was asked for.
struct PlayRecord {
    std::string clipName;
    float pitch = 1;
    float volume = 1;  // player volume times the one-shot's scale, at start
    bool oneShot = false;
};

class SoundPlayer {
public:
    static constexpr std::size_t historyLimit = 256;

    explicit SoundPlayer(AudioDevice& device);
    ~SoundPlayer();
    SoundPlayer(const SoundPlayer&) = delete;
    SoundPlayer& operator=(const SoundPlayer&) = delete;

    // Changing the clip stops the old one if it is playing; one-shots go on.
    void setClip(std::shared_ptr<const AudioClip> clip);
    const std::shared_ptr<const AudioClip>& clip() const { return clip_; }

    // Loop flag of the own clip; takes effect on a clip already playing.
    void setLoop(bool loop);
    bool loop() const { return loop_; }

    // Clamped to 0..1; NaN is ignored.
    void setVolume(float volume);
    float volume() const { return volume_; }

    // Must be > 0 and finite; other values are ignored and the previous pitch stays.
    void setPitch(float pitch);
    float pitch() const { return pitch_; }

    // Starts the own clip from its beginning, cutting it if it was playing.
    // Without a clip nothing plays and a warning is logged once.
    void play();
    // Starts `clip` as an extra voice at volume() * volumeScale (scale clamped to 0..1).
    void playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale = 1);
    // Stops the own clip and every one-shot.
    void stop();
    // True while any voice of this player (own clip or one-shot) is audible or paused with the device.
    bool isPlaying() const;

    // What is audible now, the own clip first, then one-shots oldest first.
    std::vector<VoiceInfo> voices() const;
    // Every start, oldest first, the last `historyLimit` of them.
    const std::deque<PlayRecord>& history() const { return history_; }
    void clearHistory() { history_.clear(); }

private:
    friend class AudioDevice;

    void record(const AudioClip& clip, float volume, bool oneShot);

    AudioDevice* device_;
    std::shared_ptr<const AudioClip> clip_;
    bool loop_ = false;
    float volume_ = 1;
    float pitch_ = 1;
    std::deque<PlayRecord> history_;
};

}  // namespace core
