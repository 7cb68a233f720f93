/*
 * Filters uniform uploads by keeping a byte copy of each location's last value and comparing new
 * values against it.
 */
#include "platform/render/gl/UniformCache.h"

#include <cstring>

namespace rw {

bool UniformCache::Changed(int location, const void* value, std::size_t bytes) {
    if (location < 0) return false;
    auto [it, fresh] = sent_.try_emplace(location);
    std::vector<std::uint8_t>& last = it->second;
    // Sizes are compared first, so memcmp never reads past the stored bytes.
    if (!fresh && last.size() == bytes && std::memcmp(last.data(), value, bytes) == 0) return false;
    const auto* begin = static_cast<const std::uint8_t*>(value);
    last.assign(begin, begin + bytes);
    return true;
}

void UniformCache::Forget() {
    sent_.clear();
}

}  // namespace rw
