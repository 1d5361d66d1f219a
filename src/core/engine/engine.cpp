/*
 * Builds the engine's subsystems and drives them through one frame at a time. A frame opens the
 * clock, input and systems, delivers host messages, runs the fixed steps that are due, then
 * starts, updates, routines and late steps. Rendering is optional, and cleanup and pending scene
 * changes close the frame.
 */
#include "core/engine/engine.h"

#include <fmt/format.h>

namespace core {

// A config without a pref store or a host gets a MemoryPrefStore and a DesktopHostBridge, so later
// code can use both pointers without a null check.
Engine::Engine(EngineConfig config)
    : dataRoot_(std::move(config.dataRoot)),
      random_(config.seed),
      input_(log_),
      device_(log_, config.platform, std::move(config.urlOpener)),
      prefs_(config.prefs ? std::move(config.prefs) : std::make_unique<MemoryPrefStore>()),
      host_(config.host ? std::move(config.host) : std::make_unique<DesktopHostBridge>()),
      routines_(time_, log_),
      assets_(dataRoot_),
      templates_(*this, dataRoot_ / "templates"),
      loader_(*this),
      scene_(*this),
      scenes_(*this),
      fixedFrameTime_(config.fixedFrameTime),
      render_(config.render) {
    if (!config.logToStderr) log_.setSink({});
    applyProjectInput();
}

Engine::~Engine() = default;

void Engine::applyProjectInput() {
    for (const auto& [name, keys] : scenes_.project().input) input_.defineButton(name, keys);
}

void Engine::deliverHostMessages() {
    // drain() empties the inbox before the first delivery, so a message posted by a handler waits
    // for the next frame.
    for (HostMessage& m : host_->inbox().drain()) {
        SceneObject* target = scene_.find(m.objectName);
        if (!target) {
            log_.error(fmt::format("Host message {} for \"{}\": no active object of that name", m.method, m.objectName));
            continue;
        }
        target->sendMessage(m.method, Value(std::move(m.argument)));
    }
}

void Engine::frame(double realSeconds) {
    time_.beginFrame(realSeconds);
    input_.beginFrame();
    for (auto& s : systems_) s.system->beginFrame();
    deliverHostMessages();

    while (time_.nextFixedStep()) {
        time_.setInFixedStep(true);
        for (auto& s : systems_) s.system->fixedStep(time_.fixedDeltaTime());
        routines_.resumeFixedStep();
        time_.setInFixedStep(false);
    }

    scene_.runStarts();
    scene_.runUpdates();
    routines_.resumeFrame();
    for (auto& s : systems_) s.system->lateStep(time_.deltaTime());
    if (render_)
        for (auto& s : systems_) s.system->render();

    scene_.flushDestroyed();
    for (auto& s : systems_) s.system->endFrame();
    // Comes last, after the systems have ended their frame.
    scenes_.applyPending();
}

void Engine::step(int frames) {
    for (int i = 0; i < frames; ++i) frame(fixedFrameTime_);
}

}  // namespace core
