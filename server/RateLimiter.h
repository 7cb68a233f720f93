// Rate limits by key ("ip 127.0.0.1", "account 42"): each key may spend `burst` requests at once
// and earns `perSecond` back. Two kinds: buckets in this process, and buckets in Redis that every
// node shares. Safe from any thread.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>

namespace rw::server {

class RedisClient;

class RateLimiter {
public:
    virtual ~RateLimiter() = default;
    // 0 when the request may go ahead (and is counted); else the whole seconds until it may.
    virtual int Take(const std::string& key, double nowSeconds) = 0;
};

class TokenBucketLimiter final : public RateLimiter {
public:
    TokenBucketLimiter(double perSecond, double burst) : perSecond_(perSecond), burst_(burst) {}
    int Take(const std::string& key, double nowSeconds) override;

private:
    struct Bucket {
        double tokens;
        double at;
    };
    double perSecond_, burst_;
    std::mutex mutex_;
    std::unordered_map<std::string, Bucket> buckets_;
};

// The same buckets in Redis, each taken from in one script so two nodes never both spend the last
// token. `prefix` keeps two limiters on one Redis apart. While Redis cannot be reached the
// process's own buckets stand in: limits hold per node rather than not at all.
class RedisRateLimiter final : public RateLimiter {
public:
    RedisRateLimiter(RedisClient& redis, std::string prefix, double perSecond, double burst);
    int Take(const std::string& key, double nowSeconds) override;

private:
    RedisClient& redis_;
    std::string prefix_;
    double perSecond_, burst_;
    TokenBucketLimiter local_;
};

}  // namespace rw::server
