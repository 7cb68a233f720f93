/*
 * Answers the HTTP requests of the score server: sign-in, accounts, run tickets, submitted runs
 * and boards. Handle splits the target, applies the address limit and turns exceptions into error
 * responses; Route picks the handler by path and method. Handlers that act for an account call
 * Authenticate, which sets the Context's account, before they read a body. A submitted run is
 * checked against its replay header and ticket, stored, and queued by id in the pool; its replay
 * can be fetched once its status is verified. First board pages are kept in pages_ under a mutex
 * and reused while the storage's board version stands still.
 */
#include "server/Api.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <nlohmann/json.hpp>

#include "platform/Log.h"
#include "platform/services/PlayerName.h"
#include "server/Storage.h"
#include "server/Tickets.h"
#include "server/Verifier.h"
#include "server/VerifierPool.h"
#include "server/Week.h"

namespace rw::server {

using json = nlohmann::json;

namespace {

// Nesting deeper than any body of ours: refused before the parser sees it.
constexpr int kMaxJsonDepth = 8;
constexpr std::size_t kMaxDeviceIdBytes = 64, kMinDeviceIdBytes = 8;
constexpr std::size_t kMaxSecretBytes = 128, kMinSecretBytes = 16;
// In base64url this makes a token of 43 characters, or 44 with padding, well under the 128 that
// Authenticate accepts.
constexpr std::size_t kSessionTokenBytes = 32;
constexpr const char* kDefaultName = "Player";

// Seconds since the Unix epoch, with their fraction. Handle reads this once per request, so that
// the checks within a request agree on the time.
double NowSeconds() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

HttpResponse Json(int status, const json& body) {
    HttpResponse r;
    r.status = status;
    // With the replace handler, bytes that are not valid UTF-8 come out as U+FFFD; the default
    // handler would throw while the response is being built.
    r.body = body.dump(-1, ' ', false, json::error_handler_t::replace);
    return r;
}

HttpResponse Error(int status, std::string_view code, std::string_view message) {
    return Json(status, json{{"error", {{"code", code}, {"message", message}}}});
}

// Outer-level depth of a JSON text, strings skipped; over the limit stops early.
bool DepthWithin(std::string_view text, int limit) {
    // Brackets inside strings do not count, so {"a":"[[["} has depth 1, and an escaped quote does
    // not end a string. Only depth is judged here: unbalanced text may pass and is left to the
    // parser.
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char ch : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (ch == '\\')
                escaped = true;
            else if (ch == '"')
                inString = false;
        } else if (ch == '"') {
            inString = true;
        } else if (ch == '{' || ch == '[') {
            if (++depth > limit) return false;
        } else if (ch == '}' || ch == ']') {
            --depth;
        }
    }
    return true;
}

// The fields a body may carry, with their JSON types.
struct FieldRule {
    const char* name;
    json::value_t type;
    bool required;
};

bool TypeMatches(const json& v, json::value_t type) {
    // The parser stores a non-negative integer as unsigned and a negative one as signed, so an
    // integer rule has to accept both kinds. Other types must match exactly, so null does not pass
    // for a string.
    if (type == json::value_t::number_integer)
        return v.is_number_integer() || v.is_number_unsigned();
    return v.type() == type;
}

const char* TypeName(json::value_t type) {
    switch (type) {
        case json::value_t::string:
            return "a string";
        case json::value_t::boolean:
            return "true or false";
        case json::value_t::number_integer:
            return "an integer";
        default:
            return "a value";
    }
}

// Finds the first pair with this key and returns its value as sent, without percent-decoding.
// `present` tells a missing key from an empty value: in "limit=&cursor" both keys are present with
// empty text.
std::string QueryValue(std::string_view query, std::string_view key, bool& present) {
    present = false;
    std::size_t at = 0;
    while (at <= query.size()) {
        std::size_t amp = query.find('&', at);
        if (amp == std::string_view::npos) amp = query.size();
        const std::string_view pair = query.substr(at, amp - at);
        const std::size_t eq = pair.find('=');
        if (pair.substr(0, eq) == key) {
            present = true;
            return eq == std::string_view::npos ? std::string() : std::string(pair.substr(eq + 1));
        }
        // Steps past the '&'. After the last pair this is one beyond the size, which ends the
        // loop.
        at = amp + 1;
    }
    return {};
}

