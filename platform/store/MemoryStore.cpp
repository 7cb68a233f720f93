/*
 * Keeps the entries in an ordered map and hands out copies, so what Read or All returned stays as
 * it was after a later Write or DeleteAll.
 */
#include "platform/store/MemoryStore.h"

namespace rw {

std::optional<StoredValue> MemoryStore::Read(std::string_view key) const {
    const auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
}

void MemoryStore::Write(std::string_view key, const StoredValue& value) {
    // emplace would leave an existing key's old value in place, so a rewrite assigns through the
    // iterator.
    const auto it = entries_.find(key);
    if (it != entries_.end()) {
        it->second = value;
    } else {
        entries_.emplace(std::string(key), value);
    }
}

void MemoryStore::DeleteKey(std::string_view key) {
    const auto it = entries_.find(key);
    if (it != entries_.end()) entries_.erase(it);
}

void MemoryStore::DeleteAll() {
    entries_.clear();
}

std::vector<StoredEntry> MemoryStore::All() const {
    std::vector<StoredEntry> out;
    out.reserve(entries_.size());
    for (const auto& [key, value] : entries_) out.push_back({key, value});
    return out;
}

}  // namespace rw
