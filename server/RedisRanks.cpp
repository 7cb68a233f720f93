#include "server/RedisRanks.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <future>

#include "platform/Log.h"
#include "server/Crypto.h"
#include "server/RedisClient.h"
#include "server/Week.h"

namespace rw::server {

namespace {

// Key layout (docs/server.md, "Redis"):
//   rw:board:{board}:{period}   sorted set: account id → order key
//   rw:entry:{board}:{period}   hash: account id → "run score coins offline"
//   rw:built:{board}:{period}   the view is complete in Redis (absent: read the inner store)
//   rw:lock:{board}:{period}    held by the node rebuilding the view, with an expiry
//   rw:names                    hash: account id → display name
//   rw:gone                     accounts deleted within the hour, kept out of rebuilds
//   rw:version                  counts every change of any board
//   rw:epoch                    a random mark of this Redis's life: emptied, it gets a new one
//   rw:session:{digest hex}     "account expiresAt", expiring with the session
//   rw:sessions:{account}       the account's session digests, to end them all at once
constexpr const char* kNames = "rw:names";
constexpr const char* kGone = "rw:gone";
constexpr const char* kVersion = "rw:version";
constexpr const char* kEpoch = "rw:epoch";
// Runs being ranked: run id by the time (Unix seconds) its node began, removed when done.
constexpr const char* kRanking = "rw:ranking";
constexpr auto kUnfinishedEvery = std::chrono::seconds(5);
constexpr int kGoneSeconds = 3600;
constexpr int kLockMs = 60000;
// After Redis failed to answer, this long goes by before it is asked again, so a Redis that is
// down costs each request nothing rather than a connection attempt.
constexpr auto kRetryAfter = std::chrono::seconds(1);

// The order key. A sorted set compares doubles, and positive doubles compare as their bit
// patterns do, so 62 bits of order fit where a double's 53-bit integers would not: the score in
// the upper 26 bits (100 points a second: a run of 186 hours; server.maxRunSeconds allows one
// day), then the run id's complement in the lower 36 (68 billion runs), so the earlier run ranks
// first. 2^52 is added to stay clear of denormals, which some parsers refuse.
constexpr int kRunBits = 36;
constexpr int kScoreBits = 26;
constexpr std::uint64_t kRunMax = (std::uint64_t{1} << kRunBits) - 1;
constexpr std::uint64_t kScoreMax = (std::uint64_t{1} << kScoreBits) - 1;

std::string Exact(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

std::string BoardKey(const std::string& board, std::int64_t period) {
    return "rw:board:" + board + ":" + std::to_string(period);
}
std::string EntryKey(const std::string& board, std::int64_t period) {
    return "rw:entry:" + board + ":" + std::to_string(period);
}
std::string BuiltKey(const std::string& board, std::int64_t period) {
    return "rw:built:" + board + ":" + std::to_string(period);
}
std::string LockKey(const std::string& board, std::int64_t period) {
    return "rw:lock:" + board + ":" + std::to_string(period);
}
std::string SessionKey(std::string_view digest) {
    return "rw:session:" + ToHex(digest);
}
std::string SessionsKey(std::int64_t account) {
    return "rw:sessions:" + std::to_string(account);
}

std::string Details(const Entry& e) {
    return std::to_string(e.runId) + " " + std::to_string(e.score) + " " + std::to_string(e.coins) +
           (e.offline ? " 1" : " 0");
}

bool ReadInt(std::string_view& text, std::int64_t& out) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    if (ec != std::errc()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool ParseDetails(std::string_view text, Entry& e) {
    std::int64_t offline = 0;
    return ReadInt(text, e.runId) && ReadInt(text, e.score) && ReadInt(text, e.coins) &&
           ReadInt(text, offline) && text.empty() && (e.offline = offline != 0, true);
}

// An entry per member, in order, or nullopt when a member's details are missing (the view is
// not what it should be: the caller reads the inner store instead).
std::optional<std::vector<Entry>> ReadEntries(const RedisReply& ids, const RedisReply& details,
                                              std::int64_t firstRank,
                                              std::vector<std::string>& names,
                                              const RedisReply& nameReply) {
    std::vector<Entry> out;
    if (ids.items.size() != details.items.size() || ids.items.size() != nameReply.items.size())
        return std::nullopt;
    for (std::size_t i = 0; i < ids.items.size(); ++i) {
        Entry e;
        std::string_view id = ids.items[i].text;
        if (!ReadInt(id, e.accountId) || !id.empty() || details.items[i].nil() ||
            !ParseDetails(details.items[i].text, e))
            return std::nullopt;
        e.rank = firstRank + static_cast<std::int64_t>(i);
        out.push_back(e);
        names.push_back(nameReply.items[i].nil() ? std::string("\n") : nameReply.items[i].text);
    }
    return out;
}

// Reads answer nil while the view's marker is missing: the caller then asks the inner store.
constexpr const char* kTopScript = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return false end
local ids
if ARGV[1] == '' then
  ids = redis.call('ZREVRANGE', KEYS[1], 0, tonumber(ARGV[2]) - 1)
else
  ids = redis.call('ZREVRANGEBYSCORE', KEYS[1], '(' .. ARGV[1], '-inf', 'LIMIT', 0, tonumber(ARGV[2]))
end
if #ids == 0 then return {{}, {}, {}} end
return {ids, redis.call('HMGET', KEYS[2], unpack(ids)), redis.call('HMGET', KEYS[4], unpack(ids))}
)lua";

// The account's rank (from 0), the entries `span` either side, and the view's player count, read
// in one step; {-1, count} when it has none.
constexpr const char* kAroundScript = R"lua(
if redis.call('EXISTS', KEYS[3]) == 0 then return false end
local players = redis.call('ZCARD', KEYS[1])
local r = redis.call('ZREVRANK', KEYS[1], ARGV[1])
if not r then return {-1, players} end
local span = tonumber(ARGV[2])
local first = math.max(0, r - span)
local ids = redis.call('ZREVRANGE', KEYS[1], first, r + span)
return {first, ids, redis.call('HMGET', KEYS[2], unpack(ids)), redis.call('HMGET', KEYS[4], unpack(ids)),
        players}
)lua";

constexpr const char* kPlayersScript = R"lua(
if redis.call('EXISTS', KEYS[2]) == 0 then return false end
return redis.call('ZCARD', KEYS[1])
)lua";

// Entries in: account, order key, details, name, four by four after the expiry (0: none) and,
// for a rebuild, its lock's owner and expiry: a rebuild whose lock has gone (Redis emptied under
// it, or too slow) writes nothing more. The better order key stays; the details follow it. A name
// already there is newer than the one a rebuild read.
constexpr const char* kPutScript = R"lua(
if KEYS[5] then
  if redis.call('GET', KEYS[5]) ~= ARGV[2] then return -1 end
  redis.call('PEXPIRE', KEYS[5], ARGV[3])
end
local n = 0
for i = 4, #ARGV, 4 do
  local ch = redis.call('ZADD', KEYS[1], 'GT', 'CH', ARGV[i + 1], ARGV[i])
  if ch == 1 or redis.call('HEXISTS', KEYS[2], ARGV[i]) == 0 then
    redis.call('HSET', KEYS[2], ARGV[i], ARGV[i + 2])
    n = n + 1
  end
  if ARGV[i + 3] ~= '' then redis.call('HSETNX', KEYS[3], ARGV[i], ARGV[i + 3]) end
end
if ARGV[1] ~= '0' then
  redis.call('EXPIREAT', KEYS[1], ARGV[1])
  redis.call('EXPIREAT', KEYS[2], ARGV[1])
end
if n > 0 then redis.call('INCR', KEYS[4]) end
return n
)lua";

