// PLPPlaySound: plays one clip of a list, at random or by index, as a
// one-shot on the audio source of a tagged object (by default the play
// scene's shared source), optionally as soon as it starts. It never touches
// the source's pitch or volume, so a clip sounds the way the source is set
// at that moment (a charging jump's pitch, a sound switch's volume).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/audio/audio_clip.h"
#include "core/kernel/reflect.h"
#include "core/kernel/asset_ref.h"

namespace Pillarleap {

// The argument of the "PlaySound" message: none for a clip chosen at
// random, or the index of the clip to play.
struct SoundChoice {
    std::optional<int> index;
};

}  // namespace Pillarleap

// One message name serves both forms of PlaySound, so its argument is
// optional: nothing, or a whole number.
template <>
struct core::ParamTraits<Pillarleap::SoundChoice> {
    static constexpr ValueKind kind = ValueKind::Int;
    static bool convert(const Value& v, Pillarleap::SoundChoice& out) {
        if (v.isNone()) {
            out.index.reset();
            return true;
        }
        int i = 0;
        if (!ParamTraits<int>::convert(v, i)) return false;
        out.index = i;
        return true;
    }
};

namespace Pillarleap {

class PLPPlaySound : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPPlaySound>& t) {
        t.name("PLPPlaySound");
        t.field("audioList", &PLPPlaySound::audioList);
        t.field("audioSourceTag", &PLPPlaySound::audioSourceTag);
        t.field("playOnStart", &PLPPlaySound::playOnStart);
        t.op("PlaySound", &PLPPlaySound::playSoundMessage);
    }

    // Settings.
    std::vector<core::AssetRef<core::AudioClip>> audioList;
    std::string audioSourceTag = "GameController";
    bool playOnStart = true;

protected:
    void start() override;

private:
    void PlaySound();
    void PlaySound(int soundIndex);
    void playSoundMessage(SoundChoice choice);
    void play(std::size_t clipIndex);
};

}  // namespace Pillarleap
