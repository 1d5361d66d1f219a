#include "core/kernel/dispatch.h"

#include <exception>

#include <fmt/format.h>

#include "core/kernel/engine.h"
#include "core/log/log.h"
#include "core/kernel/type_info.h"
#include "core/kernel/scene_object.h"
#include "core/util/invariant.h"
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
    const auto& components = target.components();
    LastReceiver& last = target.lastReceiver_;
    const std::size_t listed = components.size();
    PL_ASSERT(!last.op || listed >= last.components,
              "an object's components are never removed: the remembered receiver relies on it");
    std::size_t from = 0;  // the first component still to ask
    const bool remembered = last.op && last.components == listed && last.op->name == message;
    if (remembered) {
        callOne(target, *components[last.component], *last.op, message, arg);
        from = listed;  // only those that operation added, if any
    }
    std::size_t found = 0;
    const OpInfo* sole = nullptr;
    std::size_t soleIndex = 0;
    // By index, re-reading the size: an operation may add components to the object.
    for (std::size_t i = from; i < components.size(); ++i) {
        Component& c = *components[i];
        const OpInfo* op = c.type().findOp(message);
        if (!op) continue;
        if (++found == 1) {
            sole = op;
            soleIndex = i;
        }
        callOne(target, c, *op, message, arg);
    }
    if (remembered) return true;
    // Remembered only when the list it was found in is still the list now
    // (an operation added no component meanwhile).
    if (found == 1 && components.size() == listed)
        last = {sole, static_cast<std::uint32_t>(soleIndex), static_cast<std::uint32_t>(listed)};
    if (found == 0 && mode == SendMode::RequireReceiver) logNoReceiver(target, message);
    return found > 0;
}

}  // namespace core
