// Token buckets by key ("ip 127.0.0.1", "account 42"): each key may spend `burst` requests at once
// and earns `perSecond` back. Safe from any thread.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rw::server {

class RateLimiter {
public:
    RateLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}

    // 0 when the request may go ahead (and is counted); else the whole seconds until it may.
    int Take(const std::string& key, double nowSeconds);

private:
    struct Bucket {
        double tokens;
        double at;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace rw::server
