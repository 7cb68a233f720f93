/*
 * Drives a cluster through its HTTP interface and checks what it answers. RunLoad submits shuffled
 * copies of replays from several threads, RunTicketTwice races two runs on one ticket, and both
 * write the acknowledgements they got to the acks files; RunCheck reads those files back and
 * compares the server's runs and boards with them, so it comes last. Requests go through a
 * Session, which signs devices in when needed and retries. Each thread has its own Session, and
 * the sessions of one step share a Tally under its mutex. A result of 0 means that no problem was
 * recorded.
 */
#include "tests/cluster/Driver.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <fstream>
#include <mutex>
#include <random>
#include <set>
#include <sstream>
#include <thread>

#include "tests/cluster/Client.h"

namespace rw::cluster {
namespace {

using nlohmann::json;
using Clock = std::chrono::steady_clock;

// What every client saw, for the summary line.
struct Tally {
    std::mutex mutex;
    std::map<int, std::int64_t> statuses;  // every answer, retries included; 0 is no answer
    std::int64_t retries = 0;
    std::vector<std::string> failures;

    void Saw(int status) {
        std::lock_guard lock(mutex);
        ++statuses[status];
    }
    // The cap only bounds what is printed. Callers ask whether the list is empty, so failures
    // dropped after the twentieth do not change a result.
    void Failed(std::string why) {
        std::lock_guard lock(mutex);
        if (failures.size() < 20) failures.push_back(std::move(why));
    }
};

// Derived from the device name alone, so a later step, which knows a device only from an acks
// file, can sign in to the same account.
std::string Secret(const std::string& device) {
    return "secret-of-" + device;
}

// A field of an answer, or the fallback when the answer is no object (a balancer's error page)
// or the field is missing or of another type.
std::int64_t IntField(const json& j, const char* key, std::int64_t fallback) {
    if (!j.is_object()) return fallback;
    const auto it = j.find(key);
    return it != j.end() && it->is_number_integer() ? it->get<std::int64_t>() : fallback;
}
std::string TextField(const json& j, const char* key) {
    if (!j.is_object()) return {};
    const auto it = j.find(key);
    return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}

// Answers a client waits out and sends again: no answer, a balancer that found no node, a
// server without its storage (its Retry-After says how long), too many requests.
bool Retryable(int status) {
    return status == 0 || status == 429 || status == 502 || status == 503 || status == 504;
}

// Waits before the next try: the server's Retry-After when it gave one (capped, so a test
// stays bounded), else a doubling pause from 50 ms to 1.6 s.
void Pause(const Reply& r, int attempt) {
    std::chrono::milliseconds wait(50 << std::min(attempt, 5));
    if (r.retryAfterSeconds >= 0) wait = std::chrono::seconds(std::min(r.retryAfterSeconds, 5));
    std::this_thread::sleep_for(wait);
}

// Holds one connection and the sign-ins made over it. Call and Token call each other: Call with a
// device asks Token for a session, and Token signs in through Call with an empty device, which
// asks for no token and so ends the recursion. The maps have no lock, so a Session stays within
// one thread, and the Options must outlive it.
class Session {
public:
    Session(const Options& o, Tally& tally) : o_(o), tally_(tally), client_(o.host, o.port) {}

    // The call, sent again for as long as the answer is one to retry and the deadline allows;
    // a lost session is signed in again first.
    Reply Call(const std::string& method, const std::string& target, const std::string& body,
               const std::string& device, Clock::time_point deadline) {
        Reply r;
        for (int attempt = 0;; ++attempt) {
            std::string token;
            if (!device.empty()) {
                token = Token(device, deadline);
                // The sign-in has failed and is already in the tally. The caller gets the last
                // answer to its own request, or an empty Reply of status 0 if none was sent yet.
                if (token.empty()) return r;
            }
            r = client_.Call(method, target, body, token);
            tally_.Saw(r.status);
            // A node without its storage says when to come back; one that does not is wrong.
            if (r.status == 503 && r.retryAfterSeconds < 0)
                tally_.Failed(method + " " + target + ": 503 without Retry-After");
            // Forgetting the token makes the next pass sign in again, without a pause. A 401 to
            // the sign-in itself has no device, so it falls through to the next branch and is
            // returned.
            if (r.status == 401 && !device.empty()) {
                tokens_.erase(device);
            } else if (!Retryable(r.status)) {
                return r;
            } else {
                Pause(r, attempt);
            }
            // Checked after the attempt, so a request goes out at least once even when the
            // deadline has passed, and a pause may run a little over it.
            if (Clock::now() >= deadline) return r;
            // The lock is taken after the pause and released at the end of this pass, so no other
            // thread waits for it while this one sleeps or calls.
            std::lock_guard lock(tally_.mutex);
            ++tally_.retries;
        }
    }

