// Shared test helpers: a headless engine with an in-memory store and a fake
// host, scene loading from JSON text, frame stepping, virtual buttons, the
// log, and a watcher of named messages.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "core/kernel/engine.h"

namespace testing_support {

struct SentMessage {
    std::string target;
    std::string message;
    core::Value arg;
};

class TestEngine {
public:
    // `project` is project.json text; the default lists no scenes.
    explicit TestEngine(core::EngineConfig config = {});
    // The same on an engine built elsewhere (a game session's), which
    // `engine` keeps alive for as long as this lives.
    explicit TestEngine(std::shared_ptr<core::Engine> engine);

    core::Engine& engine() { return *engine_; }
    core::Engine* operator->() { return engine_.get(); }
    core::Scene& scene() { return engine_->scene(); }

    // Loads a scene from JSON text at once; fails the test on errors.
    void loadScene(std::string_view json, std::string_view name = "Test");
    // Adds a template from JSON text; fails the test on errors.
    void addTemplate(const std::string& name, std::string_view json);
    void step(int frames = 1) { engine_->step(frames); }
    void press(std::string_view button) { engine_->input().pressButton(button); }
    void release(std::string_view button) { engine_->input().releaseButton(button); }

    // Log lines whose text contains `needle`.
    std::size_t logCount(std::string_view needle) const { return engine_->log().count(needle); }
    std::vector<std::string> logLines() const;

    // Every named message sent since the engine started (or clearMessages()).
    const std::vector<SentMessage>& messages() const { return *messages_; }
    std::vector<SentMessage> messagesNamed(std::string_view message) const;
    void clearMessages() { messages_->clear(); }

    core::SceneObject& object(std::string_view path);

private:
    void watch();

    std::shared_ptr<core::Engine> engine_;
    std::shared_ptr<std::vector<SentMessage>> messages_;
};

}  // namespace testing_support
