// The persistent key-value store: case-sensitive text keys, each holding an int, a float or a text.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rw {

using StoredValue = std::variant<std::int32_t, float, std::string>;

struct StoredEntry {
    std::string key;
    StoredValue value;
};

// Every backend implements the five primitives; the typed reads and writes are built on them.
// Reading a key as another kind than it was written gives the default.
class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    bool HasKey(std::string_view key) const { return Read(key).has_value(); }

    std::int32_t GetInt(std::string_view key, std::int32_t fallback = 0) const;
    float GetFloat(std::string_view key, float fallback = 0.0f) const;
    std::string GetString(std::string_view key, std::string_view fallback = {}) const;

    void SetInt(std::string_view key, std::int32_t value) { Write(key, StoredValue{value}); }
    void SetFloat(std::string_view key, float value) { Write(key, StoredValue{value}); }
    void SetString(std::string_view key, std::string_view value) {
        Write(key, StoredValue{std::string(value)});
    }

    virtual std::optional<StoredValue> Read(std::string_view key) const = 0;
    virtual void Write(std::string_view key, const StoredValue& value) = 0;
    virtual void DeleteKey(std::string_view key) = 0;
    virtual void DeleteAll() = 0;
    // Every stored entry, sorted by key.
    virtual std::vector<StoredEntry> All() const = 0;
};

}  // namespace rw