template <class T>
bool ParseInt(std::string_view s, T& out) {
    // Twenty characters are enough for the longest 64-bit values, such as -9223372036854775808.
    if (s.empty() || s.size() > 20) return false;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be the number: "12x" stops early and is refused, as is a value too large
    // for T.
    return ec == std::errc() && end == s.data() + s.size();
}

bool DeviceIdOk(std::string_view id) {
    if (id.size() < kMinDeviceIdBytes || id.size() > kMaxDeviceIdBytes) return false;
    // Taken as unsigned char because std::isalnum is undefined for negative values, which a plain
    // char can have for bytes above 0x7f.
    return std::all_of(id.begin(), id.end(),
                       [](unsigned char c) { return std::isalnum(c) || c == '-' || c == '_'; });
}

bool SecretOk(std::string_view s) {
    if (s.size() < kMinSecretBytes || s.size() > kMaxSecretBytes) return false;
    // From '!' (0x21) to '~' (0x7e), so spaces, control characters and non-ASCII bytes are out.
    return std::all_of(s.begin(), s.end(), [](unsigned char c) { return c > 0x20 && c < 0x7f; });
}

json EntryJson(const Entry& e) {
    return json{
        {"rank", e.rank},       {"account_id", e.accountId},
        {"name", e.name},       {"score", e.score},
        {"coins", e.coins},     {"run_id", e.runId},
        {"offline", e.offline}, {"replay", "/v1/runs/" + std::to_string(e.runId) + "/replay"}};
}

json RunJson(const Run& r) {
    // The seed travels as text because readers that hold numbers as doubles are exact only up to
    // 2^53. Message, reason, score and coins are added below only for the status they belong to.
    json j{{"run_id", r.id},
           {"status", RunStatusName(r.status)},
           {"board", r.board},
           {"offline", r.offline},
           {"seed", std::to_string(r.seed)}};
    if (r.status == RunStatus::Pending) j["message"] = "accepted for verification";
    if (r.status == RunStatus::Rejected) j["reason"] = r.reason;
    if (r.status == RunStatus::Verified) {
        j["score"] = r.score;
        j["coins"] = r.coins;
    }
    return j;
}

std::unique_ptr<RateLimiter> MakeLimiter(RedisClient* redis, const char* prefix, double perSecond,
                                         double burst) {
    if (redis) return std::make_unique<RedisRateLimiter>(*redis, prefix, perSecond, burst);
    return std::make_unique<TokenBucketLimiter>(perSecond, burst);
}

}  // namespace

// What one request carries from step to step. It refers to the request without copying it, so it
// must not outlive Handle's argument. `account` stays 0 until Authenticate finds a session, and
// `body` is null until ReadBody parses one.
struct Api::Context {
    const HttpRequest& request;
    std::string path, query;
    double now = 0;
    std::int64_t account = 0;
    json body;
};

// The limiters are built from settings_, because the parameter has been moved from; settings_ must
// therefore be declared ahead of them in the class. Both get the same prefix, and the words
// "address " and "account " at the start of the keys given to Take tell their entries apart.
Api::Api(Storage& storage, VerifierPool& pool, const Verifier& verifier, ApiSettings settings)
    : storage_(storage),
      pool_(pool),
      verifier_(verifier),
      settings_(std::move(settings)),
      byAddress_(MakeLimiter(settings_.redis, "rw:rate:", settings_.addressPerSecond,
                             settings_.addressBurst)),
      byAccount_(MakeLimiter(settings_.redis, "rw:rate:", settings_.accountPerSecond,
                             settings_.accountBurst)) {}

Api::~Api() = default;

namespace {

// Reads a JSON object body and checks its fields; empty on success, else the error response.
std::unique_ptr<HttpResponse> ReadBody(const HttpRequest& req, json& out,
                                       std::initializer_list<FieldRule> rules) {
    auto bad = [](std::string message) {
        return std::make_unique<HttpResponse>(Error(400, "bad_request", message));
    };
    // Searched for rather than compared, so a type with parameters, such as "application/json;
    // charset=utf-8", is accepted too.
    if (req.contentType.find("application/json") == std::string::npos)
        return std::make_unique<HttpResponse>(
            Error(415, "unsupported_media_type", "the body must be application/json"));
    if (!DepthWithin(req.body, kMaxJsonDepth)) return bad("the JSON body is nested too deeply");
    // The false turns parse exceptions off. Malformed text then gives a discarded value and a 400,
    // where an exception would travel up to Handle and become a 500.
    out = json::parse(req.body, nullptr, false);
    if (out.is_discarded()) return bad("the body is not well-formed JSON");
    if (!out.is_object()) return bad("the body must be a JSON object");
    // Unknown fields are refused, so a misspelt optional one is reported to the caller instead of
    // being ignored. An optional field sent as null fails the type check; it has to be left out.
    for (const auto& [key, value] : out.items()) {
        const auto rule = std::find_if(rules.begin(), rules.end(),
                                       [&](const FieldRule& r) { return key == r.name; });
        if (rule == rules.end())
            return bad("unknown field \"" + log::Printable(key.substr(0, 40)) + "\"");
        if (!TypeMatches(value, rule->type))
            return bad("\"" + key + "\" must be " + TypeName(rule->type));
    }
    for (const FieldRule& r : rules)
        if (r.required && !out.contains(r.name))
            return bad(std::string("\"") + r.name + "\" is missing");
    return nullptr;
}

}  // namespace

