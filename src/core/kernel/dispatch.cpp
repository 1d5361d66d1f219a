#include "core/kernel/dispatch.h"

#include <exception>

#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/type_info.h"
#include "core/kernel/scene_object.h"
#include "core/kernel/scene.h"

namespace core {

namespace {

// Out of the send loop: these are the rare cases.
[[gnu::cold, gnu::noinline]] void logNoReceiver(SceneObject& target, const MessageName& message) {
    target.engine().log().error(
        fmt::format("SendMessage {} has no receiver! (object \"{}\")", message.text(), target.name()));
}

[[gnu::cold, gnu::noinline]] void logRefusedArgument(SceneObject& target, const OpInfo& op,
                                                     const MessageName& message, const Value& arg) {
    target.engine().log().error(fmt::format("SendMessage {} on \"{}\": {}", message.text(), target.name(),
                                            argumentError(op.name.text(), op.param, arg)));
}

[[gnu::cold, gnu::noinline]] void logFailedOperation(SceneObject& target, const Component& c,
                                                     const MessageName& message, const std::exception& ex) {
    target.engine().log().error(
        fmt::format("{}.{} on \"{}\" failed: {}", c.type().name, message.text(), target.name(), ex.what()));
}

// One receiver's call, its refusal or failure logged; the others still go on.
inline void callOne(SceneObject& target, Component& c, const OpInfo& op, const MessageName& message,
                    const Value& arg) {
    try {
        if (!op.call(c, arg)) logRefusedArgument(target, op, message, arg);
    } catch (const std::exception& ex) {
        logFailedOperation(target, c, message, ex);
    }
}

}  // namespace

bool deliverMessage(SceneObject& target, const MessageName& message, const Value& arg, SendMode mode) {
    // Through the scene, whose engine() is inline: this runs on every send.
    target.scene().engine().observeMessage(target, message.text(), arg);
    if (!target.activeInHierarchy()) {
        if (mode == SendMode::RequireReceiver) logNoReceiver(target, message);
        return false;
    }
    // By index, re-reading the size: an operation may add components to the
    // object, and those are asked too.
    const auto& components = target.components();
    bool found = false;
    for (std::size_t i = 0; i < components.size(); ++i) {
        Component& c = *components[i];
        const OpInfo* op = c.type().findOp(message);
        if (!op) continue;
        found = true;
        callOne(target, c, *op, message, arg);
    }
    if (!found && mode == SendMode::RequireReceiver) logNoReceiver(target, message);
    return found;
}

}  // namespace core