    // Known only once this Session has signed the device in, so it is asked after a Call for that
    // device; before that it gives 0.
    std::int64_t Account(const std::string& device) const {
        const auto it = accounts_.find(device);
        return it == accounts_.end() ? 0 : it->second;
    }

    std::string Token(const std::string& device, Clock::time_point deadline) {
        if (const auto it = tokens_.find(device); it != tokens_.end()) return it->second;
        const json body{{"device_id", device}, {"secret", Secret(device)}};
        const Reply r = Call("POST", "/v1/signin", body.dump(), "", deadline);
        if (r.status != 200 && r.status != 201) {
            tally_.Failed("sign-in of " + device + ": " + std::to_string(r.status) + " " +
                          r.body.substr(0, 200) + r.error);
            return {};
        }
        const json j = r.Json();
        accounts_[device] = IntField(j, "account_id", 0);
        return tokens_[device] = TextField(j, "session");
    }

private:
    const Options& o_;
    Tally& tally_;
    Client client_;
    std::map<std::string, std::string> tokens_;
    std::map<std::string, std::int64_t> accounts_;
};

// Account 42 with prefix "a" becomes "device-a-000042". The same prefix and number give the same
// device, and so the same account, on every run.
std::string Device(const Options& o, int account) {
    char number[16];
    std::snprintf(number, sizeof number, "%06d", account);
    return "device-" + o.prefix + "-" + number;
}

// Reads the tally without its lock, so it is called after the worker threads have been joined.
void PrintTally(const char* what, Tally& t, std::size_t acked, std::size_t items, double seconds) {
    std::string statuses;
    for (const auto& [status, n] : t.statuses)
        statuses += " " + std::to_string(status) + ":" + std::to_string(n);
    std::printf("%s: %zu of %zu submissions acknowledged in %.1f s, %lld retries, answers%s\n",
                what, acked, items, seconds, static_cast<long long>(t.retries), statuses.c_str());
    for (const std::string& f : t.failures) std::printf("  failed: %s\n", f.c_str());
    std::fflush(stdout);
}

}  // namespace

int RunLoad(const Options& o) {
    std::vector<Replay> replays;
    std::string error;
    if (o.replays.empty() || !LoadReplays(o.replays[0], replays, error)) {
        std::fprintf(stderr, "load: %s\n", error.c_str());
        return 2;
    }
    // Every account sends every replay, each by `copies` clients; the order is shuffled so that
    // an account's runs, and the copies of one run, go out from different clients at once.
    struct Item {
        int account;
        std::size_t replay;
    };
    std::vector<Item> items;
    for (int a = 0; a < o.accounts; ++a)
        for (std::size_t r = 0; r < replays.size(); ++r)
            for (int c = 0; c < o.copies; ++c) items.push_back({a, r});
    // The fixed seed makes a repeated load with the same options and replays go out in the same
    // order.
    std::shuffle(items.begin(), items.end(), std::mt19937(12345));

    Tally tally;
    std::mutex acksMutex;
    std::vector<Ack> acks;
    std::atomic<std::size_t> next{0};
    const Clock::time_point start = Clock::now();
    const Clock::time_point deadline = start + std::chrono::seconds(o.seconds);
    std::vector<std::thread> threads;
    for (int t = 0; t < o.threads; ++t) {
        threads.emplace_back([&] {
            Session session(o, tally);
            // The atomic increment hands each index to one thread. Each thread takes one index
            // past the end and stops there, so next finishes above items.size().
            for (std::size_t i; (i = next++) < items.size();) {
                // A steady load: submission i goes out at i / rate seconds, not all at once.
                if (o.rate > 0)
                    std::this_thread::sleep_until(
                        start +
                        std::chrono::microseconds(static_cast<std::int64_t>(i) * 1000000 / o.rate));
                const Item& item = items[i];
                const std::string device = Device(o, item.account);
                const Replay& replay = replays[item.replay];
                const json body{{"board", o.board}, {"offline", true}, {"replay", replay.base64}};
                const Reply r = session.Call("POST", "/v1/runs", body.dump(), device, deadline);
                if (r.status == 200 || r.status == 202) {
                    const json j = r.Json();
                    std::lock_guard lock(acksMutex);
                    // Account is filled in by the sign-in inside Call, so it is read after it.
                    // Copies of one run each add their own entry here, which lets the check see
                    // whether they all name the same run.
                    acks.push_back({session.Account(device), device, replay.name,
                                    IntField(j, "run_id", 0), r.status});
                } else {
                    // Whatever else Call returns in the end is recorded, status 0 at the deadline
                    // included, and makes RunLoad return 1.
                    tally.Failed(device + " " + replay.name + ": " + std::to_string(r.status) +
                                 " " + r.body.substr(0, 200) + r.error);
                }
            }
        });
    }
    for (std::thread& t : threads) t.join();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (const std::string& file : o.acks)
        if (!WriteAcks(file, acks, error)) std::fprintf(stderr, "load: %s\n", error.c_str());
    PrintTally("load", tally, acks.size(), items.size(), seconds);
    // A submission that never got an answer is the client's to keep and send later; one the
    // server refused outright is a fault here, where every replay is a good one.
    return tally.failures.empty() ? 0 : 1;
}

int RunCheck(const Options& o) {
    std::vector<Replay> replays;
    std::vector<Ack> acks;
    std::string error;
    for (const std::string& folder : o.replays)
        if (!LoadReplays(folder, replays, error)) {
            std::fprintf(stderr, "check: %s\n", error.c_str());
            return 2;
        }
    std::map<std::string, std::int64_t> scoreOf;
    for (const Replay& r : replays) scoreOf[r.name] = r.score;
    for (const std::string& file : o.acks)
        if (!ReadAcks(file, acks, error)) {
            std::fprintf(stderr, "check: %s\n", error.c_str());
            return 2;
        }

    std::vector<std::string> problems;
    auto problem = [&](std::string p) {
        if (problems.size() < 30) problems.push_back(std::move(p));
    };
    // Counted once: the acknowledgements of one account's replay all name one run, and a run
    // belongs to one account's replay.
    std::map<std::pair<std::int64_t, std::string>, std::int64_t> runOf;
    // Points into acks, which must not grow from here on. Being keyed by run, it asks the server
    // once about a run that several copies were acknowledged for.
    std::map<std::int64_t, const Ack*> ackOf;
    for (const Ack& a : acks) {
        const auto key = std::make_pair(a.account, a.replay);
        // emplace keeps the first run seen. If account 7's replay was acknowledged as run 12
        // twice, nothing is wrong; as run 12 and then run 15, it was counted twice.
        const auto [it, fresh] = runOf.emplace(key, a.run);
        if (!fresh && it->second != a.run)
            problem("counted twice: account " + std::to_string(a.account) + "'s " + a.replay +
                    " is runs " + std::to_string(it->second) + " and " + std::to_string(a.run));
        const auto [at, first] = ackOf.emplace(a.run, &a);
        if (!first && (at->second->account != a.account || at->second->replay != a.replay))
            problem("run " + std::to_string(a.run) + " acknowledged for two submissions");
        if (!scoreOf.contains(a.replay)) problem("no score known for " + a.replay);
    }

    // Every acknowledged run verified, with the score the replay has.
    Tally tally;
    Session session(o, tally);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(o.seconds);
    struct Best {
        std::int64_t score = -1;
        std::int64_t run = 0;
        std::string device;
    };
    std::map<std::int64_t, Best> best;
    std::size_t verified = 0;
    for (const auto& [run, ack] : ackOf) {
        json j;
        // Verification may still be going on, so a pending run is asked for again after 50, 100,
        // 200 and then 400 ms each time. Any other status, an answer other than 200 or the
        // deadline ends the wait, and a run still pending then is reported as not verified.
        for (int attempt = 0;; ++attempt) {
            const Reply r =
                session.Call("GET", "/v1/runs/" + std::to_string(run), "", ack->device, deadline);
            j = r.Json();
            if (r.status != 200 || TextField(j, "status") != "pending" || Clock::now() >= deadline)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50 << std::min(attempt, 3)));
        }
        // A replay without a known score expects -1, so a verified run of it is also reported for
        // its score.
        const std::int64_t expected = scoreOf.contains(ack->replay) ? scoreOf[ack->replay] : -1;
        if (TextField(j, "status") != "verified") {
            problem("run " + std::to_string(run) + " (" + ack->replay + ") is " + j.dump());
            continue;
        }
        ++verified;
        const std::int64_t score = IntField(j, "score", -1);
        if (score != expected)
            problem("run " + std::to_string(run) + " scored " + std::to_string(score) + ", not " +
                    std::to_string(expected));
        Best& b = best[ack->account];
        b.device = ack->device;
        // On equal scores the lower run number wins: with 900 points in runs 12 and 15, run 12
        // stays. The start value of -1 lets a first score of 0 count.
        if (score > b.score || (score == b.score && run < b.run)) b = {score, run, ack->device};
    }

    // The boards: one best run a player, by score and then the earliest run.
    std::vector<std::pair<std::int64_t, Best>> order(best.begin(), best.end());
    // Run numbers are unique in ackOf, so two players cannot tie on both score and run, and the
    // order has one possible outcome.
    std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
        return a.second.score != b.second.score ? a.second.score > b.second.score
                                                : a.second.run < b.second.run;
    });
    // One "account|score" line for each player, in rank order.
    if (!o.expected.empty()) {
        std::ofstream out(o.expected);
        for (const auto& [account, b] : order) out << account << '|' << b.score << '\n';
    }
    // Both periods are held to the same list, so the board must hold no runs beyond the
    // acknowledged ones, and these must all fall within the current week.
    for (const char* period : {"all", "week"}) {
        std::size_t at = 0;
        std::string cursor;
        std::int64_t players = -1;
        // Follows next_cursor from page to page until an answer has none; the bound ends the loop
        // if the cursors never do. With 250 players in pages of 100, at runs on from 0 to 249 over
        // three pages, and an entry's rank must be at + 1.
        for (int page = 0; page < 100000; ++page) {
            std::string target = "/v1/boards/" + o.board + "?period=" + period + "&limit=100" +
                                 (cursor.empty() ? std::string() : "&cursor=" + cursor);
            const Reply r = session.Call("GET", target, "", "", deadline);
            const json j = r.Json();
            if (r.status != 200 || !j.is_object() || !j.contains("entries") ||
                !j["entries"].is_array()) {
                problem(std::string(period) + " board: " + std::to_string(r.status) + " " +
                        r.body.substr(0, 200));
                break;
            }
            players = IntField(j, "players", -1);
            for (const json& e : j["entries"]) {
                const std::int64_t account = IntField(e, "account_id", 0);
                const std::int64_t score = IntField(e, "score", -1);
                if (at >= order.size()) {
                    problem(std::string(period) + " board: an entry more, account " +
                            std::to_string(account));
                } else if (order[at].first != account || order[at].second.score != score ||
                           IntField(e, "rank", 0) != static_cast<std::int64_t>(at + 1)) {
                    problem(std::string(period) + " board rank " + std::to_string(at + 1) +
                            ": account " + std::to_string(account) + " score " +
                            std::to_string(score) + ", expected account " +
                            std::to_string(order[at].first) + " score " +
                            std::to_string(order[at].second.score));
                }
                ++at;
            }
            if (!j.contains("next_cursor") || !j["next_cursor"].is_string()) break;
            cursor = j["next_cursor"];
        }
        // Catches a board that ended early, which the comparison entry by entry cannot see. The
        // players value is the one from the last page read, or -1 if no page could be read.
        if (at != order.size() || players != static_cast<std::int64_t>(order.size()))
            problem(std::string(period) + " board: " + std::to_string(at) + " entries and " +
                    std::to_string(players) + " players, expected " + std::to_string(order.size()));
    }
    // Around me, for a few players spread over the board.
    const std::size_t step = std::max<std::size_t>(1, order.size() / 10);
    // With 250 players the step is 25, which asks for ranks 1, 26, 51 and so on to 226; with fewer
    // than 20 it is 1 and everyone is asked. These calls sign in as the player, since the answer
    // depends on who asks.
    for (std::size_t i = 0; i < order.size(); i += step) {
        const Reply r = session.Call("GET", "/v1/boards/" + o.board + "/me", "",
                                     order[i].second.device, deadline);
        const json j = r.Json();
        if (r.status != 200 || IntField(j, "rank", 0) != static_cast<std::int64_t>(i + 1))
            problem("around me of rank " + std::to_string(i + 1) + ": " + std::to_string(r.status) +
                    " " + r.body.substr(0, 200));
    }

    std::printf("check: %zu acknowledged runs, %zu verified, %zu players on the boards\n",
                ackOf.size(), verified, order.size());
    // Added past the cap of 30, so failed sign-ins and a 503 without Retry-After also fail the
    // check.
    for (const std::string& f : tally.failures) problems.push_back(f);
    for (const std::string& p : problems) std::printf("  wrong: %s\n", p.c_str());
    std::fflush(stdout);
    return problems.empty() ? 0 : 1;
}

