// Shared set-up of the ad layer's tests: the game's engine with the ad
// components and a fake host, the ad manager's scene with its two
// dialogs, and readable views of the host calls and the log.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ads/ad_components.h"
#include "ads/ad_empty.h"
#include "core/host/host_bridge.h"
#include "kit/fake_host_bridge.h"
#include "core/ui/ui_button.h"
#include "core/ui/ui_module.h"
#include "support/game.h"
#include "support/test_engine.h"

namespace ads_testing {

// The ad manager as editor data sets it up: the dialogs hidden below it.
inline constexpr const char* managerObject = R"(
  {"name": "AdManager", "components": [{"type": "AdEmpty"}], "children": [
    {"name": "CustomCanvas", "children": [{"name": "Panel", "children": [
      {"name": "LoopDialog", "active": false, "children": [
        {"name": "Button_Yes", "components": [{"type": "UIButton"}]},
        {"name": "Button_No", "components": [{"type": "UIButton"}]}]},
      {"name": "RewardDialog", "active": false, "children": [
        {"name": "Button_Yes", "components": [{"type": "UIButton"}]},
        {"name": "Button_No", "components": [{"type": "UIButton"}]},
        {"name": "Text_Dialog", "components": [{"type": "UIText"}]}]}]}]}]})";

inline std::string sceneWith(const std::string& objects) { return R"({"objects": [)" + objects + "]}"; }
inline std::string managerScene() { return sceneWith(managerObject); }

// The game's engine with the ad components only, on the ad tests' data
// root, scenes from JSON text, `host` its host (none when null). The
// session starts with no ad manager in charge and leaves none behind (the
// one in charge is a static, so it would outlive the engine).
inline testing_support::TestEngine adEngine(std::unique_ptr<core::HostBridge> host = nullptr) {
    core::EngineConfig config;
    config.dataRoot = std::string(PL_TEST_DATA) + "/ads/root";
    config.host = std::move(host);
    return testing_support::testEngineOf(testing_support::TestGame::engineOf(std::move(config))
                                             .size(64, 64)
                                             .components(Pillarleap::ComponentFamily::Ads));
}

// The manager in charge once its scene is loaded and set up.
inline AdEmpty& managerInCharge() {
    if (!AdEmpty::Instance) throw std::runtime_error("no ad manager in charge");
    return *AdEmpty::Instance;
}

// An engine with no host at all, as on the desktop.
class DesktopAdsTest : public ::testing::Test {
protected:
    // Loads the manager's scene and runs its set-up.
    AdEmpty& startManager() {
        t.loadScene(managerScene());
        t.step();
        return managerInCharge();
    }

    testing_support::TestEngine t = adEngine();
};

// An engine whose host is a FakeHostBridge the test can script and read.
class AdsTest : public ::testing::Test {
protected:
    AdsTest() : AdsTest(std::make_unique<testing_support::FakeHostBridge>()) {}
    explicit AdsTest(std::unique_ptr<testing_support::FakeHostBridge> fake)
        : host(*fake), t(adEngine(std::move(fake))) {}

    // Loads the manager's scene as the host reporting `channel` sees it and
    // runs its set-up. The manager switches the log off there for good; the
    // test switches it back on to read what the ad layer writes afterwards.
    AdEmpty& startManager(std::optional<std::string> channel = std::nullopt, const std::string& scene = "Test") {
        if (channel) host.setStaticString("platformName", *channel);
        t.loadScene(managerScene(), scene);
        t.step();
        EXPECT_FALSE(t->log().enabled()) << "the ad manager switches the log off at set-up";
        listenAgain();
        return manager();
    }
    void listenAgain() {
        t->log().setEnabled(true);
        t->log().clear();
        host.clearCalls();
    }

    AdEmpty& manager() { return managerInCharge(); }
    // An object by its path from the top, inactive ones included.
    core::SceneObject& at(const std::string& path) {
        const auto slash = path.find('/');
        core::SceneObject* root = t.scene().findRoot(path.substr(0, slash));
        core::SceneObject* hit = root && slash != std::string::npos ? root->find(path.substr(slash + 1)) : root;
        if (!hit) throw std::runtime_error("no object " + path);
        return *hit;
    }
    core::UIButton& button(const std::string& path) {
        core::UIButton* b = at(path).getComponent<core::UIButton>();
        if (!b) throw std::runtime_error("no button on " + path);
        return *b;
    }
    void click(const std::string& path) { button(path).click(); }

    // Host calls as "Method" or "Method(argument)", in order.
    std::vector<std::string> calls() const {
        std::vector<std::string> out;
        for (const testing_support::HostCall& c : host.calls()) out.push_back(c.argument ? c.method + "(" + *c.argument + ")" : c.method);
        return out;
    }
    std::vector<std::string> logLines() const { return t.logLines(); }
    float timeScale() { return t->time().timeScale(); }
    void answer(const std::string& text) { host.inbox().post({"AdManager", "ReceiveRewardFromAndroid", text}); }

    testing_support::FakeHostBridge& host;
    testing_support::TestEngine t = adEngine();
};

using Lines = std::vector<std::string>;

}  // namespace ads_testing
