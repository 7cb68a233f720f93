#include "platform/store/KeyValueStore.h"

namespace rw {

namespace {

// A key written as another kind is not this caller's value: hand back its default rather than
// reinterpret (a text "3" is not the int 3, a float 1.5 is not the int 1).
template <class T>
const T* AsKind(const std::optional<StoredValue>& value) {
    return value ? std::get_if<T>(&*value) : nullptr;
}

}  // namespace

std::int32_t KeyValueStore::GetInt(std::string_view key, std::int32_t fallback) const {
    const auto value = Read(key);
    const auto* v = AsKind<std::int32_t>(value);
    return v ? *v : fallback;
}

float KeyValueStore::GetFloat(std::string_view key, float fallback) const {
    const auto value = Read(key);
    const auto* v = AsKind<float>(value);
    return v ? *v : fallback;
}

std::string KeyValueStore::GetString(std::string_view key, std::string_view fallback) const {
    auto value = Read(key);
    if (auto* v = value ? std::get_if<std::string>(&*value) : nullptr) return std::move(*v);
    return std::string(fallback);
}

}  // namespace rw
