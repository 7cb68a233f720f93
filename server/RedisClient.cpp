/*
 * Sends commands to Redis over pooled hiredis connections and copies the replies into plain
 * values. Command and Script both end in Pipeline, which takes a connection with Acquire, queues
 * the commands, reads a reply for each and gives the connection back with Release. The idle list
 * and the count of connections that may still be opened share one mutex, which is not held during
 * network calls. Script keeps its digests under a mutex of their own.
 */
#include "server/RedisClient.h"

#include <hiredis/hiredis.h>

#include <charconv>
#include <unordered_map>

namespace rw::server {

namespace {

constexpr const char* kTcpPrefix = "redis://";
constexpr const char* kUnixPrefix = "unix://";

// The whole text must be the number: "6379x", an empty text and a value out of range all fail, and
// out is then left as it was.
bool ParseNumber(std::string_view text, int min, int max, int& out) {
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < min || v > max) return false;
    out = v;
    return true;
}

// Copies the reply, nested arrays by recursion, and leaves freeing r to the caller. A null r or a
// type not listed comes out as Nil.
RedisReply Convert(const redisReply* r) {
    RedisReply out;
    if (!r) return out;
    switch (r->type) {
        case REDIS_REPLY_INTEGER:
            out.type = RedisReply::Type::Integer;
            out.integer = r->integer;
            break;
        case REDIS_REPLY_STRING:
        case REDIS_REPLY_STATUS:
        case REDIS_REPLY_ERROR:
            out.type = r->type == REDIS_REPLY_STRING   ? RedisReply::Type::String
                       : r->type == REDIS_REPLY_STATUS ? RedisReply::Type::Status
                                                       : RedisReply::Type::Error;
            out.text.assign(r->str, r->len);
            break;
        case REDIS_REPLY_ARRAY:
            out.type = RedisReply::Type::Array;
            out.items.reserve(r->elements);
            for (std::size_t i = 0; i < r->elements; ++i)
                out.items.push_back(Convert(r->element[i]));
            break;
        default:
            break;
    }
    return out;
}

timeval Timeval(std::chrono::milliseconds ms) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(ms.count() / 1000);
    tv.tv_usec = static_cast<suseconds_t>((ms.count() % 1000) * 1000);
    return tv;
}

}  // namespace

bool ParseRedisUrl(const std::string& url, RedisAddress& a, std::string& error) {
    const std::string_view u(url);
    auto bad = [&](const std::string& why) {
        // What comes before an "@" may be a password: it never reaches a message.
        const std::size_t at = url.rfind('@');
        const std::string shown = at == std::string::npos ? url : "..." + url.substr(at);
        error = "storage.redis \"" + shown + "\": " + why +
                " (redis://host:port/db or unix:///path/to.sock?db=N)";
        return false;
    };
    // Defaults first, so a part the address leaves out means port 6379 or database 0.
    a = RedisAddress{};
    if (u.starts_with(kUnixPrefix)) {
        std::string_view rest = u.substr(std::string_view(kUnixPrefix).size());
        const std::size_t q = rest.find('?');
        if (q != std::string_view::npos) {
            const std::string_view query = rest.substr(q + 1);
            if (!query.starts_with("db=") || !ParseNumber(query.substr(3), 0, 15, a.db))
                return bad("the only query is db=0..15");
            rest = rest.substr(0, q);
        }
        if (rest.empty() || rest[0] != '/') return bad("a socket needs an absolute path");
        a.socket = std::string(rest);
        return true;
    }
    if (!u.starts_with(kTcpPrefix)) return bad("not a Redis address");
    std::string_view rest = u.substr(std::string_view(kTcpPrefix).size());
    // Taken apart from the end: "cache:6380/2" gives database 2, then port 6380, then host
    // "cache". A slash with nothing after it is refused.
    const std::size_t slash = rest.find('/');
    if (slash != std::string_view::npos) {
        if (!ParseNumber(rest.substr(slash + 1), 0, 15, a.db)) return bad("the database is 0..15");
        rest = rest.substr(0, slash);
    }
    if (rest.find('@') != std::string_view::npos)
        return bad("a password does not belong in the address");
    const std::size_t colon = rest.rfind(':');
    if (colon != std::string_view::npos) {
        if (!ParseNumber(rest.substr(colon + 1), 1, 65535, a.port)) return bad("bad port");
        rest = rest.substr(0, colon);
    }
    if (rest.empty()) return bad("no host");
    a.host = std::string(rest);
    return true;
}

