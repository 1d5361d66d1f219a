/*
 * Keeps preferences in an ordered map whose values carry their own type, so a typed read can tell
 * a mismatch from a match.
 */
#include "core/prefs/pref_store.h"

namespace core {

namespace {

template <typename T>
T read(const MemoryPrefStore& store, std::string_view key, T fallback) {
    const PrefValue* value = store.find(key);
    if (value == nullptr) return fallback;
    // get_if gives null when the key holds the other type, so an int 3 read as a float yields the
    // fallback, not 3.0.
    const T* typed = std::get_if<T>(value);
    return typed != nullptr ? *typed : fallback;
}

}  // namespace

int MemoryPrefStore::getInt(std::string_view key, int fallback) const { return read(*this, key, fallback); }

float MemoryPrefStore::getFloat(std::string_view key, float fallback) const { return read(*this, key, fallback); }

bool MemoryPrefStore::hasKey(std::string_view key) const { return entries_.find(key) != entries_.end(); }

void MemoryPrefStore::deleteKey(std::string_view key) {
    auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
}

void MemoryPrefStore::set(std::string_view key, PrefValue value) {
    auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second = value;
    } else {
        // The map owns its keys, so the caller's view is copied, and only when a new entry is
        // made.
        entries_.emplace(std::string(key), value);
    }
}

const PrefValue* MemoryPrefStore::find(std::string_view key) const {
    auto it = entries_.find(key);
    return it != entries_.end() ? &it->second : nullptr;
}

}  // namespace core
