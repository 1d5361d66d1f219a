/*
 * Turns presses, releases and clicks into configured messages followed by listener calls. The UI
 * system, a friend, can reach the private press and release, while click is open to other code;
 * all three go through send and then invoke their event. Enabling lists the shortcut with the UI
 * system, and disabling releases held presses and unlists it.
 */
#include "core/ui/ui_button.h"

#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/kernel/reflect.h"
#include "core/ui/ui_system.h"

namespace core {

void UIButton::describe(TypeBuilder<UIButton>& t) {
    t.name("UIButton");
    t.field("interactable", &UIButton::interactable);
    t.field("normalColor", &UIButton::normalColor);
    t.field("pressedColor", &UIButton::pressedColor);
    t.field("disabledColor", &UIButton::disabledColor);
    t.field("clickMessages", &UIButton::clickMessages);
    t.field("pressMessages", &UIButton::pressMessages);
    t.field("releaseMessages", &UIButton::releaseMessages);
    t.field("shortcut", &UIButton::shortcut);
}

std::string UIButton::context(std::string_view event) const {
    return fmt::format("UI button \"{}\" {}", object().path(), event);
}

void UIButton::send(const std::vector<ClickMessage>& messages, std::string_view event) {
    // Copied: a receiver may change the list (or load a scene) while it is walked.
    const std::vector<ClickMessage> batch = messages;
    for (const ClickMessage& m : batch) {
        // An empty reference means the button's own object. A bound one that no longer yields a
        // live object goes on to the lookup by name.
        SceneObject* target = m.target.empty() ? &object() : m.target.get();
        if ((!target || target->destroyed()) && !m.targetName.empty()) {
            SceneObject* kept = scene().find(m.targetName);
            // Only an object that survives scene loads is accepted, so an ordinary object that
            // happens to share the name does not receive the message.
            if (kept && scene().survivesLoads(*kept)) target = kept;
        }
        if (!target) {
            engine().log().error(
                fmt::format("{}: message {} not sent, its target object is gone", context(event), m.message));
            continue;
        }
        target->sendMessage(m.message, m.argument);
    }
}

void UIButton::click() {
    if (!interactable || !isActiveAndEnabled()) return;
    send(clickMessages, "click");
    onClick_.invoke(engine().log(), context("click"));
}

void UIButton::press() {
    send(pressMessages, "press");
    onPress_.invoke(engine().log(), context("press"));
}

// Unlike click, this does not check interactable, so a button switched off during a hold still
// reports the release.
void UIButton::release() {
    send(releaseMessages, "release");
    onRelease_.invoke(engine().log(), context("release"));
}

bool UIButton::pressed() const {
    const UiSystem* ui = engine().system<UiSystem>();
    return ui && ui->heldOver(*this);
}

Color UIButton::tint() const {
    if (!interactable) return disabledColor;
    return pressed() ? pressedColor : normalColor;
}

void UIButton::onEnable() {
    if (shortcut.empty()) return;
    if (UiSystem* ui = engine().system<UiSystem>()) {
        // The name is copied because shortcut is a public field that may change while enabled. If
        // "Cancel" was listed and the field now says "Left", onDisable still removes "Cancel".
        listedShortcut_ = shortcut;
        ui->addShortcut(listedShortcut_);
    }
}

void UIButton::onDisable() {
    UiSystem* ui = engine().system<UiSystem>();
    if (!ui) return;
    // A press must end with a release, or a held control would stay held for good.
    ui->releaseAll(*this);
    if (!listedShortcut_.empty()) ui->removeShortcut(listedShortcut_);
    listedShortcut_.clear();
}

}  // namespace core
