// EnumNames<E>: the names an enumeration's values have in scene data.
//
// Specialise it beside the enumeration with a static `values` array of
// {name, value} pairs; the scene loader then reads a setting of type E from
// its name and lists the names when it refuses one.
#pragma once

namespace core {

template <class E>
struct EnumNames;

}  // namespace core
