// What a type's own header needs to give it a codec (a FieldCodec
// specialisation declared there, defined in its .cpp) or to describe a record
// (`void describe(RecordFields<R>&)`), without the JSON library. The codecs
// themselves, and reading with them, are in core/kernel/field_codec.h.
#pragma once

#include <nlohmann/json_fwd.hpp>

namespace core {

class LoadContext;

template <class T, class Enable = void>
struct FieldCodec;  // no codec: a setting of this type cannot come from scene data

template <class R>
class RecordFields;

}  // namespace core
