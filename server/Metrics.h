// Counters of the requests answered, kept in shards so that request threads seldom share a cache
// line: each thread adds to its own shard with relaxed atomics, and a scrape sums the shards.
// Rendered in the Prometheus text exposition format (version 0.0.4).
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "server/Routes.h"

namespace rw::server {

// Upper bounds of the latency histogram's buckets, in seconds (+Inf comes after them).
inline constexpr std::array<double, 14> kLatencyBuckets = {
    0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025, 0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10};

class RequestMetrics {
public:
    RequestMetrics();
    ~RequestMetrics();
    RequestMetrics(const RequestMetrics&) = delete;
    RequestMetrics& operator=(const RequestMetrics&) = delete;

    // One answered request. A status outside 100-599 counts at the nearer end of that range, so
    // every request is counted somewhere.
    void Record(Route route, int status, double seconds);
    // Requests read but not yet answered.
    void Started() { inFlight_.fetch_add(1, std::memory_order_relaxed); }
    void Finished() { inFlight_.fetch_sub(1, std::memory_order_relaxed); }
    std::int64_t InFlight() const { return inFlight_.load(std::memory_order_relaxed); }

    // The request counters and histograms, HELP and TYPE lines included; series that never
    // counted anything are left out.
    void Render(std::string& out) const;

private:
    struct Shard;
    static constexpr std::size_t kShards = 16;
    std::unique_ptr<Shard[]> shards_;
    std::atomic<std::int64_t> inFlight_{0};
};

// Appends one sample line: `name{labels} value`.
void AppendSample(std::string& out, std::string_view name, std::string_view labels, double value);
void AppendHeader(std::string& out, std::string_view name, std::string_view type,
                  std::string_view help);

}  // namespace rw::server
