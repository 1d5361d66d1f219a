// ClickMessage: a named message a UI button sends when it is used, as scene
// data binds buttons to operations ({"target": "GameController",
// "message": "LoadLevel", "argument": "Game"}).
//
// `target` is an object path; left out, the message goes to the button's own
// object. `argument` is optional: a string, a number (whole numbers arrive as
// ints) or a flag.
#pragma once

#include <string>

#include "core/kernel/value.h"
#include "core/kernel/ref.h"
#include "core/kernel/field_codec_fwd.h"

namespace core {

struct ClickMessage {
    ObjectRef target;
    // The target's name when it was bound. An object kept across scene loads
    // (the ad manager, the music) makes a later scene's copy of itself remove
    // itself; a button of that scene then reaches the kept object by this name.
    std::string targetName;
    std::string message;
    Value argument;
};

template <>
struct FieldCodec<ClickMessage> {
    static void read(const nlohmann::json& j, ClickMessage& out, LoadContext& ctx);
};

}  // namespace core