namespace {

// The game's standard output for ARGS (the game's own path first), or nothing if it failed.
std::string RunGame(std::vector<std::string> args) {
    int out[2];
    if (pipe(out) != 0) return {};
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        // The pointers refer to the strings in args, which stay in place until execv. execv needs
        // the null pointer at the end.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // Reached only when execv fails. _exit skips the flush of output buffers copied from the
        // parent, which would print their content twice, and 127 makes the parent return nothing.
        _exit(127);
    }
    // While the parent held its own write end open, read would not reach the end of the output and
    // the loop below would hang.
    close(out[1]);
    std::string text;
    char buffer[4096];
    // Read to the end before waitpid: a child with more output than the pipe holds would block on
    // writing while the parent waited for its exit.
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    close(out[0]);
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        return {};
    return text;
}

}  // namespace

int RunTicketTwice(const Options& o) {
    Tally tally;
    Session session(o, tally);
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(o.seconds);
    const std::string device = "device-" + o.prefix + "-ticket";
    const Reply t = session.Call("POST", "/v1/tickets", "", device, deadline);
    const json ticket = t.Json();
    if (t.status != 201 || TextField(ticket, "seed").empty() ||
        TextField(ticket, "ticket").empty()) {
        std::printf("ticket: no ticket: %d %s\n", t.status, t.body.substr(0, 200).c_str());
        return 1;
    }
    // Two different runs on the ticket's seed, recorded into the replays folder with their
    // scores, so the final check knows the one that counts.
    if (o.replays.empty() || o.game.empty()) {
        std::printf("ticket: needs --replays FOLDER and --game PATH\n");
        return 2;
    }
    const std::string& folder = o.replays[0];
    const std::string seed = TextField(ticket, "seed");
    // The longer run stands last because the wait before sending is taken from frames[1]: 300 *
    // 1000 / 60 + 500 = 5500 ms, which also covers the 4 s of the 240 frames.
    const int frames[] = {240, 300};
    std::vector<std::string> bodies;
    std::vector<std::string> names;
    std::ofstream scores(folder + "/scores");
    for (const int f : frames) {
        const std::string name = "ticket-" + std::to_string(f) + ".rwr";
        const std::string file = folder + "/" + name;
        // Records first and verifies only if the recording printed something, as empty output
        // stands for a failed game. An empty verdict then parses to a value that is no object and
        // is caught below.
        const std::string verdict =
            RunGame({o.game, "--headless", "--no-save", "--autopilot", "--seed", seed, "--frames",
                     std::to_string(f), "--record", file})
                    .empty()
                ? std::string()
                : RunGame({o.game, "--headless", "--verify", file});
        const json v = json::parse(verdict, nullptr, false);
        if (!v.is_object() || TextField(v, "verdict") != "valid") {
            std::printf("ticket: the game could not record a run on seed %s\n", seed.c_str());
            return 1;
        }
        scores << name << ' ' << IntField(v, "score", 0) << '\n';
        names.push_back(name);
    }
    // Writes the buffered score lines out before the folder is loaded again.
    scores.close();
    std::vector<Replay> recorded;
    std::string error;
    if (!LoadReplays(folder, recorded, error)) {
        std::printf("ticket: %s\n", error.c_str());
        return 1;
    }
    for (const Replay& r : recorded)
        bodies.push_back(
            json{{"board", o.board}, {"ticket", TextField(ticket, "ticket")}, {"replay", r.base64}}
                .dump());
    // A ticket's run may not arrive sooner than it lasts.
    std::this_thread::sleep_for(std::chrono::milliseconds(frames[1] * 1000 / 60 + 500));

    std::mutex mutex;
    std::vector<std::pair<int, Reply>> replies;
    // A starting gate: each thread signs in first and then spins until all of them are ready, so
    // that the submissions meet at the server instead of being spread out by the sign-ins.
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < o.threads; ++c) {
        threads.emplace_back([&, c] {
            Session mine(o, tally);
            mine.Token(device, deadline);
            ++ready;
            while (ready < o.threads) std::this_thread::yield();
            // Even threads send the first run and odd ones the second, so 8 threads send 4 copies
            // of each. The index is kept with the reply to look up its name, which needs names and
            // bodies in the same order.
            Reply r = mine.Call("POST", "/v1/runs", bodies[c % 2], device, deadline);
            std::lock_guard lock(mutex);
            replies.emplace_back(c % 2, std::move(r));
        });
    }
    for (std::thread& t : threads) t.join();

    std::set<std::int64_t> runs;
    std::string taken;
    int refused = 0;
    std::vector<std::string> problems;
    for (const auto& [body, r] : replies) {
        const json j = r.Json();
        if (r.status == 200 || r.status == 202) {
            runs.insert(IntField(j, "run_id", 0));
            taken = names[body];
        } else if (r.status == 422 && j.dump().find("already been used") != std::string::npos) {
            ++refused;
        } else {
            problems.push_back(std::to_string(r.status) + " " + r.body.substr(0, 200));
        }
    }
    if (runs.size() != 1)
        problems.push_back(std::to_string(runs.size()) + " runs taken on one ticket");
    // A copy of the run that was taken is that run again (a client's retry), never refused.
    for (const auto& [body, r] : replies)
        if (names[body] == taken && r.status != 200 && r.status != 202)
            problems.push_back("a copy of the run taken got " + std::to_string(r.status) + " " +
                               r.body.substr(0, 200));
    std::printf("ticket: %zu copies of two runs on one ticket: %zu run taken, %d refused as used\n",
                replies.size(), runs.size(), refused);
    for (const std::string& p : problems) std::printf("  wrong: %s\n", p.c_str());
    // Written only when a single run was taken, so the check has one run to look for. The
    // session's first call signed the device in, so its account is known here.
    if (runs.size() == 1) {
        // For the final check: the run that counted.
        std::vector<Ack> acks{{session.Account(device), device, taken, *runs.begin(), 202}};
        for (const std::string& file : o.acks) WriteAcks(file, acks, error);
    }
    return problems.empty() ? 0 : 1;
}

}  // namespace rw::cluster
