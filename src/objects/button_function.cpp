/*
 * Forwards press and release through one send path, which completes the single target lookup
 * before delivering.
 */
#include "objects/button_function.h"

#include "core/kernel/engine.h"

namespace Pillarleap {

void PLPButtonFunction::start() { findTarget(); }

void PLPButtonFunction::findTarget() {
    if (targetLookedUp) return;
    // Set before the search, so a tag that matches nothing is not searched again on every press.
    targetLookedUp = true;
    if (!targetObject) targetObject = scene().findWithTag(targetTag);
}

void PLPButtonFunction::ExecuteMouseDown() { send(mouseDownFunction); }

void PLPButtonFunction::ExecuteMouseUp() { send(mouseUpFunction); }

void PLPButtonFunction::send(const std::string& message) {
    findTarget();
    core::SceneObject* target = targetObject.get();
    if (message.empty() || !target || target->destroyed()) return;
    target->sendMessage(message);
}

}  // namespace Pillarleap
