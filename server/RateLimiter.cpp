/*
 * Token buckets that answer 0 for go ahead or the whole seconds to wait, kept in this process or
 * in Redis. Nothing refills in the background: each take first credits the time since the key's
 * last one. The Redis limiter runs the same arithmetic as a script and turns to its in-process
 * limiter when Redis is unavailable or answers with anything but an integer.
 */
#include "server/RateLimiter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Log.h"
#include "server/RedisClient.h"

namespace rw::server {

namespace {
// Past this many keys, the full buckets (keys idle long enough to have earned all back) go.
constexpr std::size_t kPruneAbove = 100000;

// The token bucket of TokenBucketLimiter::Take, step for step. A bucket left alone until it is
// full again is no different from none, so it expires then.
constexpr const char* kTakeScript = R"lua(
local now, rate, burst = tonumber(ARGV[1]), tonumber(ARGV[2]), tonumber(ARGV[3])
local b = redis.call('HMGET', KEYS[1], 't', 'at')
local tokens, at = tonumber(b[1]) or burst, tonumber(b[2]) or now
tokens = math.min(burst, tokens + math.max(0, now - at) * rate)
local wait = 0
if tokens >= 1 then
  tokens = tokens - 1
else
  wait = math.max(1, math.ceil((1 - tokens) / rate))
end
redis.call('HSET', KEYS[1], 't', string.format('%.17g', tokens), 'at', string.format('%.17g', now))
redis.call('PEXPIRE', KEYS[1], math.ceil(burst / rate * 1000) + 1000)
return wait
)lua";

// Seventeen significant digits bring a double back unchanged, so the script computes with the very
// numbers held here.
std::string Exact(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

}  // namespace

int TokenBucketLimiter::Take(const std::string& key, double now) {
    // A rate of zero or less turns the limit off, which also keeps the division below from a zero.
    if (perSecond_ <= 0) return 0;
    std::lock_guard lock(mutex_);
    if (buckets_.size() > kPruneAbove) {
        // Dropping a full bucket loses nothing, as a key without one starts at the full burst.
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
    // With 0.5 a second and a burst of 3, a fourth request at the same instant finds 0 tokens and
    // waits ceil(1 / 0.5) = 2. Never 0, which would mean go ahead.
    return std::max(1, static_cast<int>(std::ceil((1 - b.tokens) / perSecond_)));
}

RedisRateLimiter::RedisRateLimiter(RedisClient& redis, std::string prefix, double perSecond,
                                   double burst)
    : redis_(redis),
      prefix_(std::move(prefix)),
      perSecond_(perSecond),
      burst_(burst),
      local_(perSecond, burst) {}

int RedisRateLimiter::Take(const std::string& key, double now) {
    if (perSecond_ <= 0) return 0;
    try {
        const RedisReply r = redis_.Script(kTakeScript, {prefix_ + key},
                                           {Exact(now), Exact(perSecond_), Exact(burst_)});
        if (r.type == RedisReply::Type::Integer) return static_cast<int>(r.integer);
        log::Error("rate limit: Redis answered ", r.text);
    } catch (const RedisUnavailable& e) {
        log::Error("rate limit: ", e.what());
    }
    return local_.Take(key, now);
}

}  // namespace rw::server