HttpResponse Api::Handle(const HttpRequest& request) {
    Context c{request, {}, {}, NowSeconds(), 0, {}};
    const std::size_t q = request.target.find('?');
    c.path = request.target.substr(0, q);
    if (q != std::string::npos) c.query = request.target.substr(q + 1);

    HttpResponse response;
    const bool originAllowed = !request.origin.empty() &&
                               std::find(settings_.corsOrigins.begin(), settings_.corsOrigins.end(),
                                         request.origin) != settings_.corsOrigins.end();
    // A browser's preflight is answered here and does not reach the address limiter or Route. The
    // 204 has no body, so the content type is cleared.
    if (request.method == "OPTIONS") {
        if (!originAllowed) {
            response = Error(403, "forbidden", "this origin may not call the server");
        } else {
            response.status = 204;
            response.contentType.clear();
            response.headers.emplace_back("Access-Control-Allow-Methods",
                                          "GET, POST, PUT, DELETE, OPTIONS");
            response.headers.emplace_back("Access-Control-Allow-Headers",
                                          "Authorization, Content-Type");
            response.headers.emplace_back("Access-Control-Max-Age", "600");
        }
    } else if (const int wait = byAddress_->Take("address " + request.remote, c.now); wait > 0) {
        response = Error(429, "rate_limited", "too many requests from this address");
        response.headers.emplace_back("Retry-After", std::to_string(wait));
    } else {
        try {
            response = Route(c);
        } catch (const StorageUnavailable& e) {
            // Nothing of the request took effect; the client tries again shortly.
            log::Error("storage unavailable: ", e.what());
            response = Error(503, "unavailable", "the server cannot reach its storage just now");
            response.headers.emplace_back("Retry-After", "2");
        } catch (const StorageError& e) {
            log::Error("storage: ", e.what());
            response = Error(503, "unavailable", "the server cannot reach its storage just now");
            response.headers.emplace_back("Retry-After", "5");
        } catch (const std::exception& e) {
            // Other exceptions end here, such as the failed hash in SignIn. The client gets a
            // fixed message and the details go to the log.
            log::Error("request ", request.method, " ", c.path, " failed: ", e.what());
            response = Error(500, "internal", "the server failed on this request");
        }
    }
    // Set after a refusal as well, so a 429 for an account still carries its number; 0 means that
    // no valid session was established.
    response.accountId = c.account;
    if (originAllowed) {
        // Added to error responses too, since a browser keeps a response without this header from
        // the calling page. Vary tells caches that the answer depends on the origin.
        response.headers.emplace_back("Access-Control-Allow-Origin", request.origin);
        response.headers.emplace_back("Vary", "Origin");
    }
    return response;
}