struct RedisClient::Connection {
    redisContext* ctx = nullptr;
    bool used = false;  // answered once: a failure now may be a server restarted since
    ~Connection() {
        if (ctx) redisFree(ctx);
    }
    // Null when the connection broke; it must then be dropped.
    redisReply* Run(const Args& args) const {
        // hiredis takes bare pointers and lengths. They point into args, which must outlive the
        // call; the lengths let a value hold spaces or zero bytes.
        std::vector<const char*> argv;
        std::vector<std::size_t> lens;
        argv.reserve(args.size());
        lens.reserve(args.size());
        for (const std::string& a : args) {
            argv.push_back(a.data());
            lens.push_back(a.size());
        }
        return static_cast<redisReply*>(
            redisCommandArgv(ctx, static_cast<int>(args.size()), argv.data(), lens.data()));
    }
};

std::unique_ptr<RedisClient> RedisClient::Connect(const std::string& url, int connections,
                                                  std::string& error) {
    std::unique_ptr<RedisClient> client(new RedisClient());
    if (!ParseRedisUrl(url, client->address_, error)) return nullptr;
    client->url_ = url;
    client->free_ = std::max(1, connections);
    // Opened directly rather than through Acquire, so a failure comes back in error instead of as
    // an exception.
    auto first = client->Open(error);
    if (!first) return nullptr;
    client->Release(std::move(first));
    return client;
}

// Defined here because Connection is complete only in this file, and destroying the idle list
// needs its destructor.
RedisClient::~RedisClient() = default;

std::unique_ptr<RedisClient::Connection> RedisClient::Open(std::string& error) const {
    auto c = std::make_unique<Connection>();
    const timeval tv = Timeval(timeout_);
    c->ctx = address_.socket.empty()
                 ? redisConnectWithTimeout(address_.host.c_str(), address_.port, tv)
                 : redisConnectUnixWithTimeout(address_.socket.c_str(), tv);
    const std::string where = address_.socket.empty()
                                  ? address_.host + ":" + std::to_string(address_.port)
                                  : address_.socket;
    // hiredis gives null when it has no memory, else a context with err set; returning here
    // destroys c, which frees that context.
    if (!c->ctx || c->ctx->err) {
        error = "cannot reach Redis at " + where + ": " +
                (c->ctx ? std::string(c->ctx->errstr) : std::string("out of memory"));
        return nullptr;
    }
    // A server that stops answering fails the call after the timeout, not never.
    redisSetTimeout(c->ctx, tv);
    // A new connection starts in database 0, so only another one needs choosing. Chosen here, it
    // holds for as long as the connection lives.
    if (address_.db != 0) {
        redisReply* r = c->Run({"SELECT", std::to_string(address_.db)});
        const bool ok = r && r->type == REDIS_REPLY_STATUS;
        if (r) freeReplyObject(r);
        if (!ok) {
            error = "Redis at " + where + " refused database " + std::to_string(address_.db);
            return nullptr;
        }
    }
    return c;
}

std::unique_ptr<RedisClient::Connection> RedisClient::Acquire() {
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return !idle_.empty() || free_ > 0; });
        if (!idle_.empty()) {
            auto c = std::move(idle_.back());
            idle_.pop_back();
            return c;
        }
        // The slot is taken before the lock goes, so two threads cannot both open on the last one,
        // while the connect itself runs unlocked.
        --free_;
    }
    std::string error;
    auto c = Open(error);
    if (!c) {
        {
            std::lock_guard lock(mutex_);
            // The slot goes back before the throw; otherwise each failed connect would shrink the
            // pool until Acquire waited for ever.
            ++free_;
        }
        freed_.notify_one();
        throw RedisUnavailable(error);
    }
    return c;
}

