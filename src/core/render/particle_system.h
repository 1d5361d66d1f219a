// ParticleSystem: a particle effect — a burst of small shapes that fly out,
// fall, fade from one colour to another and die.
//
// play() sends out `burst` particles at once and, for `duration` seconds,
// `rate` more per second (again and again with `loop`). Each particle gets a
// lifetime, speed, size and direction drawn from the ranges below, from the
// particle module's own random stream: effects never draw from the engine's
// generator, so a seed reproduces a run whatever effects play. Particles live
// in world space — they stay where they were sent out when the emitter moves
// — and advance in the engine's late step by the scaled frame time, so they
// stand still at time scale 0. Sizes are world units and ignore the object's
// scale. The effect draws itself on its sorting layer like a sprite renderer.
#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "core/kernel/reflect.h"
#include "core/random/random.h"
#include "core/render/world_renderer.h"

namespace core {

class ParticleSimulator;

enum class ParticleShape { Circle, Rect };

template <>
struct EnumNames<ParticleShape> {
    static constexpr std::pair<const char*, ParticleShape> values[] = {
        {"Circle", ParticleShape::Circle},
        {"Rect", ParticleShape::Rect},
    };
};

// What an effect does once a play has ended and its last particle has died:
// nothing (it waits to be played again), disable itself, or destroy its
// object, for a one-shot effect copied from a template that nobody keeps.
enum class ParticleStopAction { None, Disable, Destroy };

template <>
struct EnumNames<ParticleStopAction> {
    static constexpr std::pair<const char*, ParticleStopAction> values[] = {
        {"None", ParticleStopAction::None},
        {"Disable", ParticleStopAction::Disable},
        {"Destroy", ParticleStopAction::Destroy},
    };
};

struct Particle {
    Vec2 position;   // world units
    Vec2 velocity;   // world units per second
    float age = 0;   // seconds since it was sent out
    float lifetime = 1;
    float size = 0.1f;  // world units across
};

// How many particles one effect may have, and send out a second: every
// particle is simulated and drawn each frame, so an effect of ten million
// would make seconds of a frame, or run the game out of memory.
inline constexpr int maxParticleCount = 10000;
inline constexpr FieldRule<int> particleCountRule{[](const int& v) { return v >= 0 && v <= maxParticleCount; },
                                              "a whole number from 0 to 10000"};
inline constexpr FieldRule<float> particleRate{[](const float& v) { return v >= 0 && v <= 100 * maxParticleCount; },
                                               "a number from 0 to 1000000 (particles a second)"};

class ParticleSystem : public Component, public WorldRenderer {
public:
    static void describe(TypeBuilder<ParticleSystem>& t) {
        t.name("ParticleSystem");
        t.field("playOnAwake", &ParticleSystem::playOnAwake);
        t.field("burst", &ParticleSystem::burst, particleCountRule);
        t.field("rate", &ParticleSystem::rate, particleRate);
        t.field("duration", &ParticleSystem::duration);
        t.field("loop", &ParticleSystem::loop);
        t.field("lifetime", &ParticleSystem::lifetime);
        t.field("speed", &ParticleSystem::speed);
        t.field("size", &ParticleSystem::size);
        t.field("direction", &ParticleSystem::direction);
        t.field("spread", &ParticleSystem::spread);
        t.field("gravity", &ParticleSystem::gravity);
        t.field("startColor", &ParticleSystem::startColor);
        t.field("endColor", &ParticleSystem::endColor);
        t.field("shape", &ParticleSystem::shape);
        t.field("maxParticles", &ParticleSystem::maxParticles, particleCountRule);
        t.field("stopAction", &ParticleSystem::stopAction);
        t.field("sortingLayer", &ParticleSystem::sortingLayer);
        t.field("orderInLayer", &ParticleSystem::orderInLayer);
        t.op("Play", &ParticleSystem::play);
        t.op("Stop", &ParticleSystem::stop);
        t.op("Clear", &ParticleSystem::clear);
    }

    ~ParticleSystem() override;

    // Settings. Ranges are (min, max), both included.
    bool playOnAwake = false;       // play whenever the component becomes enabled
    int burst = 10;                 // particles sent out at once by play()
    float rate = 0;                 // further particles per second while emitting
    float duration = 1;             // seconds of emission; 0 or less: the burst alone
    bool loop = false;              // start over (burst included) when the duration ends
    Vec2 lifetime{0.5f, 1};         // seconds
    Vec2 speed{1, 2};               // world units per second
    Vec2 size{0.1f, 0.2f};          // world units across
    float direction = 90;           // degrees, counter-clockwise from +x (90: up)
    float spread = 360;             // degrees, the whole fan around `direction`
    float gravity = 0;              // world units/s², pulling towards -y
    Color startColor{};
    Color endColor{1, 1, 1, 0};
    ParticleShape shape = ParticleShape::Circle;
    int maxParticles = 1000;        // particles beyond this are not sent out
    ParticleStopAction stopAction = ParticleStopAction::None;  // once a play has ended
    std::string sortingLayer = "Default";
    int orderInLayer = 0;

    // Moves every live particle by `by` (world units): the world they fly in
    // was moved as a whole, and they go with it.
    void moveParticles(Vec2 by);
    // Starts a new emission from the object's current position: the burst goes
    // out now. Particles already alive live on.
    void play();
    // Ends emission; live particles finish their lives.
    void stop();
    // Removes every live particle at once.
    void clear();
    // Emitting, or particles still alive.
    bool isPlaying() const { return emitting_ || !particles_.empty(); }
    bool isEmitting() const { return emitting_; }
    // Whether a frame has work for it: a play whose end the stop action has
    // not met yet. An idle effect is skipped by the simulator.
    bool awaitingStop() const { return played_; }
    std::size_t particleCount() const { return particles_.size(); }
    const std::vector<Particle>& particles() const { return particles_; }
    // The renderer settings (sortingLayer, orderInLayer) live on the effect itself.
    ParticleSystem& renderer() { return *this; }

    // Called by the ParticleSimulator once per frame with the scaled frame time.
    void advance(float dt, Random& random);

    // WorldRenderer.
    Bounds bounds() const override { return bounds_; }
    const std::string& sortingLayerName() const override { return sortingLayer; }
    int sortingOrder() const override { return orderInLayer; }
    bool visible() const override { return !particles_.empty(); }
    void draw(RenderDevice& device, const CameraView& view) override;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    void emit(int count, Random& random);
    // The play has ended and its last particle died: carries out the stop action.
    void finish();
    void updateBounds();
    ParticleSimulator* simulator() const;

    std::vector<Particle> particles_;
    Bounds bounds_;
    bool emitting_ = false;
    bool played_ = false;  // a play has begun whose end the stop action has not yet met
    float elapsed_ = 0;   // seconds into the current emission cycle
    float owed_ = 0;      // fraction of a particle the rate has accrued
    ParticleSimulator* simulator_ = nullptr;
};

}  // namespace core