// The end of a rebuild, still holding its lock: accounts deleted meanwhile go, the view is marked
// built. In the same step as the check, so a Redis emptied just before is never marked built.
constexpr const char* kBuiltScript = R"lua(
if redis.call('GET', KEYS[5]) ~= ARGV[2] then return -1 end
for i = 3, #ARGV do
  redis.call('ZREM', KEYS[1], ARGV[i])
  redis.call('HDEL', KEYS[2], ARGV[i])
end
redis.call('SET', KEYS[3], '1')
if ARGV[1] ~= '0' then redis.call('EXPIREAT', KEYS[3], ARGV[1]) end
redis.call('INCR', KEYS[4])
return 1
)lua";

constexpr const char* kUnlockScript = R"lua(
if redis.call('GET', KEYS[1]) == ARGV[1] then return redis.call('DEL', KEYS[1]) end
return 0
)lua";

std::int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

}  // namespace

double RedisRanks::OrderKey(std::int64_t score, std::int64_t runId) {
    const auto s = static_cast<std::uint64_t>(std::clamp<std::int64_t>(score, 0, kScoreMax));
    const auto r = static_cast<std::uint64_t>(std::clamp<std::int64_t>(runId, 0, kRunMax));
    return std::bit_cast<double>((std::uint64_t{1} << 52) + (s << kRunBits) + (kRunMax - r));
}

