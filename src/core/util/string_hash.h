// StringHash: the hash for maps keyed by std::string that are looked up with
// a std::string_view or a literal without building a string first:
//
//     std::unordered_map<std::string, Button, StringHash, std::equal_to<>> buttons;
//     buttons.find(std::string_view{"Jump"});  // no allocation
//
// It hashes exactly as std::hash<std::string_view> does, so a std::string key
// and a view of the same characters land in the same bucket.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace core {

struct StringHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

}  // namespace core
