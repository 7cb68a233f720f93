// rollway-server: accounts, leaderboards and verified runs for the game, over HTTP and JSON.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "platform/Log.h"
#include "scoring/GPGSIds.h"
#include "server/Api.h"
#include "server/Crypto.h"
#include "server/HttpServer.h"
#include "server/PostgresStorage.h"
#include "server/RedisClient.h"
#include "server/RedisRanks.h"
#include "server/ReplayVerifier.h"
#include "server/ServerConfig.h"
#include "server/SqliteStorage.h"
#include "server/VerifierPool.h"

using namespace rw;
using namespace rw::server;

namespace {

// A ticket key file holds 64 or more hex digits (32 bytes), and nothing else but a newline.
bool ReadTicketKey(const std::string& path, std::string& key, std::string& error) {
    // An empty path gets its own message, naming the setting to fill in, rather than a failed open
    // of a file with no name.
    if (path.empty()) {
        error = "no ticket key: set " + std::string(keys::kTicketKeyFile) +
                " to a file of 64 hex digits (scripts/server makes one)";
        return false;
    }
    std::ifstream in(path);
    std::string text;
    // Only the first line is read, and getline drops the newline that ends it. An empty file fails
    // here, an empty first line at the length check.
    if (!in || !std::getline(in, text)) {
        error = "cannot read the ticket key file " + path;
        return false;
    }
    const std::optional<std::string> bytes = FromHex(text);
    // Two hex digits make one byte, so 64 digits give the 32 bytes required. A longer key is kept
    // whole.
    if (!bytes || bytes->size() < 32) {
        error = "the ticket key file " + path + " must hold 64 or more hex digits";
        return false;
    }
    key = *bytes;
    return true;
}

// Returns the exit status, so main can report and leave in one statement. It writes to stderr
// because stdout carries the line that scripts read for the port.
int Fail(const std::string& why) {
    std::fprintf(stderr, "rollway-server: %s\n", why.c_str());
    return 1;
}

}  // namespace