RedisRanks::RedisRanks(Storage& inner, RedisClient& redis, RedisRanksSettings settings)
    : inner_(inner), redis_(redis), settings_(std::move(settings)) {
    node_ = ToHex(RandomBytes(8));
    worker_ = std::thread([this] { Work(); });
}

RedisRanks::~RedisRanks() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    worker_.join();
}

std::int64_t RedisRanks::Now() const {
    return settings_.now ? settings_.now() : static_cast<std::int64_t>(std::time(nullptr));
}

bool RedisRanks::Kept(std::int64_t period) const {
    return period == kAllTime || ExpireAt(period) > Now();
}

std::int64_t RedisRanks::ExpireAt(std::int64_t period) const {
    return period == kAllTime ? 0 : (period + 7) * 86400 + settings_.weekKeptSeconds;
}

RedisRanks::Counts RedisRanks::counts() const {
    return Counts{fromRedis_.load(), fromInner_.load(), rebuilds_.load()};
}

void RedisRanks::Unreachable(const char* what, const std::exception& e) {
    if (!down_.exchange(true)) log::Error("redis: ", what, ": ", e.what(), "; using the store");
    downUntil_ = SteadyMs() + std::chrono::milliseconds(kRetryAfter).count();
}

bool RedisRanks::Reachable() {
    if (!down_.load()) return true;
    return SteadyMs() >= downUntil_.load();
}

void RedisRanks::Answered() {
    if (down_.exchange(false)) {
        log::Info("redis: answering again");
        wake_.notify_all();
    }
}

std::vector<RedisRanks::View> RedisRanks::StandardViews() const {
    std::vector<View> views;
    const std::int64_t week = WeekOf(Now());
    for (const std::string& board : settings_.boards)
        for (const std::int64_t period : {kAllTime, week, week - 7})
            if (Kept(period)) views.push_back({board, period});
    return views;
}

void RedisRanks::Queue(const View& view) {
    if (!Kept(view.second)) return;
    {
        std::lock_guard lock(mutex_);
        if (!queued_.insert(view).second) return;
        // One view missing is most often all of them (Redis emptied): the boards' usual views
        // are rebuilt with it rather than each at its first read. A rebuild finds a view already
        // built and leaves it.
        for (const View& v : StandardViews()) queued_.insert(v);
    }
    wake_.notify_all();
}

void RedisRanks::Later(Repair r) {
    {
        std::lock_guard lock(mutex_);
        repairs_.insert(std::move(r));
    }
    wake_.notify_all();
}

// --- What the inner store answers alone ---

std::optional<Account> RedisRanks::FindAccountByDevice(std::string_view deviceId) {
    return inner_.FindAccountByDevice(deviceId);
}
std::optional<Account> RedisRanks::FindAccount(std::int64_t id) {
    return inner_.FindAccount(id);
}
void RedisRanks::AddTicket(const Ticket& ticket) {
    inner_.AddTicket(ticket);
}
NewRunRefusal RedisRanks::AddRun(Run& run, std::string_view replay, std::string_view replayHash,
                                 std::int64_t& existing) {
    return inner_.AddRun(run, replay, replayHash, existing);
}
std::optional<Run> RedisRanks::FindRun(std::int64_t id) {
    return inner_.FindRun(id);
}
std::optional<std::string> RedisRanks::RunReplay(std::int64_t id) {
    return inner_.RunReplay(id);
}
std::vector<std::int64_t> RedisRanks::PendingRuns() {
    return inner_.PendingRuns();
}
std::vector<std::int64_t> RedisRanks::ClaimRuns(std::string_view node, int max,
                                                std::int64_t leaseSeconds, std::int64_t now) {
    return inner_.ClaimRuns(node, max, leaseSeconds, now);
}
void RedisRanks::ReleaseRun(std::int64_t id, std::string_view node) {
    inner_.ReleaseRun(id, node);
}
void RedisRanks::ReleaseRuns(std::string_view node) {
    inner_.ReleaseRuns(node);
}

// --- Accounts and sessions: the inner store first, then Redis ---

std::optional<Account> RedisRanks::CreateAccount(std::string_view deviceId,
                                                 std::string_view secretHash, std::string_view name,
                                                 std::int64_t now) {
    // Its name reaches Redis with its first verified run (or a read that misses it).
    return inner_.CreateAccount(deviceId, secretHash, name, now);
}