// Returns null when the request may go on, with c.account set, and otherwise the response to send.
// Callers must return that response before they use c.account.
std::unique_ptr<HttpResponse> Api::Authenticate(Context& c) {
    constexpr std::string_view kBearer = "Bearer ";
    const std::string& auth = c.request.authorization;
    auto refuse = [](std::string_view message) {
        auto r = std::make_unique<HttpResponse>(Error(401, "unauthorized", message));
        r->headers.emplace_back("WWW-Authenticate", "Bearer");
        return r;
    };
    // "Bearer " must match exactly and be followed by 1 to 128 characters, so the length is
    // bounded before the digest is taken.
    if (auth.size() <= kBearer.size() || auth.compare(0, kBearer.size(), kBearer) != 0 ||
        auth.size() > kBearer.size() + 128)
        return refuse("sign in first: no session token");
    const std::string token = auth.substr(kBearer.size());
    // The store is searched by the token's digest, never the token, and a digest found is the
    // digest of the same bytes: what reaches a comparison is never the secret itself.
    const auto session = storage_.FindSession(TokenDigest(token));
    if (!session) return refuse("the session token is not known: sign in again");
    // The expiry second itself is already too late: a session that ends at 1000 is refused from
    // 1000.0 on.
    if (session->second <= static_cast<std::int64_t>(c.now))
        return refuse("the session has expired: sign in again");
    // Set before the account's limit is tested, which needs the number for its key. This limit
    // comes on top of the address limit in Handle.
    c.account = session->first;
    if (const int wait = byAccount_->Take("account " + std::to_string(c.account), c.now);
        wait > 0) {
        auto r = std::make_unique<HttpResponse>(
            Error(429, "rate_limited", "too many requests from this account"));
        r->headers.emplace_back("Retry-After", std::to_string(wait));
        return r;
    }
    return nullptr;
}

// Exact paths are tried first, then the two prefixes. Under a prefix, a malformed run number or a
// board that is not in the settings gives 404 before the method is looked at; otherwise a wrong
// method gives 405.
HttpResponse Api::Route(Context& c) {
    const std::string& m = c.request.method;
    const std::string& p = c.path;
    auto method = [&](std::initializer_list<const char*> allowed) {
        return std::find_if(allowed.begin(), allowed.end(),
                            [&](const char* a) { return m == a; }) != allowed.end();
    };
    auto wrongMethod = [&] {
        return Error(405, "method_not_allowed",
                     "this path does not take " + log::Printable(m.substr(0, 10)));
    };
    if (p == "/v1/health") {
        if (!method({"GET"})) return wrongMethod();
        return Json(200, {{"status", "ok"}, {"verification_queue", pool_.Queued()}});
    }
    if (p == "/v1/signin") return method({"POST"}) ? SignIn(c) : wrongMethod();
    if (p == "/v1/me") {
        if (m == "GET") return Me(c);
        if (m == "DELETE") return DeleteMe(c);
        return wrongMethod();
    }
    if (p == "/v1/me/name") return method({"PUT"}) ? Rename(c) : wrongMethod();
    if (p == "/v1/tickets") return method({"POST"}) ? NewTicket(c) : wrongMethod();
    if (p == "/v1/runs") return method({"POST"}) ? SubmitRun(c) : wrongMethod();
    if (p == "/v1/boards") return method({"GET"}) ? Boards(c) : wrongMethod();

    constexpr std::string_view kRuns = "/v1/runs/";
    if (p.starts_with(kRuns)) {
        std::string_view rest = std::string_view(p).substr(kRuns.size());
        bool replay = false;
        if (rest.ends_with("/replay")) {
            // Seven is the length of "/replay" with its slash, which leaves the bare number:
            // "42/replay" becomes "42".
            rest.remove_suffix(7);
            replay = true;
        }
        std::int64_t id = 0;
        // An empty text, "0", "-3" and "4x" are all refused here, so the handlers get a positive
        // id.
        if (!ParseInt(rest, id) || id <= 0) return Error(404, "not_found", "no such run");
        if (!method({"GET"})) return wrongMethod();
        return replay ? GetReplay(c, id) : GetRun(c, id);
    }
    constexpr std::string_view kBoards = "/v1/boards/";
    if (p.starts_with(kBoards)) {
        std::string_view rest = std::string_view(p).substr(kBoards.size());
        bool me = false;
        if (rest.ends_with("/me")) {
            rest.remove_suffix(3);
            me = true;
        }
        const std::string board(rest);
        if (std::find(settings_.boards.begin(), settings_.boards.end(), board) ==
            settings_.boards.end())
            return Error(404, "not_found", "no such board");
        if (!method({"GET"})) return wrongMethod();
        return me ? BoardMe(c, board) : BoardTop(c, board);
    }
    return Error(404, "not_found", "no such path");
}

