// quoted: outside text made safe to put in a log or error line.
//
//   log.error("line 3: unknown input " + core::quoted(raw));   // "\x1b[2J..." (80 of 9000 bytes)
//
// Every byte that is not printable ASCII (control characters, escape
// sequences, bytes of other encodings) is written as \xNN, a quote or
// backslash is escaped, and text past `limit` bytes is cut with a note of
// its full length (escaped: the same without the quotes): a line that a file
// or a peer gives can neither drive the terminal nor be as long as the file.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace core {

inline constexpr std::size_t quotedLimit = 80;

// The text escaped and cut as above, without the quotes around it.
inline std::string escaped(std::string_view text, std::size_t limit = quotedLimit) {
    static constexpr char hex[] = "0123456789abcdef";
    std::string out;
    const std::size_t shown = text.size() > limit ? limit : text.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    if (shown < text.size()) out += "... (" + std::to_string(shown) + " of " + std::to_string(text.size()) + " bytes)";
    return out;
}

inline std::string quoted(std::string_view text, std::size_t limit = quotedLimit) {
    const std::size_t shown = text.size() > limit ? limit : text.size();
    std::string out = "\"" + escaped(text.substr(0, shown), limit) + "\"";
    if (shown < text.size()) out += " (" + std::to_string(shown) + " of " + std::to_string(text.size()) + " bytes)";
    return out;
}

}  // namespace core