bool RedisRanks::RenameAccount(std::int64_t id, std::string_view name) {
    const bool found = inner_.RenameAccount(id, name);
    if (!found) return false;
    const Repair r{Repair::Kind::Name, {}, 0, id};
    if (!Reachable()) {
        Later(r);
        return true;
    }
    try {
        redis_.Pipeline(
            {{"HSET", kNames, std::to_string(id), std::string(name)}, {"INCR", kVersion}});
        Answered();
    } catch (const RedisUnavailable& e) {
        Unreachable("rename", e);
        Later(r);
    }
    return true;
}

bool RedisRanks::DeleteAccount(std::int64_t id) {
    const bool found = inner_.DeleteAccount(id);
    const std::string member = std::to_string(id);
    const Repair sessions{Repair::Kind::Sessions, {}, 0, id};
    std::vector<Repair> entries;
    for (const std::string& board : settings_.boards) {
        entries.push_back({Repair::Kind::Entry, board, kAllTime, id});
        for (std::int64_t week = WeekOf(Now()); week > kAllTime && Kept(week); week -= 7)
            entries.push_back({Repair::Kind::Entry, board, week, id});
    }
    try {
        if (!Reachable()) throw RedisUnavailable("not answering");
        // Marked gone first, so a rebuild that read the entry before the store lost it still
        // leaves it out.
        std::vector<RedisClient::Args> cmds{{"SADD", kGone, member},
                                            {"EXPIRE", kGone, std::to_string(kGoneSeconds)},
                                            {"HDEL", kNames, member}};
        for (const Repair& r : entries) {
            cmds.push_back({"ZREM", BoardKey(r.board, r.period), member});
            cmds.push_back({"HDEL", EntryKey(r.board, r.period), member});
        }
        cmds.push_back({"INCR", kVersion});
        redis_.Pipeline(cmds);
        SyncEntry(sessions);
        Answered();
    } catch (const RedisUnavailable& e) {
        Unreachable("delete an account", e);
        Later(sessions);
        for (Repair& r : entries) Later(std::move(r));
    }
    return found;
}

void RedisRanks::AddSession(std::string_view tokenHash, std::int64_t accountId,
                            std::int64_t expiresAt, std::int64_t now) {
    inner_.AddSession(tokenHash, accountId, expiresAt, now);
    if (expiresAt <= now || !Reachable()) return;  // found in the store when asked
    try {
        const std::string at = std::to_string(expiresAt);
        redis_.Pipeline(
            {{"SET", SessionKey(tokenHash), std::to_string(accountId) + " " + at, "EXAT", at},
             {"SADD", SessionsKey(accountId), ToHex(tokenHash)},
             {"EXPIREAT", SessionsKey(accountId), at}});
        Answered();
    } catch (const RedisUnavailable& e) {
        Unreachable("add a session", e);
    }
}

std::optional<std::pair<std::int64_t, std::int64_t>> RedisRanks::FindSession(
    std::string_view tokenHash) {
    if (Reachable()) {
        try {
            const RedisReply r = redis_.Command({"GET", SessionKey(tokenHash)});
            Answered();
            std::string_view text = r.text;
            std::pair<std::int64_t, std::int64_t> s;
            if (r.type == RedisReply::Type::String && ReadInt(text, s.first) &&
                ReadInt(text, s.second) && text.empty())
                return s;
        } catch (const RedisUnavailable& e) {
            Unreachable("find a session", e);
        }
    }
    const auto s = inner_.FindSession(tokenHash);
    if (s && s->second > Now() && Reachable()) {
        try {
            const std::string at = std::to_string(s->second);
            redis_.Pipeline(
                {{"SET", SessionKey(tokenHash), std::to_string(s->first) + " " + at, "EXAT", at},
                 {"SADD", SessionsKey(s->first), ToHex(tokenHash)},
                 {"EXPIREAT", SessionsKey(s->first), at}});
        } catch (const RedisUnavailable& e) {
            Unreachable("keep a session", e);
        }
    }
    return s;
}

// --- Runs: durable first, then ranked in Redis ---

