// The preference store interface and its in-memory implementation.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>

namespace core {

// PrefStore: what game components use to remember ints and floats between
// runs, by text key.
//
// Each key holds one type. Reading a key as the other type gives the fallback,
// as does reading an absent key; writing a key as the other type replaces it.
// Floats are 32-bit and come back bit for bit as they were written.
// Main thread only.
class PrefStore {
public:
    virtual ~PrefStore() = default;

    virtual int getInt(std::string_view key, int fallback) const = 0;
    virtual float getFloat(std::string_view key, float fallback) const = 0;
    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setFloat(std::string_view key, float value) = 0;
    virtual bool hasKey(std::string_view key) const = 0;
    virtual void deleteKey(std::string_view key) = 0;
    virtual void deleteAll() = 0;
};

using PrefValue = std::variant<int, float>;

// MemoryPrefStore: a store that lasts as long as the object. Tests use it in
// place of a file; SqlitePrefStore keeps one as the copy it serves reads from.
class MemoryPrefStore final : public PrefStore {
public:
    using Entries = std::map<std::string, PrefValue, std::less<>>;

    int getInt(std::string_view key, int fallback) const override;
    float getFloat(std::string_view key, float fallback) const override;
    void setInt(std::string_view key, int value) override { set(key, value); }
    void setFloat(std::string_view key, float value) override { set(key, value); }
    bool hasKey(std::string_view key) const override;
    void deleteKey(std::string_view key) override;
    void deleteAll() override { entries_.clear(); }

    // Stores `value` under `key`, replacing whatever the key held, of either type.
    void set(std::string_view key, PrefValue value);
    // The stored value, or nullptr when the key is absent. Valid until the next change.
    const PrefValue* find(std::string_view key) const;
    // Every key in byte order; valid until the next change.
    const Entries& entries() const { return entries_; }

private:
    Entries entries_;
};

}  // namespace core
