/*
 * Keeps a list of effects without duplicates and advances those with a play under way. A removal
 * during the pass only nulls its slot, so later indices hold until the sweep at the end.
 */
#include "core/render/particle_simulator.h"

#include <algorithm>

#include "core/render/particle_system.h"

namespace core {

void ParticleSimulator::add(ParticleSystem& system) {
    if (std::find(systems_.begin(), systems_.end(), &system) == systems_.end()) systems_.push_back(&system);
}

void ParticleSimulator::remove(ParticleSystem& system) {
    auto it = std::find(systems_.begin(), systems_.end(), &system);
    if (it == systems_.end()) return;
    if (stepping_) *it = nullptr;
    else systems_.erase(it);
}

std::size_t ParticleSimulator::size() const {
    return static_cast<std::size_t>(std::count_if(systems_.begin(), systems_.end(), [](ParticleSystem* s) { return s; }));
}

void ParticleSimulator::lateStep(float dt) {
    stepping_ = true;
    // An index survives add() growing the vector mid-pass, and the effect added is reached in this
    // same pass.
    for (std::size_t i = 0; i < systems_.size(); ++i)
        if (ParticleSystem* s = systems_[i]; s && s->awaitingStop() && s->isActiveAndEnabled()) s->advance(dt, random_);
    stepping_ = false;
    std::erase(systems_, nullptr);
}

}  // namespace core