bool RedisRanks::FinishRun(std::int64_t id, RunStatus status, std::string_view reason,
                           std::int64_t score, std::int64_t coins) {
    // Marked before the store commits: a node that dies after the commit but before Redis has
    // the entries leaves the mark, and another node ranks the run from the store.
    bool marked = false;
    if (status == RunStatus::Verified && Reachable()) {
        try {
            redis_.Command({"ZADD", kRanking, std::to_string(Now()), std::to_string(id)});
            marked = true;
        } catch (const RedisUnavailable& ex) {
            Unreachable("mark a run being ranked", ex);
        }
    }
    if (!inner_.FinishRun(id, status, reason, score, coins)) return false;
    if (status != RunStatus::Verified) return true;
    // The verdict the store kept: only a run's first counts.
    const std::optional<Run> run = inner_.FindRun(id);
    if (!run || run->status != RunStatus::Verified) return true;  // gone meanwhile, or rejected
    score = run->score;
    coins = run->coins;
    if (score < 0 || static_cast<std::uint64_t>(score) > kScoreMax ||
        static_cast<std::uint64_t>(id) > kRunMax)
        log::Error("redis: run ", id, " with score ", score, " is beyond the order key's range");
    Entry e;
    e.accountId = run->accountId;
    e.score = score;
    e.coins = coins;
    e.runId = id;
    e.offline = run->offline;
    // The name goes with the entry, so the reads that show it need not ask the store. Read here,
    // on the verifier's thread, where a read of the store costs no request its time; and only
    // once an entry is about to go to Redis.
    std::optional<std::string> name;
    for (const std::int64_t period : {kAllTime, run->week}) {
        if (!Kept(period)) continue;
        const View view{run->board, period};
        if (!Reachable()) {
            Later({Repair::Kind::Entry, view.first, period, e.accountId});
            continue;
        }
        try {
            if (!name) {
                const std::optional<Account> player = inner_.FindAccount(e.accountId);
                name = player ? player->name : std::string();
            }
            WriteEntry(view, e.accountId, e, *name);
            Answered();
        } catch (const RedisUnavailable& ex) {
            Unreachable("rank a run", ex);
            Later({Repair::Kind::Entry, view.first, period, e.accountId});
        }
    }
    if (marked) {
        try {
            redis_.Command({"ZREM", kRanking, std::to_string(id)});
        } catch (const RedisUnavailable& ex) {
            Unreachable("unmark a ranked run", ex);  // ranked again later: no harm
        }
    }
    return true;
}

int RedisRanks::RankUnfinished() {
    const std::string before = std::to_string(Now() - settings_.unfinishedSeconds);
    const RedisReply ids =
        redis_.Command({"ZRANGEBYSCORE", kRanking, "-inf", before, "LIMIT", "0", "100"});
    int done = 0;
    for (const RedisReply& item : ids.items) {
        std::int64_t id = 0;
        std::string_view text = item.text;
        if (!ReadInt(text, id) || !text.empty()) {
            redis_.Command({"ZREM", kRanking, item.text});
            continue;
        }
        // The store's entries are the truth: whatever the run changed there is copied over.
        if (const std::optional<Run> run = inner_.FindRun(id);
            run && run->status == RunStatus::Verified) {
            for (const std::int64_t period : {kAllTime, run->week})
                if (Kept(period))
                    SyncEntry({Repair::Kind::Entry, run->board, period, run->accountId});
            ++done;
        }
        redis_.Command({"ZREM", kRanking, item.text});
    }
    if (done > 0) log::Info("redis: ranked ", done, " runs a node left half ranked");
    return done;
}

void RedisRanks::WriteEntry(const View& view, std::int64_t account, const Entry& e,
                            std::string_view name) {
    redis_.Script(
        kPutScript,
        {BoardKey(view.first, view.second), EntryKey(view.first, view.second), kNames, kVersion},
        {std::to_string(ExpireAt(view.second)), std::string(), std::string(),
         std::to_string(account), Exact(OrderKey(e.score, e.runId)), Details(e),
         std::string(name)});
}

// Puts Redis back in step with the inner store for one thing a failed write left behind.
void RedisRanks::SyncEntry(const Repair& r) {
    const std::string member = std::to_string(r.account);
    switch (r.kind) {
        case Repair::Kind::Entry: {
            const std::optional<Entry> e = inner_.EntryOf(r.board, r.period, r.account);
            if (e) {
                WriteEntry({r.board, r.period}, r.account, *e);
            } else {
                redis_.Pipeline({{"ZREM", BoardKey(r.board, r.period), member},
                                 {"HDEL", EntryKey(r.board, r.period), member},
                                 {"INCR", kVersion}});
            }
            break;
        }
        case Repair::Kind::Name: {
            const std::optional<Account> a = inner_.FindAccount(r.account);
            if (a)
                redis_.Pipeline({{"HSET", kNames, member, a->name}, {"INCR", kVersion}});
            else
                redis_.Command({"HDEL", kNames, member});
            break;
        }
        case Repair::Kind::Sessions: {
            const RedisReply digests = redis_.Command({"SMEMBERS", SessionsKey(r.account)});
            std::vector<RedisClient::Args> cmds;
            for (const RedisReply& d : digests.items)
                cmds.push_back({"DEL", "rw:session:" + d.text});
            cmds.push_back({"DEL", SessionsKey(r.account)});
            redis_.Pipeline(cmds);
            break;
        }
    }
}

