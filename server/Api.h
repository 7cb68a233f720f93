// The server's HTTP API, apart from the transport: a request in, a response out. Paths are
// versioned (/v1/...); bodies are JSON; every error is {"error": {"code", "message"}}.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "server/Crypto.h"
#include "server/RateLimiter.h"

namespace rw::server {

class RedisClient;
class Storage;
class Verifier;
class VerifierPool;

struct HttpRequest {
    std::string method;  // "GET", "POST", ...
    std::string target;  // path and query
    std::string body;
    std::string remote;  // the peer's address
    std::string authorization, origin, contentType;
};

struct HttpResponse {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;
};

struct ApiSettings {
    std::vector<std::string> boards;  // the first is the game's high-score board
    std::int64_t sessionSeconds = 86400;
    std::int64_t ticketSeconds = 7200;
    std::string ticketKey;  // raw bytes, 32 or more
    HashCost hashCost;
    std::size_t maxReplayBytes = 256 * 1024;
    double maxRunSeconds = 3600;
    bool offlineRuns = true;
    int maxPage = 100;
    int aroundSpan = 5;
    std::vector<std::string> corsOrigins;
    double addressPerSecond = 50, addressBurst = 100;  // 0 per second: no limit
    double accountPerSecond = 10, accountBurst = 30;
    // Where set, the rate limits live there, shared by every node; else in this process.
    RedisClient* redis = nullptr;
};

class Api {
public:
    Api(Storage& storage, VerifierPool& pool, const Verifier& verifier, ApiSettings settings);
    ~Api();
    HttpResponse Handle(const HttpRequest& request);

    struct Context;

private:
    HttpResponse Route(Context& c);
    HttpResponse SignIn(Context& c);
    HttpResponse Me(Context& c);
    HttpResponse Rename(Context& c);
    HttpResponse DeleteMe(Context& c);
    HttpResponse NewTicket(Context& c);
    HttpResponse SubmitRun(Context& c);
    HttpResponse GetRun(Context& c, std::int64_t id);
    HttpResponse GetReplay(Context& c, std::int64_t id);
    HttpResponse Boards(Context& c);
    HttpResponse BoardTop(Context& c, const std::string& board);
    HttpResponse BoardMe(Context& c, const std::string& board);
    // Null when signed in (c.account set); else the error to answer.
    std::unique_ptr<HttpResponse> Authenticate(Context& c);

    Storage& storage_;
    VerifierPool& pool_;
    const Verifier& verifier_;
    ApiSettings settings_;
    std::unique_ptr<RateLimiter> byAddress_, byAccount_;
    // First pages of the boards, the most read answer, made once per version of the boards.
    struct CachedPage {
        std::uint64_t version;
        std::string body;
    };
    std::mutex pagesMutex_;
    std::unordered_map<std::string, CachedPage> pages_;
};

}  // namespace rw::server
