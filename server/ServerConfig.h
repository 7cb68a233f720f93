// The server's configuration: the game's "key = value" file (so one file can hold both, and the
// boards are named by the game's own keys) with the server's keys beside them, and a command
// line whose values override the file's.
#pragma once

#include <string>
#include <vector>

#include "platform/Config.h"
#include "platform/Log.h"

namespace rw::server {

namespace keys {
inline constexpr const char* kAddress = "server.address";
inline constexpr const char* kPort = "server.port";
inline constexpr const char* kThreads = "server.threads";
inline constexpr const char* kVerifierThreads = "server.verifierThreads";
inline constexpr const char* kDataDir = "server.dataDir";
inline constexpr const char* kTicketKeyFile = "server.ticketKeyFile";
inline constexpr const char* kSessionSeconds = "server.sessionSeconds";
inline constexpr const char* kTicketSeconds = "server.ticketSeconds";
inline constexpr const char* kMaxBodyBytes = "server.maxBodyBytes";
inline constexpr const char* kMaxReplayBytes = "server.maxReplayBytes";
inline constexpr const char* kMaxRunSeconds = "server.maxRunSeconds";
inline constexpr const char* kOfflineRuns = "server.offlineRuns";
inline constexpr const char* kCorsOrigins = "server.corsOrigins";
inline constexpr const char* kAddressPerSecond = "server.rate.address.perSecond";
inline constexpr const char* kAddressBurst = "server.rate.address.burst";
inline constexpr const char* kAccountPerSecond = "server.rate.account.perSecond";
inline constexpr const char* kAccountBurst = "server.rate.account.burst";
inline constexpr const char* kHashOps = "server.hash.ops";
inline constexpr const char* kHashMemoryKiB = "server.hash.memoryKiB";
inline constexpr const char* kNode = "server.node";
inline constexpr const char* kStorageKind = "storage.kind";
inline constexpr const char* kStoragePostgres = "storage.postgres";
// redis://host:port/db: ranks, sessions and rate limits shared by every node. Empty: none.
inline constexpr const char* kRedis = "storage.redis";
}  // namespace keys

struct ServerOptions {
    rw::Config config;
    // Error by default: at information level the simulation's own lines (a line a fixed step)
    // come with every verification.
    log::Level logLevel = log::Level::Error;
    bool help = false;
};

// The shipped values, then the file (--config), then --data, --port, --address and each
// --set key=value. False with a message that says what to do on a bad command line or value.
bool ConfigureServer(const std::vector<std::string>& args, ServerOptions& options,
                     std::string& error);

// Comma-separated, spaces trimmed, empty items dropped.
std::vector<std::string> SplitList(const std::string& text);

extern const char* const kServerUsage;

}  // namespace rw::server
