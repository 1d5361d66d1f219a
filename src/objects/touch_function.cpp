/*
 * Binds the record's three fields to the names by which the field codec knows them.
 */
#include "objects/touch_function.h"

#include "core/kernel/field_codec.h"

namespace Pillarleap::Types {

void describe(core::RecordFields<TouchFunction>& f) {
    f("functionName", &TouchFunction::functionName);
    f("targetTag", &TouchFunction::targetTag);
    f("functionParameter", &TouchFunction::functionParameter);
}

}  // namespace Pillarleap::Types
