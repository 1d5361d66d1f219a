/*
 * Simulates and draws one particle effect. play() restarts the emission clock and sends the burst;
 * from then on advance() ages and moves the particles, drops the dead, emits what the rate owes
 * and runs the stop action once nothing is left. Whatever changes the particles finishes with
 * updateBounds(), so the cached box matches what draw() paints.
 */
#include "core/render/particle_system.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/kernel/engine.h"
#include "core/render/camera.h"
#include "core/render/particle_simulator.h"
#include "core/render/render_device.h"

namespace core {

namespace {

float lerp(float a, float b, float t) { return a + (b - a) * t; }

Color lerp(Color a, Color b, float t) {
    return {lerp(a.r, b.r, t), lerp(a.g, b.g, t), lerp(a.b, b.b, t), lerp(a.a, b.a, t)};
}

// A range given high-to-low still draws between its two ends.
float pick(Random& random, Vec2 range) { return random.range(std::min(range.x, range.y), std::max(range.x, range.y)); }

}  // namespace

ParticleSystem::~ParticleSystem() {
    if (simulator_) simulator_->remove(*this);
}

// A set simulator_ means the effect is registered. Before that the module is looked up but not
// cached here; only onEnable() stores it, after add().
ParticleSimulator* ParticleSystem::simulator() const {
    if (simulator_) return simulator_;
    auto* s = engine().system<ParticleSimulator>();
    if (!s)
        engine().log().warnOnce("render:no-particles",
                                "Particle effects are in use but the rendering module is not installed: "
                                "they will not play");
    return s;
}

void ParticleSystem::onEnable() {
    joinRenderSystem(engine(), object());
    if (auto* s = simulator()) {
        s->add(*this);
        simulator_ = s;
    }
    if (playOnAwake) play();
}

void ParticleSystem::onDisable() {
    leaveRenderSystem();
    if (simulator_) simulator_->remove(*this);
    simulator_ = nullptr;
}

void ParticleSystem::play() {
    auto* s = simulator();
    if (!s) return;
    emitting_ = duration > 0;
    // Set even if nothing was sent out: the next advance() then finds the play over and still
    // carries out the stop action.
    played_ = true;
    elapsed_ = 0;
    owed_ = 0;
    emit(burst, s->random());
    updateBounds();
}

void ParticleSystem::stop() { emitting_ = false; }

void ParticleSystem::moveParticles(Vec2 by) {
    for (Particle& p : particles_) p.position = p.position + by;
    updateBounds();
}

void ParticleSystem::clear() {
    particles_.clear();
    updateBounds();
}

void ParticleSystem::emit(int count, Random& random) {
    const Vec2 origin = object().position().xy();
    // Particles that do not fit are dropped, not owed: with 995 alive of 1000, a burst of 10 sends
    // 5. The clamp covers a maxParticles lowered below the live count.
    const int room = std::max(0, maxParticles - static_cast<int>(particles_.size()));
    count = std::min(count, room);
    for (int i = 0; i < count; ++i) {
        Particle p;
        p.position = origin;
        p.lifetime = pick(random, lifetime);
        const float s = pick(random, speed);
        p.size = pick(random, size);
        // Direction 90 with spread 60 gives angles from 60 to 120 degrees.
        const float degrees = direction + random.range(-spread / 2, spread / 2);
        const float radians = degrees * std::numbers::pi_v<float> / 180;
        p.velocity = {std::cos(radians) * s, std::sin(radians) * s};
        particles_.push_back(p);
    }
}

void ParticleSystem::advance(float dt, Random& random) {
    // Written this way round so that NaN is turned away along with zero and negative steps.
    if (!(dt > 0)) return;
    for (Particle& p : particles_) {
        p.age += dt;
        p.velocity.y -= gravity * dt;
        p.position = p.position + p.velocity * dt;
    }
    // Dying comes before emission, so the dead free room under maxParticles and new particles
    // start at age 0.
    std::erase_if(particles_, [](const Particle& p) { return p.age >= p.lifetime; });

    if (emitting_) {
        const float before = elapsed_;
        elapsed_ += dt;
        // Only time inside the duration counts: at rate 100 and duration 1, a step from 0.95 to
        // 1.05 owes 5 particles, not 10.
        owed_ += rate > 0 ? rate * (std::min(elapsed_, duration) - before) : 0;
        // Whole particles go out and the rest carries over: 2.7 owed sends 2 and keeps 0.7. The
        // cap also keeps the cast within int range.
        const int due = static_cast<int>(std::min(owed_, static_cast<float>(maxParticleCount)));
        owed_ -= static_cast<float>(due);
        emit(due, random);
        if (elapsed_ >= duration) {
            if (loop) {
                // One new cycle per frame at most: a long stall does not flood the screen.
                elapsed_ = std::fmod(elapsed_ - duration, duration);
                emit(burst, random);
            } else {
                emitting_ = false;
            }
        }
    }
    updateBounds();
    // Comes last because the stop action may disable the effect or destroy its object. A looping
    // effect gets here only after stop().
    if (played_ && !isPlaying()) finish();
}

void ParticleSystem::finish() {
    // Cleared first, so each play meets its stop action once and the simulator then skips the
    // effect.
    played_ = false;
    switch (stopAction) {
        case ParticleStopAction::None: break;
        case ParticleStopAction::Disable: setEnabled(false); break;
        case ParticleStopAction::Destroy: object().destroy(); break;
    }
}

void ParticleSystem::updateBounds() {
    if (particles_.empty()) {
        bounds_ = {};
        return;
    }
    const Particle& first = particles_.front();
    // Seeded from a live particle so the box does not stretch to the world origin.
    bounds_ = {first.position, first.position};
    for (const Particle& p : particles_) {
        const float r = p.size / 2;
        bounds_.include({p.position.x - r, p.position.y - r});
        bounds_.include({p.position.x + r, p.position.y + r});
    }
}

void ParticleSystem::draw(RenderDevice& device, const CameraView& view) {
    const Bounds seen = view.worldRect();
    for (const Particle& p : particles_) {
        const float r = p.size / 2;
        if (!seen.overlaps({{p.position.x - r, p.position.y - r}, {p.position.x + r, p.position.y + r}})) continue;
        // A lifetime of zero or less takes the end colour, which avoids dividing by zero.
        const Color c = lerp(startColor, endColor, p.lifetime > 0 ? std::clamp(p.age / p.lifetime, 0.0f, 1.0f) : 1.0f);
        if (!(c.a > 0)) continue;
        const Vec2 centre = view.toScreen(p.position);
        const float radius = view.toPixels(r);
        if (shape == ParticleShape::Circle) device.fillCircle(centre, radius, c);
        else device.fillRect({centre.x - radius, centre.y - radius, 2 * radius, 2 * radius}, c);
    }
}

}  // namespace core