// Signs in a known device or creates its account, then opens a session. The name is used only for
// a new account; an existing one keeps its own, which the response returns. A bad name is refused
// in both cases.
HttpResponse Api::SignIn(Context& c) {
    if (auto bad = ReadBody(c.request, c.body,
                            {{"device_id", json::value_t::string, true},
                             {"secret", json::value_t::string, true},
                             {"name", json::value_t::string, false}}))
        return *bad;
    const std::string device = c.body["device_id"];
    const std::string secret = c.body["secret"];
    if (!DeviceIdOk(device))
        return Error(400, "bad_request",
                     "\"device_id\" must be 8 to 64 letters, digits, '-' or '_'");
    if (!SecretOk(secret))
        return Error(400, "bad_request",
                     "\"secret\" must be 16 to 128 printable ASCII characters without spaces");
    std::string name = kDefaultName;
    if (c.body.contains("name")) {
        name = c.body["name"];
        if (const std::string why = PlayerNameProblem(name); !why.empty())
            return Error(400, "bad_request", "\"name\": " + why);
    }
    bool created = false;
    std::optional<Account> account = storage_.FindAccountByDevice(device);
    if (!account) {
        // Hashing is needed only when the device has no account yet. An empty result means failure
        // and must not be stored as the account's hash.
        const std::string hash = HashSecret(secret, settings_.hashCost);
        if (hash.empty()) throw std::runtime_error("the secret could not be hashed");
        account = storage_.CreateAccount(device, hash, name, static_cast<std::int64_t>(c.now));
        // Stays false when a concurrent sign-in made the account first, so the test below still
        // compares this request's secret with that account's hash. Only the request that created
        // the account skips the test, as the hash came from its own secret.
        created = account.has_value();
        // Another sign-in of the same new device got there first: its account is the one.
        if (!account) account = storage_.FindAccountByDevice(device);
        if (!account) throw std::runtime_error("the new account vanished");
    }
    if (!created && !SecretMatches(account->secretHash, secret))
        return Error(403, "forbidden", "the secret does not match this device's account");
    // The token itself goes to the client, while storage gets its digest. Authenticate computes
    // the digest again from the header to find the session.
    const std::string token = ToBase64Url(RandomBytes(kSessionTokenBytes));
    const std::int64_t expires = static_cast<std::int64_t>(c.now) + settings_.sessionSeconds;
    storage_.AddSession(TokenDigest(token), account->id, expires, static_cast<std::int64_t>(c.now));
    return Json(created ? 201 : 200, {{"account_id", account->id},
                                      {"name", account->name},
                                      {"session", token},
                                      {"expires_at", expires},
                                      {"created", created}});
}

HttpResponse Api::Me(Context& c) {
    if (auto refused = Authenticate(c)) return *refused;
    const auto account = storage_.FindAccount(c.account);
    // The account may be deleted by another request between the session lookup and this one, so
    // finding a session does not prove that the account still exists.
    if (!account) return Error(404, "not_found", "the account is gone");
    return Json(
        200,
        {{"account_id", account->id}, {"name", account->name}, {"created_at", account->createdAt}});
}

HttpResponse Api::Rename(Context& c) {
    if (auto refused = Authenticate(c)) return *refused;
    if (auto bad = ReadBody(c.request, c.body, {{"name", json::value_t::string, true}}))
        return *bad;
    const std::string name = c.body["name"];
    // An empty answer means the name is acceptable; SignIn applies the same test, so a name
    // refused there cannot be taken on here.
    if (const std::string why = PlayerNameProblem(name); !why.empty())
        return Error(400, "bad_request", "\"name\": " + why);
    if (!storage_.RenameAccount(c.account, name))
        return Error(404, "not_found", "the account is gone");
    return Json(200, {{"account_id", c.account}, {"name", name}});
}

HttpResponse Api::DeleteMe(Context& c) {
    if (auto refused = Authenticate(c)) return *refused;
    if (!storage_.DeleteAccount(c.account)) return Error(404, "not_found", "the account is gone");
    HttpResponse r;
    r.status = 204;
    r.contentType.clear();
    return r;
}

// Gives the player a seed to play on. The ticket is signed, so SubmitRun can check the copy the
// client sends back, and also stored, so AddRun can refuse one that is unknown or already used.
HttpResponse Api::NewTicket(Context& c) {
    if (auto refused = Authenticate(c)) return *refused;
    Ticket t;
    t.id = ToBase64Url(RandomBytes(12));
    t.accountId = c.account;
    // 53 bits, so a browser's numbers hold it exactly, though it travels as text.
    t.seed = RandomU64() >> 11;
    t.issuedAt = static_cast<std::int64_t>(c.now);
    t.expiresAt = t.issuedAt + settings_.ticketSeconds;
    storage_.AddTicket(t);
    return Json(201, {{"ticket", SignTicket(t, settings_.ticketKey)},
                      {"seed", std::to_string(t.seed)},
                      {"issued_at", t.issuedAt},
                      {"expires_at", t.expiresAt}});
}

