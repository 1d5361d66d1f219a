// TouchFunction: one named message a pickup sends when it is collected, with
// the tag of the object that receives it and its one number. Scene data
// fills these records; a record with an empty name or tag is skipped.
#pragma once

#include <string>

#include "core/kernel/field_codec_fwd.h"

namespace Pillarleap::Types {

struct TouchFunction {
    std::string functionName = "ChangeScore";
    std::string targetTag = "GameController";
    // Always sent as a real; the message layer hands a whole real to an int operation.
    float functionParameter = 100;
};

void describe(core::RecordFields<TouchFunction>& f);

}  // namespace Pillarleap::Types