// --- Boards ---

void RedisRanks::FillNames(std::vector<Entry>& entries, const std::vector<std::string>& names) {
    std::vector<RedisClient::Args> learnt;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (names[i] != "\n") {
            entries[i].name = names[i];
            continue;
        }
        const std::optional<Account> a = inner_.FindAccount(entries[i].accountId);
        if (!a) continue;  // gone: shown without a name, as the store would
        entries[i].name = a->name;
        learnt.push_back({"HSETNX", kNames, std::to_string(a->id), a->name});
    }
    if (learnt.empty()) return;
    try {
        redis_.Pipeline(learnt);
    } catch (const RedisUnavailable& e) {
        Unreachable("keep names", e);
    }
}

std::vector<Entry> RedisRanks::Top(std::string_view boardView, std::int64_t period, int limit,
                                   const std::optional<BoardCursor>& after) {
    const View view{std::string(boardView), period};
    if (Kept(period) && Reachable()) {
        try {
            const RedisReply r =
                redis_.Script(kTopScript,
                              {BoardKey(view.first, period), EntryKey(view.first, period),
                               BuiltKey(view.first, period), kNames},
                              {after ? Exact(OrderKey(after->score, after->runId)) : std::string(),
                               std::to_string(std::max(0, limit))});
            Answered();
            if (r.nil()) {
                Queue(view);
            } else if (r.items.size() == 3) {
                std::vector<std::string> names;
                auto entries = ReadEntries(r.items[0], r.items[1], (after ? after->rank : 0) + 1,
                                           names, r.items[2]);
                if (entries) {
                    FillNames(*entries, names);
                    ++fromRedis_;
                    return std::move(*entries);
                }
                Queue(view);
            }
        } catch (const RedisUnavailable& e) {
            Unreachable("read a board", e);
        }
    }
    ++fromInner_;
    return inner_.Top(boardView, period, limit, after);
}

std::optional<Storage::Standing> RedisRanks::StandingFromRedis(const View& view,
                                                               std::int64_t accountId, int span) {
    if (!Kept(view.second) || !Reachable()) return std::nullopt;
    try {
        const RedisReply r =
            redis_.Script(kAroundScript,
                          {BoardKey(view.first, view.second), EntryKey(view.first, view.second),
                           BuiltKey(view.first, view.second), kNames},
                          {std::to_string(accountId), std::to_string(std::max(0, span))});
        Answered();
        if (r.nil()) {
            Queue(view);
        } else if (r.items.size() == 2) {
            ++fromRedis_;
            return Standing{{}, r.items[1].integer};
        } else if (r.items.size() == 5) {
            std::vector<std::string> names;
            auto entries =
                ReadEntries(r.items[1], r.items[2], r.items[0].integer + 1, names, r.items[3]);
            if (entries) {
                FillNames(*entries, names);
                ++fromRedis_;
                return Standing{std::move(*entries), r.items[4].integer};
            }
            Queue(view);
        }
    } catch (const RedisUnavailable& e) {
        Unreachable("read around a player", e);
    }
    return std::nullopt;
}

std::vector<Entry> RedisRanks::Around(std::string_view boardView, std::int64_t period,
                                      std::int64_t accountId, int span) {
    if (auto s = StandingFromRedis({std::string(boardView), period}, accountId, span))
        return std::move(s->around);
    ++fromInner_;
    return inner_.Around(boardView, period, accountId, span);
}

Storage::Standing RedisRanks::StandingOf(std::string_view boardView, std::int64_t period,
                                         std::int64_t accountId, int span) {
    if (auto s = StandingFromRedis({std::string(boardView), period}, accountId, span))
        return std::move(*s);
    ++fromInner_;
    return inner_.StandingOf(boardView, period, accountId, span);
}

