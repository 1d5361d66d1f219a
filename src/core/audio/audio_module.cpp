/*
 * Connects sound to the engine: installation hands the device to a system that steps it at each
 * frame's end and pauses or resumes it with focus, and registers the source component and a loader
 * that turns a clip name into a WAV file.
 */
#include "core/audio/audio_module.h"

#include "core/audio/audio_clip.h"
#include "core/audio/audio_source.h"
#include "core/data/data_files.h"
#include "core/kernel/component_types.h"

namespace core {

// Until a positive frame time is set, a frame counts as 1/60 s, so simulated voices still advance.
void AudioSystem::endFrame() { device_->update(realFrame_ > 0 ? realFrame_ : 1.0 / 60.0); }

void AudioSystem::applicationFocus(bool focused) {
    if (focused) device_->resume();
    else device_->pause();
}

AudioSystem& installAudio(Engine& engine, std::unique_ptr<AudioDevice> device) {
    if (!device) device = AudioDevice::openDefault(engine.log());
    auto& system = engine.addSystem(std::make_unique<AudioSystem>(std::move(device)));
    engine.types().add<AudioSource>();
    engine.assets().setLoader<AudioClip>([files = engine.assets().sharedFiles()](const std::string& name,
                                                                               std::string& error) -> std::shared_ptr<AudioClip> {
        std::string refusal;
        // The name goes into the path as given: "jump" opens sounds/jump.wav, while "ui/jump" is
        // refused for its slash.
        if (!normaliseDataPath(name, refusal) || name.find('/') != std::string::npos) {
            error = "\"" + name + "\" is not a sound name (a file name below sounds/, without .wav)";
            if (!refusal.empty()) error += ": " + refusal;
            return nullptr;
        }
        AudioClipResult r = AudioClip::openWav(files, "sounds/" + name + ".wav");
        if (!r) {
            error = r.error;
            return nullptr;
        }
        return std::const_pointer_cast<AudioClip>(r.clip);
    });
    return system;
}

}  // namespace core
