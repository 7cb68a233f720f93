/*
 * Answers the health, readiness and metrics paths, and keeps count of the requests answered on all
 * routes. Handle returns nothing for other routes, which leaves them to its caller. Answered feeds
 * requests_, and RenderMetrics prints those counters beside the state of the store's queue and of
 * the verifier pool. NotReadyReason decides both the /readyz answer and the rollway_ready gauge,
 * so the two follow one rule. AddressList holds the networks that may read the metrics.
 */
#include "server/Operations.h"

#include <utility>  // before Asio: its awaitable.hpp uses std::exchange without including it

#include <boost/asio/ip/address.hpp>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "server/EventLog.h"
#include "server/Storage.h"
#include "server/VerifierPool.h"

namespace rw::server {

namespace {

namespace ip = boost::asio::ip;

HttpResponse JsonAnswer(int status, const nlohmann::json& body) {
    HttpResponse r;
    r.status = status;
    r.body = body.dump();
    // A probe's answer is about this moment: no cache along the way may keep it.
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

// The same JSON shape as the errors HttpServer.cpp makes itself, so clients need to parse only
// one.
HttpResponse ErrorAnswer(int status, std::string_view code, std::string_view message) {
    return JsonAnswer(status, {{"error", {{"code", code}, {"message", message}}}});
}

// The address as IPv4 when it is an IPv4 address carried in IPv6.
std::optional<ip::address> ReadAddress(const std::string& text) {
    boost::system::error_code ec;
    ip::address a = ip::make_address(text, ec);
    if (ec) return std::nullopt;
    if (a.is_v6() && a.to_v6().is_v4_mapped()) a = ip::make_address_v4(ip::v4_mapped, a.to_v6());
    return a;
}

}  // namespace

// Replaces the list with `items`, each an address or an address/prefix. Stops at the first bad one
// with `error` set; the items before it are in the list by then, so a caller must not go on with
// the list after false.
bool AddressList::Parse(const std::vector<std::string>& items, std::string& error) {
    nets_.clear();
    for (const std::string& item : items) {
        const std::size_t slash = item.find('/');
        const std::optional<ip::address> a = ReadAddress(item.substr(0, slash));
        Net net;
        bool ok = a.has_value();
        if (ok) {
            net.v6 = a->is_v6();
            const int bits = net.v6 ? 128 : 32;
            // Without a slash the prefix covers all the bits, so the item stands for that one
            // address.
            net.prefix = bits;
            if (slash != std::string::npos) {
                const std::string p = item.substr(slash + 1);
                ok = !p.empty() && p.size() <= 3 &&
                     p.find_first_not_of("0123456789") == std::string::npos && std::stoi(p) <= bits;
                if (ok) net.prefix = std::stoi(p);
            }
            if (net.v6) {
                net.bytes = a->to_v6().to_bytes();
            } else {
                const auto b = a->to_v4().to_bytes();
                std::copy(b.begin(), b.end(), net.bytes.begin());
            }
        }
        if (!ok) {
            // The item is cut to 60 characters and made printable, so a garbled setting cannot
            // flood or break up the message.
            error = "\"" + log::Printable(item.substr(0, 60)) +
                    "\" is not an IP address or a network such as 10.0.0.0/8";
            return false;
        }
        nets_.push_back(net);
    }
    return true;
}

// True when one network holds the address. An empty list allows nobody, and text that is not an
// address is refused.
bool AddressList::Allows(const std::string& address) const {
    const std::optional<ip::address> a = ReadAddress(address);
    if (!a) return false;
    std::array<unsigned char, 16> bytes{};
    if (a->is_v6()) {
        bytes = a->to_v6().to_bytes();
    } else {
        const auto b = a->to_v4().to_bytes();
        std::copy(b.begin(), b.end(), bytes.begin());
    }
    for (const Net& n : nets_) {
        if (n.v6 != a->is_v6()) continue;
        bool match = true;
        for (int bit = 0; bit < n.prefix && match; ++bit) {
            const int mask = 0x80 >> (bit % 8);
            match = (bytes[bit / 8] & mask) == (n.bytes[bit / 8] & mask);
        }
        if (match) return true;
    }
    return false;
}

Operations::Operations(Storage& storage, VerifierPool& pool, OperationsSettings settings)
    : storage_(storage), pool_(pool), settings_(std::move(settings)) {}

// Empty means ready. Draining is asked first, so a server on its way out says so without going to
// the storage.
std::string Operations::NotReadyReason() {
    if (Draining()) return "shutting down";
    try {
        return storage_.NotReadyReason();
    } catch (const std::exception& e) {
        // The detail goes to the log only: a probe's answer is seen by whoever can reach it.
        log::Error("readiness: ", e.what());
        return "storage unavailable";
    }
}

std::optional<HttpResponse> Operations::Handle(const HttpRequest& request, Route route) {
    if (route != Route::Healthz && route != Route::Readyz && route != Route::Metrics)
        return std::nullopt;
    if (request.method != "GET")
        return ErrorAnswer(405, "method_not_allowed", "this path takes GET");
    // Looks at nothing but the process itself: a storage failure belongs to /readyz, and must not
    // make a live process look dead.
    if (route == Route::Healthz) return JsonAnswer(200, {{"status", "alive"}});
    if (route == Route::Readyz) {
        const std::string why = NotReadyReason();
        if (why.empty()) return JsonAnswer(200, {{"status", "ready"}});
        // 503 tells a load balancer to send requests elsewhere for now; Retry-After suggests
        // asking again in 5 seconds.
        HttpResponse r = JsonAnswer(503, {{"status", "not_ready"}, {"reason", why}});
        r.headers.emplace_back("Retry-After", "5");
        return r;
    }
    // Through a proxy the peer is the proxy, whatever client it speaks for: a proxy on loopback
    // must not make the whole internet loopback.
    if (request.forwarded)
        return ErrorAnswer(403, "forbidden", "metrics are not served through a proxy");
    if (!settings_.metricsFrom.Allows(request.remote))
        return ErrorAnswer(403, "forbidden", "metrics are not served to this address");
    HttpResponse r;
    r.contentType = "text/plain; version=0.0.4; charset=utf-8";
    r.body = RenderMetrics();
    r.headers.emplace_back("Cache-Control", "no-store");
    return r;
}

void Operations::Answered(Route route, const std::string& method, const HttpResponse& response,
                          double seconds) {
    // Counted before the level check, so the metrics are complete even when request lines are not
    // logged.
    requests_.Record(route, response.status, seconds);
    if (!events::Enabled(log::Level::Info)) return;
    // Milliseconds to three decimals: 0.0123456 s is 12345.6 microseconds, rounded to 12346, and
    // gives 12.346.
    const double ms = std::round(seconds * 1e6) / 1e3;
    // The field is left out when there is no account id, rather than logged as 0. The list of
    // fields is fixed where it is written, hence two calls.
    if (response.accountId != 0)
        events::Write(log::Level::Info, "request",
                      {{"method", method},
                       {"route", RouteName(route)},
                       {"status", response.status},
                       {"ms", ms},
                       {"account_id", response.accountId}});
    else
        events::Write(log::Level::Info, "request",
                      {{"method", method},
                       {"route", RouteName(route)},
                       {"status", response.status},
                       {"ms", ms}});
}

std::string Operations::RenderMetrics() {
    std::string out;
    out.reserve(8192);
    requests_.Render(out);

    // The store's queue, shared by every node on it: how far behind its submitters the
    // verifiers are. NaN when the store cannot say just now.
    double depth = std::nan(""), lag = std::nan("");
    // A failing store costs this scrape two values, not the whole page: both stay NaN and the rest
    // is still written.
    try {
        const Storage::QueueState q = storage_.VerificationQueue();
        depth = static_cast<double>(q.pending);
        // Set only once the queue has been read, so 0 means nothing is waiting and NaN means not
        // known.
        lag = 0;
        if (q.oldestReceivedAt) {
            using namespace std::chrono;
            const double now = duration<double>(system_clock::now().time_since_epoch()).count();
            // The arrival time is on the wall clock, which may differ between machines, so a time
            // slightly ahead of this one's counts as 0. Received at 1000 and read at 1012.5, the
            // lag is 12.5.
            lag = std::max(0.0, now - static_cast<double>(*q.oldestReceivedAt));
        }
    } catch (const std::exception& e) {
        log::Error("metrics: the verification queue: ", e.what());
    }
    AppendHeader(out, "rollway_verification_queue_depth", "gauge",
                 "Runs waiting for a verdict in the store's queue (every node's).");
    AppendSample(out, "rollway_verification_queue_depth", "", depth);
    AppendHeader(out, "rollway_verification_lag_seconds", "gauge",
                 "Age of the oldest run waiting for its verdict (0 when none waits).");
    AppendSample(out, "rollway_verification_lag_seconds", "", lag);

    // One copy serves both metrics below, so the "rejected" outcome equals the sum over the
    // reasons.
    const VerifierCounts counts = pool_.Counts();
    AppendHeader(out, "rollway_verifications_total", "counter",
                 "Runs played again on this node, by outcome (failed: handed back to the queue).");
    AppendSample(out, "rollway_verifications_total", "outcome=\"verified\"",
                 static_cast<double>(counts.verified));
    std::uint64_t rejected = 0;
    for (const std::uint64_t n : counts.rejected) rejected += n;
    AppendSample(out, "rollway_verifications_total", "outcome=\"rejected\"",
                 static_cast<double>(rejected));
    AppendSample(out, "rollway_verifications_total", "outcome=\"failed\"",
                 static_cast<double>(counts.failed));
    AppendHeader(out, "rollway_runs_rejected_total", "counter",
                 "Runs rejected when played again, by reason.");
    // Writes a line for each reason even at 0, unlike the request counters, so a reason's series
    // is there before its first rejection.
    for (std::size_t i = 0; i < kRejectionCount; ++i)
        AppendSample(out, "rollway_runs_rejected_total",
                     std::string("reason=\"") + RejectionName(static_cast<Rejection>(i)) + "\"",
                     static_cast<double>(counts.rejected[i]));

    AppendHeader(out, "rollway_ready", "gauge", "1 when /readyz answers 200.");
    // Checks readiness afresh, storage included, so a scrape does the work of a /readyz probe as
    // well.
    AppendSample(out, "rollway_ready", "", NotReadyReason().empty() ? 1 : 0);
    AppendHeader(out, "rollway_process_uptime_seconds", "gauge",
                 "Seconds since this server process started.");
    // Taken from the steady clock, so setting the system time does not make the uptime jump.
    AppendSample(
        out, "rollway_process_uptime_seconds", "",
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count());
    return out;
}

}  // namespace rw::server
