/*
 * Wraps an engine for tests, built here or handed in. Both constructors end in watch(), which
 * registers the test components, empties the probe journal and starts recording messages. The
 * loaders turn reported errors into test failures, and the queries read back the log, the messages
 * and the objects.
 */
#include "support/test_engine.h"

#include "core/kernel/scene_manager.h"
#include "core/kernel/templates.h"
#include "support/probe.h"

namespace testing_support {

TestEngine::TestEngine(core::EngineConfig config) : messages_(std::make_shared<std::vector<SentMessage>>()) {
    config.logToStderr = false;
    engine_ = std::make_shared<core::Engine>(std::move(config));
    watch();
}

TestEngine::TestEngine(std::shared_ptr<core::Engine> engine)
    : engine_(std::move(engine)), messages_(std::make_shared<std::vector<SentMessage>>()) {
    watch();
}

void TestEngine::watch() {
    registerTestComponents(*engine_);
    Probe::journal().clear();
    // The observer shares ownership of the list, so it can still write if the engine outlives this
    // object.
    engine_->addMessageObserver([sink = messages_](core::SceneObject& target, std::string_view m, const core::Value& arg) {
        sink->push_back({target.name(), std::string(m), arg});
    });
}

void TestEngine::loadScene(std::string_view json, std::string_view name) {
    const bool ok = engine_->scenes().loadFromJson(name, json);
    std::string all;
    for (const auto& e : engine_->scenes().lastErrors()) all += e + "\n";
    // ASSERT_TRUE returns from this function only; the calling test runs on.
    ASSERT_TRUE(ok) << all;
}

void TestEngine::addTemplate(const std::string& name, std::string_view json) {
    auto errors = engine_->templates().addFromJson(name, json);
    std::string all;
    for (const auto& e : errors) all += e + "\n";
    ASSERT_TRUE(errors.empty()) << all;
}

std::vector<std::string> TestEngine::logLines() const {
    std::vector<std::string> out;
    for (const auto& l : engine_->log().lines()) out.push_back(l.text);
    return out;
}

std::vector<SentMessage> TestEngine::messagesNamed(std::string_view message) const {
    std::vector<SentMessage> out;
    for (const auto& m : *messages_)
        if (m.message == message) out.push_back(m);
    return out;
}

core::SceneObject& TestEngine::object(std::string_view path) {
    core::SceneObject* o = engine_->scene().find(path);
    if (!o) {
        // Compares whole root names, so a path such as "A/B" reaches no child here; among roots of
        // equal name the last wins.
        for (core::SceneObject* r : engine_->scene().roots())
            if (r->name() == path) o = r;
    }
    if (!o) throw std::runtime_error("no object \"" + std::string(path) + "\" in the test scene");
    return *o;
}

}  // namespace testing_support
