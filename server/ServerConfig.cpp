/*
 * Turns the command line, and the file it may name, into a checked ServerOptions. Definitions() is
 * the table of the server's keys with their shipped values and rules. ConfigureServer defines
 * those keys in the Config, gathers the settings given as options, loads the file, and then
 * applies the settings through SetChecked. The first bad option or value ends the work with a
 * message in error.
 */
#include "server/ServerConfig.h"

#include "content/Configuration.h"

namespace rw::server {

const char* const kServerUsage =
    "usage: rollway-server [--config FILE] [--data DIR] [--address IP] [--port N]\n"
    "                      [--set KEY=VALUE]... [--log info|error|off]\n"
    "  --config FILE   a \"key = value\" file (the game's keys and the server.* keys)\n"
    "  --data DIR      the folder of the database (server.dataDir)\n"
    "  --address IP    the address to listen on (server.address; default 127.0.0.1)\n"
    "  --port N        the port, 0 for any free one (server.port; default 8080)\n"
    "  --set KEY=VALUE any configuration value, checked as a file's would be\n"
    "                  storage.kind = sqlite (default: a file in the data folder)\n"
    "                    or postgres (storage.postgres = a libpq connection string,\n"
    "                    e.g. \"host=db.example port=5432 dbname=rollway user=rollway\";\n"
    "                    a password is better kept in ~/.pgpass or PGPASSWORD)\n"
    "                  server.node = this node's name among those on one database\n"
    "                    (default: hostname:port)\n"
    "  --log LEVEL     which lines reach standard error (default error; info adds\n"
    "                  each verdict and the simulation's own lines)\n";

namespace {

struct Definition {
    const char* key;
    const char* shipped;
    ConfigRule rule;
};

ConfigRule Text() {
    return {};
}
ConfigRule Choice(std::vector<std::string> choices) {
    ConfigRule r;
    r.kind = ConfigRule::Kind::Choice;
    r.choices = std::move(choices);
    return r;
}
ConfigRule Bool() {
    ConfigRule r;
    r.kind = ConfigRule::Kind::Bool;
    return r;
}
ConfigRule Number(double min, double max, const char* unit) {
    ConfigRule r;
    r.kind = ConfigRule::Kind::Number;
    r.min = min;
    r.max = max;
    r.unit = unit;
    return r;
}

constexpr double kDay = 86400;

// Built at the first call and kept until the process ends, so the reference stays good.
// ConfigureServer defines keys from this table and SetChecked looks them up in it, so a key added
// here is accepted by --set without further change.
const std::vector<Definition>& Definitions() {
    static const std::vector<Definition> defs = {
        {keys::kAddress, "127.0.0.1", Text()},
        {keys::kPort, "8080", Number(0, 65535, "")},
        {keys::kThreads, "4", Number(1, 256, "threads")},
        {keys::kVerifierThreads, "2", Number(1, 256, "threads")},
        {keys::kDataDir, "server-data", Text()},
        // No key is shipped: each server makes its own (scripts/server does).
        {keys::kTicketKeyFile, "", Text()},
        {keys::kSessionSeconds, "86400", Number(1, 30 * kDay, "seconds")},
        {keys::kTicketSeconds, "7200", Number(60, kDay, "seconds")},
        {keys::kMaxBodyBytes, "524288", Number(1024, 16 << 20, "bytes")},
        {keys::kMaxReplayBytes, "262144", Number(64, 8 << 20, "bytes")},
        {keys::kMaxRunSeconds, "3600", Number(1, kDay, "seconds")},
        {keys::kOfflineRuns, "true", Bool()},
        {keys::kCorsOrigins, "", Text()},
        {keys::kAddressPerSecond, "50", Number(0, 1e7, "per second")},
        {keys::kAddressBurst, "100", Number(1, 1e7, "requests")},
        {keys::kAccountPerSecond, "10", Number(0, 1e7, "per second")},
        {keys::kAccountBurst, "30", Number(1, 1e7, "requests")},
        {keys::kHashOps, "1", Number(1, 10, "passes")},
        {keys::kHashMemoryKiB, "64", Number(8, 1 << 20, "KiB")},
        // Empty: the host's name and the port listened on.
        {keys::kNode, "", Text()},
        {keys::kStorageKind, "sqlite", Choice({"sqlite", "postgres"})},
        {keys::kStoragePostgres, "", Text()},
        {keys::kRedis, "", Text()},
    };
    return defs;
}

// Check answers with an empty string for a good value and with the reason otherwise. On a bad
// value or an unknown key the configuration is left as it was and error names the key.
bool SetChecked(Config& config, const std::string& key, const std::string& value,
                std::string& error) {
    for (const Definition& d : Definitions()) {
        if (key != d.key) continue;
        if (const std::string why = d.rule.Check(value); !why.empty()) {
            error = key + " " + why;
            return false;
        }
        config.Set(key, value);
        return true;
    }
    // The leaderboard's key is not in Definitions(), so it gets its own case and is checked by a
    // default rule.
    if (key == GPGSIds::kLeaderboardHighScoreKey && ConfigRule().Check(value).empty()) {
        config.Set(key, value);
        return true;
    }
    error = "unknown configuration key \"" + log::Printable(key.substr(0, 60)) + "\"";
    return false;
}

}  // namespace

// "a, ,b" gives "a" and "b": the middle item is all blanks, so find_first_not_of finds nothing and
// it is dropped. An empty text gives an empty list.
std::vector<std::string> SplitList(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at <= text.size()) {
        std::size_t comma = text.find(',', at);
        // The last item has no comma after it and runs to the end; at then becomes size + 1, which
        // ends the loop.
        if (comma == std::string::npos) comma = text.size();
        std::string item = text.substr(at, comma - at);
        const std::size_t a = item.find_first_not_of(" \t");
        const std::size_t b = item.find_last_not_of(" \t");
        if (a != std::string::npos) out.push_back(item.substr(a, b - a + 1));
        at = comma + 1;
    }
    return out;
}

