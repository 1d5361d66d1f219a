#include "core/audio/audio_module.h"

#include "core/audio/audio_clip.h"
#include "core/audio/audio_source.h"

namespace core {

void AudioSystem::endFrame() { device_->update(realFrame_ > 0 ? realFrame_ : 1.0 / 60.0); }

void AudioSystem::applicationFocus(bool focused) {
    if (focused) device_->resume();
    else device_->pause();
}

AudioSystem& installAudio(Engine& engine, std::unique_ptr<AudioDevice> device) {
    if (!device) device = AudioDevice::openDefault(engine.log());
    auto& system = engine.addSystem(std::make_unique<AudioSystem>(std::move(device)));
    engine.types().add<AudioSource>();
    const auto folder = engine.assets().root() / "sounds";
    engine.assets().setLoader<AudioClip>([folder](const std::string& name, std::string& error) -> std::shared_ptr<AudioClip> {
        if (name.empty() || name.find('/') != std::string::npos || name.find('\\') != std::string::npos || name == "..") {
            error = "not a sound name";
            return nullptr;
        }
        AudioClipResult r = AudioClip::loadWav((folder / (name + ".wav")).string());
        if (!r) {
            error = r.error;
            return nullptr;
        }
        return std::const_pointer_cast<AudioClip>(r.clip);
    });
    return system;
}

}  // namespace core