// Fields and encoded size are checked before the replay is decoded, its header before the ticket,
// and storage is written last, so a run refused on the way leaves nothing behind. Badly formed
// requests get 400, while well-formed runs that the rules turn down get 422.
HttpResponse Api::SubmitRun(Context& c) {
    if (auto refused = Authenticate(c)) return *refused;
    if (auto bad = ReadBody(c.request, c.body,
                            {{"board", json::value_t::string, true},
                             {"replay", json::value_t::string, true},
                             {"ticket", json::value_t::string, false},
                             {"offline", json::value_t::boolean, false}}))
        return *bad;
    auto refuse = [](std::string_view why) { return Error(422, "refused", why); };
    Run run;
    run.accountId = c.account;
    run.board = c.body["board"];
    if (std::find(settings_.boards.begin(), settings_.boards.end(), run.board) ==
        settings_.boards.end())
        return Error(404, "not_found", "no such board");
    run.offline = c.body.value("offline", false);
    // Exactly one of the two must be given. Equal values are the bad cases: offline with a ticket
    // is true == true, and a run with neither is false == false.
    if (run.offline == c.body.contains("ticket"))
        return Error(400, "bad_request", "a run carries either a \"ticket\" or \"offline\": true");
    if (run.offline && !settings_.offlineRuns) return refuse("this server takes no offline runs");
    const std::string& encoded = c.body["replay"].get_ref<const std::string&>();
    // Base64 makes four characters of every three bytes, so too long a text is refused before any
    // decoding. Rounding up lets as many as two extra bytes through: with a limit of 10 bytes, 16
    // characters pass and can hold 12, which the test after decoding catches.
    if (encoded.size() > (settings_.maxReplayBytes + 2) / 3 * 4)
        return Error(413, "too_large", "the replay is larger than this server takes");
    const std::optional<std::string> replay = FromBase64(encoded);
    if (!replay) return Error(400, "bad_request", "\"replay\" must be base64");
    if (replay->size() > settings_.maxReplayBytes)
        return Error(413, "too_large", "the replay is larger than this server takes");
    ReplayHeader header;
    std::string why;
    if (!verifier_.ReadHeader(*replay, header, why))
        return refuse("the replay is unusable: " + why);
    // Written as a negation so that NaN, for which every comparison is false, is refused along
    // with negative lengths.
    if (!(header.runSeconds >= 0) || header.runSeconds > settings_.maxRunSeconds)
        return refuse("the run is longer than this server verifies");
    // Cut to whole seconds, like a ticket's issuedAt, so the difference of the two can fall almost
    // a second short. The 1.0 in the arrival test makes up for it: a ticket issued at 100.0 and a
    // run of 9.9 seconds arriving at 109.9 give 9 + 1, which is enough.
    const auto now = static_cast<std::int64_t>(c.now);
    run.seed = header.seed;
    run.runSeconds = header.runSeconds;
    run.receivedAt = now;
    // The week is that of the arrival by the server's clock, even for an offline run played
    // earlier.
    run.week = WeekOf(now);
    if (!run.offline) {
        // ReadTicket gives its reason in `why` when it fails. The ticket's account and seed are
        // then matched with the session and the replay; whether it is known and unused is left to
        // AddRun.
        const std::optional<Ticket> ticket =
            ReadTicket(c.body["ticket"].get<std::string>(), settings_.ticketKey, why);
        if (!ticket) return refuse(why);
        if (ticket->accountId != c.account)
            return refuse("the ticket was given to another account");
        if (ticket->expiresAt <= now) return refuse("the ticket has expired");
        if (ticket->seed != header.seed || !header.startsFromSeed)
            return refuse("the replay was not played on its ticket's seed");
        // A run cannot end sooner after its start than its own game time.
        if (static_cast<double>(now - ticket->issuedAt) + 1.0 < header.runSeconds)
            return refuse("the run arrived sooner after its ticket than the run lasts");
        run.ticketId = ticket->id;
    }
    std::int64_t existing = 0;
    // Storage has the last word on repeated tickets, seeds and replays. `existing` is read only
    // for a duplicate, where it is the id of the earlier run.
    switch (storage_.AddRun(run, *replay, Sha256(*replay), existing)) {
        case NewRunRefusal::None:
            break;
        case NewRunRefusal::TicketUnknown:
            return refuse("the ticket is not known");
        case NewRunRefusal::TicketUsed:
            return refuse("the ticket has already been used");
        case NewRunRefusal::SeedUsed:
            return refuse("this account has already sent a run of that seed");
        case NewRunRefusal::Duplicate: {
            // The same replay again (a client retrying): the first submission's answer.
            const std::optional<Run> first = storage_.FindRun(existing);
            if (!first) return Error(404, "not_found", "no such run");
            // 200 instead of 202, and the run is not queued again. The answer shows the first
            // run's present status, which may already be verified or rejected.
            return Json(200, RunJson(*first));
        }
    }
    // Queued only once it is stored, because the pool is handed just the id.
    pool_.Add(run.id);
    return Json(202, RunJson(run));
}