// With --help it returns true at once, before the file or any setting is applied, so a caller has
// to look at help before using the configuration. When it returns false the options may be partly
// filled.
bool ConfigureServer(const std::vector<std::string>& args, ServerOptions& o, std::string& error) {
    SetDefaultConfiguration(o.config);
    for (const Definition& d : Definitions()) o.config.Define(d.key, d.shipped, d.rule);
    // Settings wait here until the file is loaded, so "--port 9000 --config f" keeps port 9000
    // whatever f says. They are applied in the order given. When --config is repeated, the last
    // file named is the one loaded.
    std::vector<std::pair<std::string, std::string>> sets;
    std::string file;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            o.help = true;
            return true;
        }
        // Moves i onto the value so that the loop does not read it as an option next. The
        // reference a stays bound to the option itself, so the message can still name it.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) {
                error = a + " needs a value (try --help)";
                return false;
            }
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--config") {
            if (!value(file)) return false;
        } else if (a == "--data" || a == "--port" || a == "--address") {
            if (!value(v)) return false;
            sets.emplace_back(a == "--data"   ? keys::kDataDir
                              : a == "--port" ? keys::kPort
                                              : keys::kAddress,
                              v);
        } else if (a == "--set") {
            if (!value(v)) return false;
            // Splits at the first '=', so a value may hold more of them: "storage.postgres=host=db
            // port=5432" sets storage.postgres to "host=db port=5432". An empty value passes here
            // and is left to the key's rule; an empty key is refused.
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos || eq == 0) {
                error = "--set takes KEY=VALUE, not \"" + log::Printable(v.substr(0, 60)) + "\"";
                return false;
            }
            sets.emplace_back(v.substr(0, eq), v.substr(eq + 1));
        } else if (a == "--log") {
            if (!value(v)) return false;
            if (!log::ParseLevel(v, o.logLevel)) {
                error = "--log takes info, error or off";
                return false;
            }
        } else {
            error = "unknown option \"" + log::Printable(a.substr(0, 60)) + "\" (try --help)";
            return false;
        }
    }
    if (!file.empty() && !o.config.LoadFile(file, error)) return false;
    for (const auto& [key, value] : sets)
        if (!SetChecked(o.config, key, value, error)) return false;
    return true;
}

}  // namespace rw::server
