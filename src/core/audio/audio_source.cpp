/*
 * Bridges a component's sound fields to a SoundPlayer made on first need. Setters store a value
 * and push all the fields to the player; starting a sound pushes them again first, since the
 * fields are public and may have been written directly. Without an audio system there is no
 * player, and the calls only change fields.
 */
#include "core/audio/audio_source.h"

#include "core/audio/audio_module.h"
#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"

namespace core {

void AudioSource::describe(TypeBuilder<AudioSource>& t) {
    t.name("AudioSource");
    t.field("clip", &AudioSource::clip);
    t.field("volume", &AudioSource::volume);
    t.field("pitch", &AudioSource::pitch);
    t.field("loop", &AudioSource::loop);
    t.field("playOnAwake", &AudioSource::playOnAwake);
    t.field("mute", &AudioSource::mute);
    t.op("Play", &AudioSource::play);
    t.op("Stop", &AudioSource::stop);
}

// While the engine has no audio system, each call looks again, so one added later is still picked
// up.
void AudioSource::ensurePlayer() {
    if (player_) return;
    AudioSystem* system = engine().system<AudioSystem>();
    if (!system) return;  // an engine without sound: the source stays silent
    player_ = std::make_unique<SoundPlayer>(system->device());
    apply();
}

void AudioSource::apply() {
    if (!player_) return;
    // Mute only sends volume 0: the voices are not stopped, and unmuting sends the stored volume
    // again.
    player_->setVolume(mute ? 0.0f : volume);
    player_->setPitch(pitch);
    player_->setLoop(loop);
    if (player_->clip().get() != clip.get()) player_->setClip(clip.asset);
}

void AudioSource::awake() { ensurePlayer(); }

void AudioSource::onEnable() {
    if (playOnAwake) play();
}

void AudioSource::onDisable() { stop(); }

void AudioSource::setVolume(float v) {
    volume = v < 0 ? 0 : (v > 1 ? 1 : v);
    apply();
}

void AudioSource::setPitch(float p) {
    pitch = p;
    apply();
}

void AudioSource::setClip(AssetRef<AudioClip> c) {
    clip = std::move(c);
    apply();
}

void AudioSource::setLoop(bool l) {
    loop = l;
    apply();
}

void AudioSource::setMute(bool m) {
    mute = m;
    apply();
}

void AudioSource::play() {
    ensurePlayer();
    if (!player_ || !clip) return;
    apply();
    player_->play();
}

void AudioSource::stop() {
    if (player_) player_->stop();
}

void AudioSource::playOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale) {
    ensurePlayer();
    if (!player_ || !oneShot) return;
    apply();
    player_->playOneShot(std::move(oneShot), volumeScale);
}

bool AudioSource::isPlaying() const { return player_ && player_->isPlaying(); }

}  // namespace core