// Builds the server from the bottom up: settings, key, store, optional Redis, verifier pool,
// request handler, listener. The order of the locals matters, since they are destroyed in reverse
// and the pool's threads use the store and the verifier until they are joined.
int main(int argc, char** argv) {
    ServerOptions o;
    std::string error;
    if (!ConfigureServer(std::vector<std::string>(argv + 1, argv + argc), o, error))
        return Fail(error);
    if (o.help) {
        std::fputs(kServerUsage, stdout);
        return 0;
    }
    log::SetLevel(o.logLevel);
    // libsodium has to be initialised before its other functions are used, so this precedes all
    // work with keys.
    if (!InitCrypto()) return Fail("libsodium cannot start");
    const Config& c = o.config;

    ApiSettings api;
    api.boards = {GPGSIds::leaderboard_high_score(c)};
    // Checked before the data folder or a database is touched, so a bad key stops the start with
    // nothing created.
    if (!ReadTicketKey(c.Get(keys::kTicketKeyFile), api.ticketKey, error)) return Fail(error);
    api.sessionSeconds = static_cast<std::int64_t>(c.GetNumber(keys::kSessionSeconds, 86400));
    api.ticketSeconds = static_cast<std::int64_t>(c.GetNumber(keys::kTicketSeconds, 7200));
    api.maxReplayBytes = static_cast<std::size_t>(c.GetNumber(keys::kMaxReplayBytes, 262144));
    api.maxRunSeconds = c.GetNumber(keys::kMaxRunSeconds, 3600);
    api.offlineRuns = c.GetBool(keys::kOfflineRuns, true);
    api.corsOrigins = SplitList(c.Get(keys::kCorsOrigins));
    api.addressPerSecond = c.GetNumber(keys::kAddressPerSecond, 50);
    api.addressBurst = c.GetNumber(keys::kAddressBurst, 100);
    api.accountPerSecond = c.GetNumber(keys::kAccountPerSecond, 10);
    api.accountBurst = c.GetNumber(keys::kAccountBurst, 30);
    api.hashCost.ops = static_cast<std::uint64_t>(c.GetNumber(keys::kHashOps, 1));
    // The setting is in KiB and the field in bytes: 64 becomes 65536.
    api.hashCost.memoryBytes =
        static_cast<std::size_t>(c.GetNumber(keys::kHashMemoryKiB, 64)) * 1024;

    HttpSettings http;
    http.address = c.Get(keys::kAddress);
    http.port = static_cast<int>(c.GetNumber(keys::kPort, 8080));
    http.threads = static_cast<int>(c.GetNumber(keys::kThreads, 4));
    http.maxBodyBytes = static_cast<std::size_t>(c.GetNumber(keys::kMaxBodyBytes, 524288));

    const std::filesystem::path dataDir = c.Get(keys::kDataDir);
    std::error_code ec;
    // A folder that already exists is no error here. Failures come back in ec instead of being
    // thrown.
    std::filesystem::create_directories(dataDir, ec);
    if (ec) return Fail("cannot make the data folder " + dataDir.string() + ": " + ec.message());
    // One connection per request thread and verifier, and one spare.
    const int verifierThreads = static_cast<int>(c.GetNumber(keys::kVerifierThreads, 2));
    // With 4 request threads and 2 verifier threads this gives 7.
    const int connections = http.threads + verifierThreads + 1;
    std::unique_ptr<Storage> storage;
    // Only the exact word postgres selects that store; any other value that gets this far opens
    // the SQLite file in the data folder.
    if (c.Get(keys::kStorageKind) == "postgres") {
        const std::string conninfo = c.Get(keys::kStoragePostgres);
        if (conninfo.empty())
            return Fail(
                "storage.kind = postgres needs storage.postgres, a libpq connection string");
        // Only where it points: the string may hold a password.
        log::Info("storage: ", PostgresStorage::Describe(conninfo));
        storage = PostgresStorage::Open(conninfo, connections, error);
    } else {
        storage = SqliteStorage::Open((dataDir / "server.sqlite").string(), connections, error);
    }
    if (!storage) return Fail(error);

    // With Redis the boards, sessions and rate limits are shared by every node over one store.
    Storage* store = storage.get();
    // Both stay null when no Redis address is set, and store then remains the plain storage.
    // Declared after storage, they are destroyed before it, ranks first.
    std::unique_ptr<RedisClient> redis;
    std::unique_ptr<RedisRanks> ranks;
    if (const std::string url = c.Get(keys::kRedis); !url.empty()) {
        redis = RedisClient::Connect(url, http.threads + verifierThreads + 2, error);
        if (!redis) return Fail(error);
        RedisRanksSettings rs;
        rs.boards = api.boards;
        ranks = std::make_unique<RedisRanks>(*storage, *redis, rs);
        ranks->CheckViews();
        // From here the pool and the request handler both reach the database through ranks, so
        // neither goes round it.
        store = ranks.get();
        api.redis = redis.get();
    }

    const ReplayVerifier verifier;
    // The pool keeps references to the store and the verifier, so both are declared before it. No
    // thread runs until Start.
    VerifierPool pool(*store, verifier, verifierThreads);
    Api handler(*store, pool, verifier, api);
    HttpServer server(handler, http);
    // Listening comes before the pool starts for two reasons: the default node name needs the
    // bound port, and a process that cannot listen must leave before Start hands back claims held
    // under its node name.
    if (!server.Listen(error)) return Fail(error);
    std::string node = c.Get(keys::kNode);
    if (node.empty()) {
        // The zeroed buffer and the size less one keep the name terminated even when gethostname
        // cuts it short. The port then tells apart two servers on one host.
        char host[256] = {};
        if (gethostname(host, sizeof host - 1) != 0) std::snprintf(host, sizeof host, "localhost");
        node = std::string(host) + ":" + std::to_string(server.port());
    }
    log::Info("node ", node);
    pool.Start(node);
    // Tests and scripts read this line for the port.
    std::printf("rollway-server listening on %s:%d\n", http.address.c_str(), server.port());
    // Output to a pipe or file is buffered, and Run does not return while the server is serving,
    // so without the flush a waiting script would not see the line.
    std::fflush(stdout);
    // Once this returns, leaving main destroys the pool, which joins its threads and hands back
    // unfinished claims while the store is still open.
    server.Run();
    log::Info("rollway-server stopping");
    return 0;
}
