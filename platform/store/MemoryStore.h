// A store that lives only as long as the process: for tests, and for runs whose data folder
// cannot be written.
#pragma once

#include <functional>
#include <map>
#include <string>

#include "platform/store/KeyValueStore.h"

namespace rw {

// Not thread-safe: one thread owns it.
class MemoryStore final : public KeyValueStore {
public:
    std::optional<StoredValue> Read(std::string_view key) const override;
    void Write(std::string_view key, const StoredValue& value) override;
    void DeleteKey(std::string_view key) override;
    void DeleteAll() override;
    std::vector<StoredEntry> All() const override;

    std::size_t size() const { return entries_.size(); }

private:
    // std::less<> so lookups by string_view don't build a std::string; std::string's ordering
    // is bytewise, the same as SQLite's BINARY collation, so All() sorts alike in both backends.
    std::map<std::string, StoredValue, std::less<>> entries_;
};

}  // namespace rw
