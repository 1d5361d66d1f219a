// Probe: a test component that writes each hook it receives, and each
// operation reached by a message, into a journal shared by the test.
#pragma once

#include <string>
#include <vector>

#include "core/kernel/reflect.h"

namespace testing_support {

// Records in two ways: the hooks, Ping, SetCount and Blink add lines to the journal, while
// SetSpeed, Say and Hit only store their argument for a test to read.
class Probe : public core::Component {
public:
    // One list for all probes in the process, in call order across objects; building a TestEngine
    // clears it, even while another one is in use.
    static std::vector<std::string>& journal();

    static void describe(core::TypeBuilder<Probe>& t) {
        t.name("Probe");
        t.field("label", &Probe::label);
        t.field("count", &Probe::count);
        t.field("speed", &Probe::speed);
        t.field("target", &Probe::target);
        t.field("targets", &Probe::targets);
        t.field("offset", &Probe::offset);
        t.field("tint", &Probe::tint);
        t.op("Ping", &Probe::Ping);
        t.op("SetCount", &Probe::SetCount);
        t.op("SetSpeed", &Probe::SetSpeed);
        t.op("Say", &Probe::Say);
        t.op("Hit", &Probe::Hit);
        t.op("Blink", &Probe::Blink);
    }

    std::string label = "probe";
    int count = 0;
    float speed = 1;
    core::ObjectRef target;
    std::vector<core::ObjectRef> targets;
    core::Vec2 offset{};
    core::Color tint{};
    // This counter, said and hitBy are not described as fields above: they hold results that the
    // methods below write.
    int updates = 0;
    std::string said;
    core::ObjectRef hitBy;

    void Ping() { note("Ping"); }
    // With the default label, SetCount(3) stores 3 and journals "probe:SetCount 3".
    void SetCount(int v) { count = v; note("SetCount " + std::to_string(v)); }
    void SetSpeed(float v) { speed = v; }
    void Say(std::string text) { said = std::move(text); }
    void Hit(core::SceneObject* by) { hitBy = by; }
    core::Routine Blink(float seconds);

protected:
    void awake() override { note("awake"); }
    void onEnable() override { note("enable"); }
    void onDisable() override { note("disable"); }
    void start() override { note("start"); }
    void update() override {
        ++updates;
        note("update");
    }

private:
    // The label is read at each call, so entries made after a label change carry the new one and
    // older entries keep theirs.
    void note(const std::string& what) { journal().push_back(label + ":" + what); }
};

// A component with no per-frame step and no operations.
class Inert : public core::Component {
public:
    static void describe(core::TypeBuilder<Inert>& t) { t.name("Inert"); }
};

void registerTestComponents(core::Engine& engine);

}  // namespace testing_support
