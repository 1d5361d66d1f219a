// Named-message dispatch: a message reaches every component of one object
// whose type has an operation of that name.
#pragma once

#include <cstdint>

#include "core/kernel/message_name.h"
#include "core/kernel/value.h"

namespace core {

class SceneObject;

enum class SendMode : std::uint8_t { RequireReceiver, DontRequireReceiver };

// Calls operation `message` with `arg` on every component of `target` that
// has one, in component order, components added by an operation meanwhile
// included. An inactive object has no receivers. With RequireReceiver,
// finding none logs one error; a refused argument or an operation's
// exception is logged for that receiver and the others are still called.
// Returns whether any component answered. The engine's message watchers hear
// of every message (Engine::addMessageObserver): after the frame's steps, or
// at once outside them.
bool deliverMessage(SceneObject& target, const MessageName& message, const Value& arg, SendMode mode);

}  // namespace core
