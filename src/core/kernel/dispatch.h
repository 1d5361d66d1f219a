// Named-message dispatch: a message reaches every component of one object
// whose type has an operation of that name.
#pragma once

#include <cstdint>

#include "core/kernel/message_name.h"
#include "core/kernel/value.h"

namespace core {

class SceneObject;

enum class SendMode : std::uint8_t { RequireReceiver, DontRequireReceiver };

struct OpInfo;

// What an object remembers of the last message it had exactly one receiver
// for: the same message sent again, to the same components, goes straight to
// that operation instead of asking each component's type. An object's
// components are only ever added, never removed or changed in type, so an
// unchanged count means an unchanged list; the name is matched against the
// operation's own (by its text's address first, so a literal costs no
// compare).
struct LastReceiver {
    const OpInfo* op = nullptr;   // none yet
    std::uint32_t component = 0;  // its index in the object's component list
    std::uint32_t components = 0; // the list's length when it was found
};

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
