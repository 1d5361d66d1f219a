// MessageName: the name of a named message, with its hash.
//
//   object.sendMessage("StartJump");            // a literal: hashed while compiling
//   object.sendMessage(call.functionName);      // a name from data: hashed once, at the send
//
// The hash is worked out once, when the name is made, and goes with it to
// every receiver's operation table; the text confirms a match and names the
// message in logs. A MessageName views its text and does not own it: it
// lives as long as the send it is made for (a literal's lives for ever).
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/util/fnv1a.h"

namespace core {

class MessageName {
public:
    // A string literal, hashed while compiling.
    template <std::size_t N>
    consteval MessageName(const char (&text)[N]) : MessageName(std::string_view(text, N - 1)) {}
    // A name known only while running. A plain pointer takes this way
    // (constrained, so that a literal prefers the one above).
    template <class P>
        requires std::same_as<P, const char*> || std::same_as<P, char*>
    constexpr MessageName(P text) : MessageName(std::string_view(text)) {}
    MessageName(const std::string& text) : MessageName(std::string_view(text)) {}
    constexpr MessageName(std::string_view text) : text_(text), hash_(hashOf(text)) {}

    constexpr std::string_view text() const { return text_; }
    constexpr std::uint64_t hash() const { return hash_; }

    // 64-bit FNV-1a (core/util/fnv1a.h): run at compile time for a literal,
    // and ample for the few dozen names a game's types answer to.
    static constexpr std::uint64_t hashOf(std::string_view text) { return Fnv1a64::of(text); }

    // Equal hashes have the text compared, unless it is the same text in the
    // same place: a literal registered as an operation and sent under the
    // same name is one string once the linker has merged equal literals.
    friend constexpr bool operator==(const MessageName& a, const MessageName& b) {
        if (a.hash_ != b.hash_ || a.text_.size() != b.text_.size()) return false;
        return a.text_.data() == b.text_.data() || a.text_ == b.text_;
    }

private:
    std::string_view text_;
    std::uint64_t hash_;
};

}  // namespace core