HttpResponse Api::GetRun(Context& c, std::int64_t id) {
    const std::optional<Run> run = storage_.FindRun(id);
    if (!run) return Error(404, "not_found", "no such run");
    // Anyone may see a verified run; the rest is its owner's business.
    if (run->status != RunStatus::Verified) {
        if (auto refused = Authenticate(c)) return *refused;
        // Another account gets the same answer as for a number with no run, so it does not learn
        // that this one exists.
        if (c.account != run->accountId) return Error(404, "not_found", "no such run");
    }
    return Json(200, RunJson(*run));
}

HttpResponse Api::GetReplay(Context& c, std::int64_t id) {
    const std::optional<Run> run = storage_.FindRun(id);
    // No session is looked at here, so even the owner gets a replay only after verification.
    if (!run || run->status != RunStatus::Verified)
        return Error(404, "not_found", "no verified run has that number");
    std::optional<std::string> bytes = storage_.RunReplay(id);
    if (!bytes) return Error(404, "not_found", "no verified run has that number");
    HttpResponse r;
    r.body = std::move(*bytes);
    r.contentType = "application/octet-stream";
    r.headers.emplace_back("Content-Disposition",
                           "attachment; filename=\"run-" + std::to_string(id) + ".rwreplay\"");
    return r;
}

HttpResponse Api::Boards(Context& c) {
    return Json(200, {{"boards", settings_.boards},
                      {"week", DayText(WeekOf(static_cast<std::int64_t>(c.now)))}});
}

namespace {

// "all" (default), "week" or "last-week": the store's period, and the week's Monday if weekly.
bool ReadPeriod(const std::string& query, double now, std::int64_t& period, std::string& name) {
    // A missing period means "all", but an empty one ("period=") matches none of the names and is
    // refused.
    bool present = false;
    name = QueryValue(query, "period", present);
    if (!present) name = "all";
    // Weeks are named by a day number, so last week's Monday is this one less 7.
    const std::int64_t week = WeekOf(static_cast<std::int64_t>(now));
    if (name == "all")
        period = kAllTime;
    else if (name == "week")
        period = week;
    else if (name == "last-week")
        period = week - 7;
    else
        return false;
    return true;
}

json PeriodJson(json j, const std::string& name, std::int64_t period) {
    j["period"] = name;
    // A board for all time has no Monday to name, so "week_of" is left out there.
    if (period != kAllTime) j["week_of"] = DayText(period);
    return j;
}

constexpr const char* kBadPeriod = "\"period\" must be all, week or last-week";

}  // namespace

