#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>

namespace rw::server {

namespace {
// Past this many keys, the full buckets (keys idle long enough to have earned all back) go.
constexpr std::size_t kPruneAbove = 100000;
}  // namespace

int RateLimiter::Take(const std::string& key, double now) {
    if (perSecond_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kPruneAbove) {
        std::erase_if(buckets_, [&](const auto& kv) {
            return kv.second.tokens + (now - kv.second.at) * perSecond_ >= burst_;
        });
    }
    auto [it, fresh] = buckets_.try_emplace(key, Bucket{burst_, now});
    Bucket& b = it->second;
    b.tokens = std::min(burst_, b.tokens + std::max(0.0, now - b.at) * perSecond_);
    b.at = now;
    if (b.tokens >= 1) {
        b.tokens -= 1;
        return 0;
    }
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

}  // namespace rw::server
