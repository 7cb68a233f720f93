// What operators and load balancers ask of a node, apart from the game's API: /healthz (the
// process serves), /readyz (it can do its work now: its storage answers, its ranks are ready, it
// is not shutting down) and /metrics (Prometheus text). None of them is signed in or rate
// limited, and all are cheap; /metrics answers only the addresses configured for it.
#pragma once

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "server/Api.h"
#include "server/Metrics.h"
#include "server/Routes.h"

namespace rw::server {

class Storage;
class VerifierPool;

// Exact addresses ("127.0.0.1", "::1") and networks ("10.0.0.0/8", "fd00::/8"). An IPv4
// address that reaches an IPv6 socket as ::ffff:a.b.c.d is matched as a.b.c.d.
class AddressList {
public:
    // False with why for an item that is neither.
    bool Parse(const std::vector<std::string>& items, std::string& error);
    bool Allows(const std::string& address) const;

private:
    struct Net {
        std::array<unsigned char, 16> bytes{};
        bool v6 = false;
        int prefix = 0;
    };
    std::vector<Net> nets_;
};

struct OperationsSettings {
    AddressList metricsFrom;
};

class Operations {
public:
    Operations(Storage& storage, VerifierPool& pool, OperationsSettings settings);

    // The answer when the request is for one of these paths, else nullopt (the API's turn).
    std::optional<HttpResponse> Handle(const HttpRequest& request, Route route);
    // A request answered, for the metrics and the request log.
    void Answered(Route route, const std::string& method, const HttpResponse& response,
                  double seconds);

    // From now on /readyz says the node is going away.
    void BeginDrain() { draining_.store(true, std::memory_order_relaxed); }
    bool Draining() const { return draining_.load(std::memory_order_relaxed); }
    // Why the node cannot take work now, or empty when it can.
    std::string NotReadyReason();

    RequestMetrics& requests() { return requests_; }
    std::string RenderMetrics();

private:
    Storage& storage_;
    VerifierPool& pool_;
    OperationsSettings settings_;
    RequestMetrics requests_;
    std::atomic<bool> draining_{false};
    const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace rw::server
