/*
 * Counts answered requests by route, status and duration, and writes the counts as Prometheus
 * text. Record touches one shard, picked by the calling thread, and takes no lock; Render adds the
 * shards up while others may still be recording, so a scrape can see a request in one table and
 * not yet in another. Buckets are stored apart and become cumulative only in Render. AppendHeader
 * and AppendSample write the lines of the format, for metrics from elsewhere too.
 */
#include "server/Metrics.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/Charconv.h"

namespace rw::server {

namespace {

constexpr int kFirstStatus = 100, kLastStatus = 599;
// Both ends count: 599 - 100 + 1 = 500 slots.
constexpr std::size_t kStatuses = kLastStatus - kFirstStatus + 1;
constexpr std::size_t kBuckets = kLatencyBuckets.size() + 1;  // the last one is +Inf

// Numbers threads in the order they first record and deals them out in turn: with 16 shards,
// threads 0 and 16 both get shard 0. Sharing costs speed, not correctness, as the counters are
// atomic.
std::size_t ShardIndex(std::size_t shards) {
    static std::atomic<std::size_t> next{0};
    thread_local const std::size_t mine = next.fetch_add(1, std::memory_order_relaxed);
    return mine % shards;
}

// Whole numbers are written without a fraction, so 3.0 gives "3". The limit of 9e15 lies just
// under 2^53, up to which a double holds each integer exactly, and well within int64_t.
void AppendNumber(std::string& out, double value) {
    if (std::isnan(value)) {
        out += "NaN";
    } else if (std::isinf(value)) {
        out += value > 0 ? "+Inf" : "-Inf";
    } else if (value == std::floor(value) && std::fabs(value) < 9e15) {
        out += std::to_string(static_cast<std::int64_t>(value));
    } else {
        char buf[32];
        out.append(buf, FloatToChars(buf, buf + sizeof buf, value));
    }
}

}  // namespace

// Aligned to 64 bytes so that two shards do not meet on one cache line of that size. Durations are
// summed in whole microseconds, which an integer fetch_add can do.
struct alignas(64) RequestMetrics::Shard {
    std::array<std::array<std::atomic<std::uint64_t>, kStatuses>, kRouteCount> byStatus{};
    std::array<std::array<std::atomic<std::uint64_t>, kBuckets>, kRouteCount> buckets{};
    std::array<std::atomic<std::uint64_t>, kRouteCount> micros{};
};

RequestMetrics::RequestMetrics() : shards_(std::make_unique<Shard[]>(kShards)) {}

RequestMetrics::~RequestMetrics() = default;

void RequestMetrics::Record(Route route, int status, double seconds) {
    const auto r = std::min(static_cast<std::size_t>(route), kRouteCount - 1);
    // Status 404 gives index 304; 0 is clamped to 100 and gives index 0.
    const auto s =
        static_cast<std::size_t>(std::clamp(status, kFirstStatus, kLastStatus) - kFirstStatus);
    // Written as a negation so that NaN, which fails any comparison, becomes 0 along with negative
    // times; llround has no defined result for NaN.
    if (!(seconds >= 0)) seconds = 0;
    // Finds the first bound not below the time, as `le` means "less than or equal": 0.003 and
    // 0.005 both give index 3, the 0.005 bucket. Over 10 seconds gives 14, the +Inf bucket.
    const std::size_t b = static_cast<std::size_t>(
        std::lower_bound(kLatencyBuckets.begin(), kLatencyBuckets.end(), seconds) -
        kLatencyBuckets.begin());
    Shard& shard = shards_[ShardIndex(kShards)];
    shard.byStatus[r][s].fetch_add(1, std::memory_order_relaxed);
    shard.buckets[r][b].fetch_add(1, std::memory_order_relaxed);
    shard.micros[r].fetch_add(static_cast<std::uint64_t>(std::llround(seconds * 1e6)),
                              std::memory_order_relaxed);
}

void RequestMetrics::Render(std::string& out) const {
    auto sum = [&](auto pick) {
        std::uint64_t n = 0;
        for (std::size_t i = 0; i < kShards; ++i)
            n += pick(shards_[i]).load(std::memory_order_relaxed);
        return n;
    };
    AppendHeader(out, "rollway_http_requests_total", "counter",
                 "Requests answered, by route pattern and status code.");
    for (std::size_t r = 0; r < kRouteCount; ++r)
        for (std::size_t s = 0; s < kStatuses; ++s) {
            // The `auto&` return type is needed: plain `auto` would copy the atomic, which does
            // not compile.
            const std::uint64_t n =
                sum([&](const Shard& sh) -> auto& { return sh.byStatus[r][s]; });
            if (n == 0) continue;
            const std::string labels = std::string("route=\"") + RouteName(static_cast<Route>(r)) +
                                       "\",code=\"" + std::to_string(kFirstStatus + s) + "\"";
            AppendSample(out, "rollway_http_requests_total", labels, static_cast<double>(n));
        }
    AppendHeader(out, "rollway_http_requests_in_flight", "gauge",
                 "Requests read and not yet answered.");
    AppendSample(out, "rollway_http_requests_in_flight", "", static_cast<double>(InFlight()));
    AppendHeader(out, "rollway_http_request_duration_seconds", "histogram",
                 "Time from a request read to its answer made, by route pattern.");
    for (std::size_t r = 0; r < kRouteCount; ++r) {
        // Read once and used for both the buckets and the total, so the +Inf bucket equals _count
        // even while requests are being recorded.
        std::array<std::uint64_t, kBuckets> counts{};
        std::uint64_t total = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            counts[b] = sum([&](const Shard& sh) -> auto& { return sh.buckets[r][b]; });
            total += counts[b];
        }
        if (total == 0) continue;
        const std::string route = std::string("route=\"") + RouteName(static_cast<Route>(r)) + "\"";
        std::uint64_t cumulative = 0;
        for (std::size_t b = 0; b < kBuckets; ++b) {
            // Each line includes the buckets below it: counts of 2, 3 and 0 are written as 2, 5
            // and 5.
            cumulative += counts[b];
            // Written plainly ("0.0005"), as scrapers and people read bucket bounds.
            char le[16] = "+Inf";
            if (b < kLatencyBuckets.size()) std::snprintf(le, sizeof le, "%g", kLatencyBuckets[b]);
            AppendSample(out, "rollway_http_request_duration_seconds_bucket",
                         route + ",le=\"" + std::string(le) + "\"",
                         static_cast<double>(cumulative));
        }
        const std::uint64_t micros = sum([&](const Shard& sh) -> auto& { return sh.micros[r]; });
        AppendSample(out, "rollway_http_request_duration_seconds_sum", route,
                     static_cast<double>(micros) / 1e6);
        AppendSample(out, "rollway_http_request_duration_seconds_count", route,
                     static_cast<double>(total));
    }
}

// Labels go in as given, already quoted and separated by commas; when empty, the braces are left
// out too.
void AppendSample(std::string& out, std::string_view name, std::string_view labels, double value) {
    out += name;
    if (!labels.empty()) {
        out += '{';
        out += labels;
        out += '}';
    }
    out += ' ';
    AppendNumber(out, value);
    out += '\n';
}

// Goes once before the samples of its metric. `help` must be a single line, since a newline would
// end the comment early.
void AppendHeader(std::string& out, std::string_view name, std::string_view type,
                  std::string_view help) {
    out += "# HELP ";
    out += name;
    out += ' ';
    out += help;
    out += "\n# TYPE ";
    out += name;
    out += ' ';
    out += type;
    out += '\n';
}

}  // namespace rw::server
