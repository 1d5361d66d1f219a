// How numbers are shown to the player: whole numbers in plain decimal digits
// (a minus sign before a negative one), reals in general format with at most
// 7 significant digits (12, 2.5, 0.3 — never 12.0 or 0.300000012).
#pragma once

#include <string>

#include <fmt/format.h>

namespace core {

inline std::string formatInt(int value) { return fmt::format("{}", value); }
inline std::string formatReal(float value) { return fmt::format("{:.7g}", value); }

}  // namespace core
