// A small pool of synchronous connections to one Redis server. Commands go as argument vectors
// only, so no value (a name, a board, a token's digest) is ever parsed as part of a command. A
// connection that fails is dropped and the next command makes a new one, so a restarted Redis is
// found again without anyone asking. Every call is safe from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "server/Storage.h"

struct redisContext;

namespace rw::server {

// Redis cannot be reached or answered out of turn: nothing of the call may be assumed done.
class RedisUnavailable : public StorageUnavailable {
public:
    using StorageUnavailable::StorageUnavailable;
};

struct RedisReply {
    enum class Type { Nil, Integer, String, Array, Status, Error };
    Type type = Type::Nil;
    std::int64_t integer = 0;
    std::string text;  // a string's, a status's or an error's
    std::vector<RedisReply> items;

    bool nil() const { return type == Type::Nil; }
    bool error() const { return type == Type::Error; }
};

// Where the server is: redis://host:port/db, or unix:///path/to.sock?db=N.
struct RedisAddress {
    std::string host;  // empty for a unix socket
    int port = 6379;
    std::string socket;
    int db = 0;
};
// False with why on anything else.
bool ParseRedisUrl(const std::string& url, RedisAddress& address, std::string& error);

class RedisClient {
public:
    using Args = std::vector<std::string>;

    // Checks the address and makes one connection, so a wrong address is told at start.
    static std::unique_ptr<RedisClient> Connect(const std::string& url, int connections,
                                                std::string& error);
    ~RedisClient();
    RedisClient(const RedisClient&) = delete;
    RedisClient& operator=(const RedisClient&) = delete;

    // One command. Throws RedisUnavailable when Redis cannot be reached or answers out of turn; a
    // reply of Redis's own error type is returned, not thrown.
    RedisReply Command(const Args& args);
    // Many commands on one connection in one round trip; the replies in order.
    std::vector<RedisReply> Pipeline(const std::vector<Args>& commands);
    // A Lua script by its digest, loaded again where Redis forgot it (after a restart).
    RedisReply Script(const std::string& source, const Args& keys, const Args& argv);

    const std::string& url() const { return url_; }

private:
    struct Connection;
    class Lease;
    RedisClient() = default;
    std::unique_ptr<Connection> Open(std::string& error) const;
    std::unique_ptr<Connection> Acquire();
    void Release(std::unique_ptr<Connection> c);

    std::string url_;
    RedisAddress address_;
    std::chrono::milliseconds timeout_{2000};
    std::mutex mutex_;
    std::condition_variable freed_;
    std::vector<std::unique_ptr<Connection>> idle_;
    int free_ = 0;  // connections that may still be made or handed out
};

}  // namespace rw::server