std::optional<Entry> RedisRanks::EntryOf(std::string_view board, std::int64_t period,
                                         std::int64_t accountId) {
    const std::vector<Entry> mine = Around(board, period, accountId, 0);
    for (const Entry& e : mine)
        if (e.accountId == accountId) return e;
    return std::nullopt;
}

std::int64_t RedisRanks::Players(std::string_view boardView, std::int64_t period) {
    const View view{std::string(boardView), period};
    if (Kept(period) && Reachable()) {
        try {
            const RedisReply r = redis_.Script(
                kPlayersScript, {BoardKey(view.first, period), BuiltKey(view.first, period)}, {});
            Answered();
            if (r.type == RedisReply::Type::Integer) {
                ++fromRedis_;
                return r.integer;
            }
            Queue(view);
        } catch (const RedisUnavailable& e) {
            Unreachable("count players", e);
        }
    }
    ++fromInner_;
    return inner_.Players(boardView, period);
}

std::uint64_t RedisRanks::BoardsVersion() const {
    // Even numbers are Redis's count of changes, the same on every node. A Redis emptied starts
    // its count again, so the count is taken with the Redis's own random mark: a new mark means
    // a new run of numbers, above every one handed out before. While Redis cannot say, each call
    // gets an odd number never handed out before: no page is served again.
    if (!down_.load() || SteadyMs() >= downUntil_.load()) {
        try {
            RedisReply r = redis_.Command({"MGET", kVersion, kEpoch});
            if (r.items.size() == 2 && r.items[1].nil()) {
                redis_.Command({"SET", kEpoch, ToHex(RandomBytes(8)), "NX"});
                r = redis_.Command({"MGET", kVersion, kEpoch});
            }
            std::int64_t v = 0;
            std::string_view text = r.items.size() == 2 ? r.items[0].text : std::string_view("x");
            if (r.items.size() == 2 && !r.items[1].nil() &&
                (r.items[0].nil() || (ReadInt(text, v) && text.empty()))) {
                std::lock_guard lock(versionMutex_);
                if (r.items[1].text != lastEpoch_) {
                    lastEpoch_ = r.items[1].text;
                    ++incarnation_;
                }
                return ((incarnation_ << 40) + static_cast<std::uint64_t>(v)) << 1;
            }
        } catch (const RedisUnavailable&) {
            // counted as unanswered below; the next read says why
        }
    }
    return ((++unversioned_) << 1) | 1;
}

// --- Rebuilds ---

void RedisRanks::CheckViews() {
    for (const View& v : StandardViews()) {
        try {
            const auto replies = redis_.Pipeline(
                {{"EXISTS", BuiltKey(v.first, v.second)}, {"ZCARD", BoardKey(v.first, v.second)}});
            if (replies[0].integer == 0 ||
                replies[1].integer != inner_.Players(v.first, v.second)) {
                if (replies[0].integer != 0)
                    log::Info("redis: ", v.first, " ", v.second,
                              " is behind the store: rebuilding");
                // Reads go to the store until the rebuild is done.
                redis_.Command({"DEL", BuiltKey(v.first, v.second)});
                Queue(v);
            }
        } catch (const RedisUnavailable& e) {
            Unreachable("check the boards", e);
            return;
        }
    }
}

