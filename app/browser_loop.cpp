#include "browser_loop.h"

#include <cstdlib>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <limits>
#include <string>
#include <utility>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/kernel/engine.h"
#include "core/prefs/pref_store.h"
#include "core/kernel/scene.h"
#include "core/render/render_device.h"
#include "core/render/render_system.h"
#include "core/kernel/scene_manager.h"
#include "core/ui/ui_system.h"
#include "play/game_controller.h"

namespace app {

namespace {

std::function<bool()>* current = nullptr;
core::Engine* answering = nullptr;
unsigned long long framesShown = 0;

void onAnimationFrame() {
    if (!(*current)()) {
        emscripten_cancel_main_loop();
        EM_ASM({ if (Module.onGameEnded) Module.onGameEnded(); });
        return;
    }
    ++framesShown;
}

}  // namespace

void runInBrowser(std::function<bool()> frame) {
    static std::function<bool()> held;
    held = std::move(frame);
    current = &held;
    // 0 frames a second: requestAnimationFrame. The last argument leaves this
    // call by unwinding to the browser, never returning here.
    emscripten_set_main_loop(onAnimationFrame, 0, 1);
    std::abort();
}

void answerPage(core::Engine& engine) { answering = &engine; }

}  // namespace app

// {"scene": ..., "score": ... (null outside a play scene), "frames": ...}
extern "C" EMSCRIPTEN_KEEPALIVE const char* pl_page_state() {
    static std::string text;
    if (!app::answering) return "{}";
    core::Engine& engine = *app::answering;
    std::string score = "null";
    if (core::SceneObject* controller = engine.scene().findWithTag("GameController"))
        if (auto* game = controller->getComponent<Pillarleap::PLPGameController>())
            score = std::to_string(game->score);
    nlohmann::json scene = engine.scenes().currentName();
    text = fmt::format(R"({{"scene": {}, "score": {}, "frames": {}}})", scene.dump(), score, app::framesShown);
    return text.c_str();
}

// The stored value of `key` as a number; NaN when the store has none.
extern "C" EMSCRIPTEN_KEEPALIVE double pl_page_stored(const char* key, int isFloat) {
    if (!app::answering || !key || !app::answering->prefs().hasKey(key)) return std::numeric_limits<double>::quiet_NaN();
    auto& prefs = app::answering->prefs();
    return isFloat ? static_cast<double>(prefs.getFloat(key, 0)) : static_cast<double>(prefs.getInt(key, 0));
}

// The middle of the UI element at `path` (root object name, then child
// names, "/" between) in the page's CSS pixels, as {"x": .., "y": ..}; null
// when it is not shown.
extern "C" EMSCRIPTEN_KEEPALIVE const char* pl_page_where(const char* path) {
    static std::string text;
    text = "null";
    if (!app::answering || !path) return text.c_str();
    core::Engine& engine = *app::answering;
    const std::string p(path);
    const auto slash = p.find('/');
    core::SceneObject* object = engine.scene().findRoot(p.substr(0, slash));
    if (object && slash != std::string::npos) object = object->find(p.substr(slash + 1));
    auto* ui = engine.system<core::UiSystem>();
    auto* render = engine.system<core::RenderSystem>();
    if (!object || !ui || !render) return text.c_str();
    const core::Rect rect = ui->screenRectOf(*object);
    if (rect.w <= 0 || rect.h <= 0) return text.c_str();
    const float scale = render->device().pixelScale();
    const core::Vec2 middle = rect.center();
    text = fmt::format(R"({{"x": {:.1f}, "y": {:.1f}}})", middle.x / scale, middle.y / scale);
    return text.c_str();
}

#else

namespace app {
void runInBrowser(std::function<bool()>) { std::abort(); }
void answerPage(core::Engine&) {}
}  // namespace app

#endif
