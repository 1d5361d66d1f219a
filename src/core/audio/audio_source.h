// AudioSource: the component that plays sounds for a scene object.
//
// A thin scene-side wrapper of a SoundPlayer: its own clip (music, or a
// repeated effect) with volume, pitch and loop, and one-shots on top. The
// source's volume and pitch apply to everything it is playing, one-shots
// included.
#pragma once

#include <memory>

#include "core/audio/audio_clip.h"
#include "core/audio/sound_player.h"
#include "core/kernel/reflect.h"
#include "core/kernel/asset_ref.h"

namespace core {

class AudioSystem;

class AudioSource : public Component {
public:
    static void describe(TypeBuilder<AudioSource>& t);

    AssetRef<AudioClip> clip;
    float volume = 1;
    float pitch = 1;
    bool loop = false;
    bool playOnAwake = false;
    bool mute = false;

    void setVolume(float v);
    float getVolume() const { return volume; }
    void setPitch(float p);
    float getPitch() const { return pitch; }
    void setClip(AssetRef<AudioClip> c);
    void setLoop(bool l);
    void setMute(bool m);

    void play();
    void stop();
    // The clip is shared with the voice for as long as it plays.
    void playOneShot(std::shared_ptr<const AudioClip> oneShot, float volumeScale = 1);
    void playOneShot(const AssetRef<AudioClip>& oneShot, float volumeScale = 1) { playOneShot(oneShot.asset, volumeScale); }
    bool isPlaying() const;

    // The player behind it (what is audible, what was started), for tests and the bot.
    SoundPlayer* player() { return player_.get(); }

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;

private:
    void ensurePlayer();
    void apply();

    std::unique_ptr<SoundPlayer> player_;
};

}  // namespace core
