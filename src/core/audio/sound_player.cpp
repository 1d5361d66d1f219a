/*
 * Keeps one emitter's clip, settings and history, and turns calls into voice requests on a shared
 * device. Setters store the value before telling the device which setting changed, because the
 * device takes the current value from the player. Starts are recorded before the device is asked,
 * so they are listed even when nothing is heard. Once detached from its device, a player still
 * accepts settings and records starts.
 */
#include "core/audio/sound_player.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/audio/audio_clip.h"
#include "core/log/log.h"

namespace core {

SoundPlayer::SoundPlayer(AudioDevice& device) : device_(&device) { device_->attach(this); }

SoundPlayer::~SoundPlayer() {
    if (!device_) return;
    // Done while still attached; false includes one-shots, so no voice outlives its player.
    device_->stopVoices(*this, false);
    device_->detach(this);
}

void SoundPlayer::setClip(std::shared_ptr<const AudioClip> clip) {
    if (clip == clip_) return;
    if (device_) device_->stopVoices(*this, true);
    clip_ = std::move(clip);
}

// A setting that did not change is not passed on: a charging jump bends the
// pitch every frame, and each voice update costs the sound library a lock.
void SoundPlayer::setLoop(bool loop) {
    if (loop == loop_) return;
    loop_ = loop;
    if (device_) device_->applySettings(*this, AudioDevice::Loop);
}

void SoundPlayer::setVolume(float volume) {
    if (std::isnan(volume)) return;
    volume = std::clamp(volume, 0.0f, 1.0f);
    if (volume == volume_) return;
    volume_ = volume;
    if (device_) device_->applySettings(*this, AudioDevice::Volume);
}

void SoundPlayer::setPitch(float pitch) {
    // Written as !(pitch > 0) so that NaN, which fails the comparison, is refused along with zero
    // and negatives.
    if (!(pitch > 0) || !std::isfinite(pitch) || pitch == pitch_) return;
    pitch_ = pitch;
    if (device_) device_->applySettings(*this, AudioDevice::Pitch);
}

void SoundPlayer::play() {
    if (!clip_) {
        if (device_)
            device_->log().warnOnce("audio.play-without-clip",
                                    "A sound player was asked to play without a clip; nothing plays");
        return;
    }
    record(*clip_, volume_, false);
    if (!device_) return;
    // Stopping the own clip first makes this a restart, not a second overlapping copy.
    device_->stopVoices(*this, true);
    device_->startVoice(*this, clip_, 1, false);
}

void SoundPlayer::playOneShot(std::shared_ptr<const AudioClip> clip, float volumeScale) {
    if (!clip) {
        if (device_)
            device_->log().warnOnce("audio.one-shot-without-clip",
                                    "A one-shot sound was asked for without a clip; nothing plays");
        return;
    }
    const float scale = std::isnan(volumeScale) ? 1.0f : std::clamp(volumeScale, 0.0f, 1.0f);
    // With player volume 0.5 and a requested scale of 2, the scale becomes 1 and 0.5 is recorded;
    // the device gets the scale alone.
    record(*clip, volume_ * scale, true);
    if (device_) device_->startVoice(*this, std::move(clip), scale, true);
}

void SoundPlayer::stop() {
    if (device_) device_->stopVoices(*this, false);
}

bool SoundPlayer::isPlaying() const { return device_ && device_->hasVoices(*this); }

std::vector<VoiceInfo> SoundPlayer::voices() const {
    if (!device_) return {};
    return device_->voicesOf(*this);
}

void SoundPlayer::record(const AudioClip& clip, float volume, bool oneShot) {
    history_.push_back({clip.name(), pitch_, volume, oneShot});
    // Each call adds one entry, so dropping one holds the limit: the 257th start removes the
    // oldest.
    if (history_.size() > historyLimit) history_.pop_front();
}

}  // namespace core