// Serves one page of a board. A request without a cursor may be answered from pages_; one with a
// cursor goes to storage each time.
HttpResponse Api::BoardTop(Context& c, const std::string& board) {
    std::int64_t period = 0;
    std::string periodName;
    if (!ReadPeriod(c.query, c.now, period, periodName))
        return Error(400, "bad_request", kBadPeriod);
    bool present = false;
    int limit = 20;
    const std::string limitText = QueryValue(c.query, "limit", present);
    if (present && (!ParseInt(limitText, limit) || limit < 1 || limit > settings_.maxPage))
        return Error(400, "bad_request",
                     "\"limit\" must be 1 to " + std::to_string(settings_.maxPage));
    std::optional<BoardCursor> after;
    const std::string cursorText = QueryValue(c.query, "cursor", present);
    // Read before the entries. If the boards change while the page is being built, the page is
    // kept under the older version and the next request builds it again; read afterwards, the
    // number could mark an old page as current.
    const std::uint64_t version = storage_.BoardsVersion();
    // The period's name is in the key beside its number because the body carries both. The Monday
    // cached as "week" is asked for as "last-week" seven days later, with the same number but a
    // different body.
    const std::string pageKey =
        board + "\n" + std::to_string(period) + "\n" + periodName + "\n" + std::to_string(limit);
    if (!present) {
        std::lock_guard lock(pagesMutex_);
        const auto it = pages_.find(pageKey);
        if (it != pages_.end() && it->second.version == version) {
            HttpResponse r;
            r.body = it->second.body;
            return r;
        }
    }
    if (present) {
        // "score.run.rank", as the previous page handed it out.
        BoardCursor cur;
        // In "500.42.20" the dots are at 3 and 6, which gives score 500, run 42 and rank 20.
        // Without a first dot b is npos as well, and the cursor is refused. A third dot fails too,
        // since the last part must be a whole number.
        const std::size_t a = cursorText.find('.');
        const std::size_t b = a == std::string::npos ? a : cursorText.find('.', a + 1);
        if (b == std::string::npos ||
            !ParseInt(std::string_view(cursorText).substr(0, a), cur.score) ||
            !ParseInt(std::string_view(cursorText).substr(a + 1, b - a - 1), cur.runId) ||
            !ParseInt(std::string_view(cursorText).substr(b + 1), cur.rank) || cur.rank < 1)
            return Error(400, "bad_request", "\"cursor\" is not one this server handed out");
        after = cur;
    }
    const std::vector<Entry> entries = storage_.Top(board, period, limit, after);
    json list = json::array();
    for (const Entry& e : entries) list.push_back(EntryJson(e));
    json out{{"board", board}, {"players", storage_.Players(board, period)}, {"entries", list}};
    // A full page gets a cursor even when nothing follows it. With 40 entries and a limit of 20,
    // the second page still hands one out, and the third comes back empty with null. The limit is
    // at least 1, so a full page has a last entry.
    if (static_cast<int>(entries.size()) == limit) {
        const Entry& last = entries.back();
        out["next_cursor"] = std::to_string(last.score) + "." + std::to_string(last.runId) + "." +
                             std::to_string(last.rank);
    } else {
        out["next_cursor"] = nullptr;
    }
    HttpResponse r = Json(200, PeriodJson(std::move(out), periodName, period));
    // Only first pages are kept. The cursor is not part of the key, so a later page stored here
    // would be served as the first.
    if (!after) {
        // The lock covers the map alone and not the storage reads above, so a slow read does not
        // hold up other requests. Two requests may build the same page at once, and the later one
        // to finish replaces the other's.
        std::lock_guard lock(pagesMutex_);
        pages_[pageKey] = CachedPage{version, r.body};
    }
    return r;
}

HttpResponse Api::BoardMe(Context& c, const std::string& board) {
    if (auto refused = Authenticate(c)) return *refused;
    std::int64_t period = 0;
    std::string periodName;
    if (!ReadPeriod(c.query, c.now, period, periodName))
        return Error(400, "bad_request", kBadPeriod);
    const Storage::Standing standing =
        storage_.StandingOf(board, period, c.account, settings_.aroundSpan);
    const std::vector<Entry>& around = standing.around;
    // The player's own entry is looked for among the neighbours, and the rank comes from it.
    // Without one, the player has no place on this board for the period and gets 404.
    const auto me = std::find_if(around.begin(), around.end(),
                                 [&](const Entry& e) { return e.accountId == c.account; });
    if (me == around.end())
        return Error(404, "not_found", "no verified run of yours is on this board");
    // Read apart, a count could trail a rank that a new player has just pushed down.
    const std::int64_t players = std::max(standing.players, me->rank);
    json list = json::array();
    for (const Entry& e : around) list.push_back(EntryJson(e));
    // The share of players ranked below this one: the best of a hundred stands at 99.
    const double percentile = players > 0
                                  ? std::floor(1000.0 * static_cast<double>(players - me->rank) /
                                               static_cast<double>(players)) /
                                        10.0
                                  : 0.0;
    // The percentile is cut, not rounded, to one decimal: rank 1 of 3 gives 1000 * 2 / 3 = 666.7,
    // floored to 666, so 66.6. The last player, or the only one, gets 0.
    return Json(200, PeriodJson({{"board", board},
                                 {"players", players},
                                 {"rank", me->rank},
                                 {"percentile", percentile},
                                 {"entry", EntryJson(*me)},
                                 {"around", list}},
                                periodName, period));
}

}  // namespace rw::server
