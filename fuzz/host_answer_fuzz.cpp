// The host's answers from outside: any object name, method and text reaching
// the engine's inbox, with the ad manager waiting for a reward, never crash
// and always leave the game running (time scale back to 1 after an answer).
#include <cstdint>
#include <string>

#include "ads/ad_empty.h"
#include "core/host/host_bridge.h"
#include "kit/fake_host_bridge.h"
#include "fuzz/fuzz_engine.h"

namespace {

constexpr const char* scene = R"({"objects": [
  {"name": "AdEmpty", "components": [{"type": "AdEmpty"}], "children": [
    {"name": "CustomCanvas", "children": [{"name": "Panel", "children": [
      {"name": "LoopDialog", "active": false, "children": [
        {"name": "Button_Yes", "components": [{"type": "UIButton"}]},
        {"name": "Button_No", "components": [{"type": "UIButton"}]}]},
      {"name": "RewardDialog", "active": false, "children": [
        {"name": "Button_Yes", "components": [{"type": "UIButton"}]},
        {"name": "Button_No", "components": [{"type": "UIButton"}]},
        {"name": "Text_Dialog", "components": [{"type": "UIText"}]}]}]}]}]}]})";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static std::shared_ptr<core::Engine> engine;
    if (!engine) {
        engine = fuzzing::makeEngine(std::make_unique<testing_support::FakeHostBridge>());
        if (!engine->scenes().loadFromJson("Host", scene)) __builtin_trap();
        engine->step(2);
    }
    // Split the input into object name, method and argument at the first two NULs.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const auto a = bytes.find('\0');
    const auto b = a == std::string::npos ? std::string::npos : bytes.find('\0', a + 1);
    core::HostMessage m;
    if (b == std::string::npos) {
        m = {"AdEmpty", "ReceiveRewardFromAndroid", bytes};
    } else {
        m = {bytes.substr(0, a), bytes.substr(a + 1, b - a - 1), bytes.substr(b + 1)};
    }
    if (AdEmpty::Instance) AdEmpty::Instance->ShowRewardPanel("fuzz");
    engine->time().setTimeScale(0);
    engine->host().inbox().post(m);
    engine->step(2);
    if (m.objectName == "AdEmpty" && m.method == "ReceiveRewardFromAndroid" && engine->time().timeScale() != 1.0f)
        __builtin_trap();
    return 0;
}