void RedisRanks::Rebuild(const View& view) {
    const std::string lock = LockKey(view.first, view.second);
    const RedisReply got =
        redis_.Command({"SET", lock, node_, "NX", "PX", std::to_string(kLockMs)});
    if (got.nil()) return;  // another node is at it; a read here queues it again if it fails
    // Built meanwhile (by another node, or queued twice here): nothing to do.
    if (redis_.Command({"EXISTS", BuiltKey(view.first, view.second)}).integer == 1) {
        redis_.Script(kUnlockScript, {lock}, {node_});
        return;
    }
    const std::string expire = std::to_string(ExpireAt(view.second));
    const std::vector<std::string> keys{BoardKey(view.first, view.second),
                                        EntryKey(view.first, view.second), kNames, kVersion, lock};
    try {
        std::int64_t count = 0;
        const auto started = std::chrono::steady_clock::now();
        const int size = std::max(1, settings_.rebuildPage);
        auto read = [this, &view, size](std::optional<BoardCursor> from) {
            return inner_.Top(view.first, view.second, size, from);
        };
        std::optional<BoardCursor> after;
        std::vector<Entry> page = read(after);
        while (!page.empty()) {
            // The store reads the next page while Redis takes this one.
            const bool more = static_cast<int>(page.size()) == size;
            std::future<std::vector<Entry>> next;
            if (more) {
                const Entry& last = page.back();
                // A store whose pages do not move on (its order and its scores disagree) would
                // keep this going for ever.
                if (after && after->score == last.score && after->runId == last.runId)
                    throw StorageError("the store's board pages do not move on");
                after = BoardCursor{last.score, last.runId, last.rank};
                next = std::async(std::launch::async, read, after);
            }
            RedisClient::Args argv{expire, node_, std::to_string(kLockMs)};
            argv.reserve(3 + page.size() * 4);
            for (const Entry& e : page) {
                argv.push_back(std::to_string(e.accountId));
                argv.push_back(Exact(OrderKey(e.score, e.runId)));
                argv.push_back(Details(e));
                argv.push_back(e.name);
            }
            if (redis_.Script(kPutScript, keys, argv).integer < 0)
                throw StorageError("the rebuild lock was lost");
            count += static_cast<std::int64_t>(page.size());
            if (!more) break;
            page = next.get();
        }
        RedisClient::Args argv{expire, node_};
        for (const RedisReply& gone : redis_.Command({"SMEMBERS", kGone}).items)
            argv.push_back(gone.text);
        if (redis_
                .Script(kBuiltScript,
                        {keys[0], keys[1], BuiltKey(view.first, view.second), kVersion, lock}, argv)
                .integer < 0)
            throw StorageError("the rebuild lock was lost");
        ++rebuilds_;
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        log::Info("redis: rebuilt ", view.first, " ", view.second, ": ", count, " players in ",
                  seconds, " s");
    } catch (...) {
        try {
            redis_.Script(kUnlockScript, {lock}, {node_});
        } catch (const RedisUnavailable&) {
            // the lock's expiry frees it
        }
        throw;
    }
    redis_.Script(kUnlockScript, {lock}, {node_});
}

void RedisRanks::Work() {
    std::unique_lock lock(mutex_);
    auto lookedForUnfinished = std::chrono::steady_clock::now();
    for (;;) {
        wake_.wait_for(lock, kRetryAfter,
                       [&] { return stop_ || !queued_.empty() || !repairs_.empty(); });
        if (stop_) return;
        if (queued_.empty() && repairs_.empty()) {
            if (std::chrono::steady_clock::now() - lookedForUnfinished < kUnfinishedEvery) continue;
            lookedForUnfinished = std::chrono::steady_clock::now();
            lock.unlock();
            try {
                if (Reachable()) RankUnfinished();
            } catch (const RedisUnavailable& e) {
                Unreachable("look for half-ranked runs", e);
            } catch (const std::exception& e) {
                log::Error("redis: ranking a half-ranked run failed: ", e.what());
            }
            lock.lock();
            continue;
        }
        busy_ = true;
        if (!repairs_.empty()) {
            const Repair r = *repairs_.begin();
            repairs_.erase(repairs_.begin());
            lock.unlock();
            bool done = false;
            try {
                if (Reachable()) {
                    SyncEntry(r);
                    Answered();
                    done = true;
                }
            } catch (const RedisUnavailable& e) {
                Unreachable("put a change right", e);
            } catch (const StorageUnavailable& e) {
                log::Error("redis: the store is not answering for a repair: ", e.what());
            } catch (const std::exception& e) {
                log::Error("redis: a repair failed: ", e.what());
                done = true;  // the store itself failed: the next rebuild puts it right
            }
            lock.lock();
            if (!done) {
                repairs_.insert(r);
                busy_ = false;
                settled_.notify_all();
                // Redis is not answering: wait a while rather than spin.
                wake_.wait_for(lock, kRetryAfter, [&] { return stop_; });
                continue;
            }
        } else {
            const View v = *queued_.begin();
            queued_.erase(queued_.begin());
            lock.unlock();
            try {
                if (Reachable()) Rebuild(v);
            } catch (const RedisUnavailable& e) {
                Unreachable("rebuild a board", e);
            } catch (const std::exception& e) {
                log::Error("redis: rebuilding ", v.first, " failed: ", e.what());
            }
            lock.lock();
        }
        busy_ = false;
        settled_.notify_all();
    }
}

std::string RedisRanks::NotReadyReason() {
    return inner_.NotReadyReason();
}

void RedisRanks::WaitUntilSettled() {
    std::unique_lock lock(mutex_);
    settled_.wait(lock, [&] { return stop_ || (!busy_ && queued_.empty() && repairs_.empty()); });
}

}  // namespace rw::server
