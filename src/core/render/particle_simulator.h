// ParticleSimulator: advances every enabled ParticleSystem on an active
// object that has a play under way once per frame, in the engine's late
// step, by the scaled frame time; an idle effect costs a frame nothing.
//
// It owns the random stream that particles draw from, apart from the
// engine's generator, so effects never change the game's random sequence.
// Effects register when enabled and leave when disabled or destroyed, so a
// frame touches only the effects that exist rather than walking the scene.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/kernel/engine.h"
#include "core/random/random.h"

namespace core {

class ParticleSystem;

class ParticleSimulator : public EngineSystem {
public:
    explicit ParticleSimulator(std::uint32_t seed) : random_(seed) {}

    Random& random() { return random_; }

    // Called by ParticleSystem on enable / on disable and destruction.
    void add(ParticleSystem& system);
    void remove(ParticleSystem& system);
    std::size_t size() const;

    void lateStep(float dt) override;

private:
    Random random_;
    // Removal during a step leaves a hole, swept after the step, so the pass
    // never skips or revisits an entry.
    std::vector<ParticleSystem*> systems_;
    bool stepping_ = false;
};

}  // namespace core