void RedisClient::Release(std::unique_ptr<Connection> c) {
    {
        std::lock_guard lock(mutex_);
        if (c)
            idle_.push_back(std::move(c));
        else
            ++free_;  // broken and dropped: a new one may be made in its place
    }
    freed_.notify_one();
}

RedisReply RedisClient::Command(const Args& args) {
    return Pipeline({args}).front();
}

std::vector<RedisReply> RedisClient::Pipeline(const std::vector<Args>& commands) {
    // A pooled connection may have been cut by a restart since its last use: that failure is
    // tried once more on a new connection. A fresh connection's failure is the answer.
    for (int attempt = 0;; ++attempt) {
        std::unique_ptr<Connection> c = Acquire();
        const bool reused = c->used;
        std::vector<RedisReply> replies;
        std::string why;
        for (const Args& args : commands) {
            std::vector<const char*> argv;
            std::vector<std::size_t> lens;
            for (const std::string& a : args) {
                argv.push_back(a.data());
                lens.push_back(a.size());
            }
            // Only queues a formatted copy in the context's output buffer, so argv and lens may
            // go. Nothing is sent yet.
            if (redisAppendCommandArgv(c->ctx, static_cast<int>(args.size()), argv.data(),
                                       lens.data()) != REDIS_OK) {
                why = c->ctx->errstr;
                break;
            }
        }
        if (why.empty()) {
            replies.reserve(commands.size());
            for (std::size_t i = 0; i < commands.size(); ++i) {
                void* r = nullptr;
                // The first call sends all that is queued, then each takes the next reply in
                // command order. An error reply from Redis is still a reply and leaves the
                // connection usable.
                if (redisGetReply(c->ctx, &r) != REDIS_OK || !r) {
                    why = c->ctx->errstr[0] ? c->ctx->errstr : "connection closed";
                    break;
                }
                replies.push_back(Convert(static_cast<redisReply*>(r)));
                freeReplyObject(r);
            }
        }
        if (why.empty()) {
            c->used = true;
            Release(std::move(c));
            return replies;
        }
        // The connection does not go back to the pool: replies still on their way would be taken
        // for those of the next caller's commands. Null frees its slot, and c closes as this pass
        // ends.
        Release(nullptr);
        if (!reused || attempt > 0) throw RedisUnavailable("Redis at " + url_ + ": " + why);
    }
}

RedisReply RedisClient::Script(const std::string& source, const Args& keys, const Args& argv) {
    // Shared by every client in the process: a digest depends only on the source, so it holds for
    // whichever server is asked.
    static std::mutex shasMutex;
    static std::unordered_map<std::string, std::string> shas;  // source → digest
    std::string sha;
    {
        std::lock_guard lock(shasMutex);
        const auto it = shas.find(source);
        if (it != shas.end()) sha = it->second;
    }
    // A known digest is tried first. A NOSCRIPT answer clears it, and the second pass loads the
    // source and calls again; a second NOSCRIPT throws.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (sha.empty()) {
            const RedisReply loaded = Command({"SCRIPT", "LOAD", source});
            if (loaded.type != RedisReply::Type::String)
                throw RedisUnavailable("Redis refused a script: " + loaded.text);
            sha = loaded.text;
            std::lock_guard lock(shasMutex);
            shas[source] = sha;
        }
        // The key count tells Redis where KEYS end and ARGV begins: one key and three values make
        // EVALSHA, digest, "1", the key, then the three.
        Args call{"EVALSHA", sha, std::to_string(keys.size())};
        call.insert(call.end(), keys.begin(), keys.end());
        call.insert(call.end(), argv.begin(), argv.end());
        RedisReply r = Command(call);
        // NOSCRIPT means nothing ran, so the call can be repeated; any other error goes back to
        // the caller as a reply.
        if (!(r.error() && r.text.starts_with("NOSCRIPT"))) return r;
        sha.clear();  // a restarted Redis has forgotten its scripts
    }
    throw RedisUnavailable("Redis keeps forgetting its scripts");
}

}  // namespace rw::server
