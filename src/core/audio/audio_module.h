// The audio facility of an engine: one AudioDevice shared by every
// AudioSource, clips loaded by name from <data>/sounds/<name>.wav.
#pragma once

#include <memory>

#include "core/audio/audio_device.h"
#include "core/kernel/engine.h"

namespace core {

class AudioSystem : public EngineSystem {
public:
    explicit AudioSystem(std::unique_ptr<AudioDevice> device) : device_(std::move(device)) {}
    AudioDevice& device() { return *device_; }
    void endFrame() override;
    // The mix stops while the game is in the background and goes on when it is back.
    void applicationFocus(bool focused) override;
    void setRealFrameTime(double seconds) { realFrame_ = seconds; }

private:
    std::unique_ptr<AudioDevice> device_;
    double realFrame_ = 0;
};

// Adds the audio system with `device` (the default device when null) and
// registers AudioSource and the clip loader.
AudioSystem& installAudio(Engine& engine, std::unique_ptr<AudioDevice> device = nullptr);

}  // namespace core
