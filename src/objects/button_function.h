// PLPButtonFunction: turns the press and release of an on-screen control
// into two named messages for one target object.
//
// With its defaults it is the touch jump control: press sends "StartJump" and
// release "EndJump" to the object tagged "GameController", which relays both
// to the character as it does for the jump button. The control's UIButton
// calls ExecuteMouseDown and ExecuteMouseUp through its press and release
// messages in scene data.
#pragma once

#include <string>

#include "core/kernel/reflect.h"
#include "core/kernel/component.h"
#include "core/kernel/ref.h"

namespace Pillarleap {

class PLPButtonFunction : public core::Component {
public:
    static void describe(core::TypeBuilder<PLPButtonFunction>& t) {
        t.name("PLPButtonFunction");
        t.field("targetTag", &PLPButtonFunction::targetTag);
        t.field("mouseDownFunction", &PLPButtonFunction::mouseDownFunction);
        t.field("mouseUpFunction", &PLPButtonFunction::mouseUpFunction);
        t.op("ExecuteMouseDown", &PLPButtonFunction::ExecuteMouseDown);
        t.op("ExecuteMouseUp", &PLPButtonFunction::ExecuteMouseUp);
    }

    // Settings (scene data), with the game's defaults.
    std::string targetTag = "GameController";
    // Empty: nothing is sent.
    std::string mouseDownFunction = "StartJump";
    std::string mouseUpFunction = "EndJump";

    void ExecuteMouseDown();
    void ExecuteMouseUp();

protected:
    void start() override;

private:
    // The target is looked up once: at set-up, or at the first press when
    // the control was shown and pressed within the frame before its set-up.
    void findTarget();
    void send(const std::string& message);

    core::ObjectRef targetObject;
    bool targetLookedUp = false;
};

}  // namespace Pillarleap
