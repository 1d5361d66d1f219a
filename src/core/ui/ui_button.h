// UIButton: makes a UI element respond to the pointer.
//
// A press lands on the topmost interactable button under the pointer (see
// UiSystem). The button then reports press and, when that pointer lets go,
// release, wherever it lets go (a hold-to-charge control launches on release
// even when the finger slid off). A click is a press and a release on the
// same button. On each, it sends its configured named messages first, then
// calls its listeners. While held with the pointer over it, the UIImage on
// its object is tinted with pressedColor; a button that is not interactable
// shows disabledColor and takes no presses.
//
// `shortcut` names a virtual button ("Left", "Cancel") whose press clicks
// the button, as a tap at its middle would: only while it is shown and
// nothing above it would take that tap. A keyboard or gamepad reaches the
// menus' controls this way without game code of its own.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/kernel/reflect.h"
#include "core/ui/click_message.h"
#include "core/ui/ui_event.h"

namespace core {

class UIButton : public Component {
public:
    static void describe(TypeBuilder<UIButton>& t);

    bool interactable = true;
    Color normalColor{};
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    std::vector<ClickMessage> clickMessages;
    std::vector<ClickMessage> pressMessages;
    std::vector<ClickMessage> releaseMessages;
    std::string shortcut;

    UiEvent& onClick() { return onClick_; }
    UiEvent& onPress() { return onPress_; }
    UiEvent& onRelease() { return onRelease_; }

    // Does what a click does, now (keyboard navigation, bots); nothing when
    // the button is not interactable or not active and enabled.
    void click();
    // True while a pointer that pressed it is held over it.
    bool pressed() const;
    // The state colour its UIImage is multiplied by.
    Color tint() const;

protected:
    void onEnable() override;
    void onDisable() override;

private:
    friend class UiSystem;
    void press();
    void release();
    void send(const std::vector<ClickMessage>& messages, std::string_view event);
    std::string context(std::string_view event) const;

    std::string listedShortcut_;  // the shortcut the UI system was told of at enable

    UiEvent onClick_;
    UiEvent onPress_;
    UiEvent onRelease_;
};

}  // namespace core
