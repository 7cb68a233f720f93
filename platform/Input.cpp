/*
 * Converts keys to names and back through one table indexed by Key, so its entries must keep the
 * enum's order.
 */
#include "platform/Input.h"

namespace rw {

namespace {
constexpr std::array<const char*, static_cast<size_t>(Key::Count)> kKeyNames = {
    "Space", "P", "Escape", "M", "N", "B"};
}

std::optional<Key> KeyFromName(std::string_view name) {
    for (size_t k = 0; k < kKeyNames.size(); ++k)
        if (name == kKeyNames[k]) return static_cast<Key>(k);
    return std::nullopt;
}

const char* KeyName(Key key) {
    return kKeyNames[static_cast<size_t>(key)];
}

}  // namespace rw
