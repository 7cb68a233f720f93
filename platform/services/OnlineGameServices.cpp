/*
 * Talks JSON over HTTP to a leaderboard server: signs the device in, reads boards, renames the
 * player, fetches replays and run tickets, and delivers finished runs. Calls that need a session
 * go through Authorized, which waits in WithSession for the one sign-in in progress. Finished runs
 * sit in outbox_, which is written to the saved state as it changes, and go out oldest first, one
 * at a time. Update drives all of it: queued work first, then the transport's answers, then the
 * retry pauses. SetSavedState belongs before the first submitted run, because it replaces the
 * outbox.
 */
#include "platform/services/OnlineGameServices.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <random>
#include <utility>

#include "platform/Config.h"
#include "platform/Json.h"
#include "platform/JsonReader.h"
#include "platform/Log.h"
#include "platform/Text.h"
#include "platform/services/PlayerName.h"

namespace rw {

namespace {

// A session this close to its end is renewed before it is used rather than refused mid-call.
constexpr std::int64_t kSessionMargin = 30;

// Whole seconds of wall-clock time, the default clock. WithSession compares them directly with the
// server's expires_at, so a steady clock with an origin of its own would not do here.
std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Callers may pass no callback, and calling an empty std::function throws, so answers that may
// have nobody listening go through here.
void Answer(const std::function<void(bool)>& done, bool success) {
    if (done) done(success);
}

// Encodes three bytes at a time into four characters. The url form swaps the last two characters
// of the alphabet and leaves out the padding; the other form always ends on a multiple of four
// characters.
std::string Base64(std::string_view bytes, bool url) {
    const char* table = url ? "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_"
                            : "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Room for the padded length: 4 bytes give (4 + 2) / 3 * 4 = 8 characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        // The casts keep a byte of 0x80 or more from being sign-extended and spilling ones over
        // its neighbours.
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16 |
                           static_cast<unsigned char>(bytes[i + 1]) << 8 |
                           static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out.push_back(table[(v >> s) & 63]);
    }
    // One or two bytes left over give two or three characters, the missing low bits being zero.
    // The single byte "M" (0x4D) gives the indexes 19 and 16, so "TQ", or "TQ==" with padding.
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(table[(v >> 18) & 63]);
        out.push_back(table[(v >> 12) & 63]);
        if (rest == 2) out.push_back(table[(v >> 6) & 63]);
        if (!url) out.append(rest == 2 ? "=" : "==");
    }
    return out;
}

std::string RandomBytes(std::size_t n) {
    // The platform's source of randomness for keys (getrandom, or the browser's crypto), never
    // the game's seeded generator.
    std::random_device device;
    std::string out(n, '\0');
    // One draw from the device per byte, of which the low eight bits are kept.
    for (char& c : out) c = static_cast<char>(device() & 0xFF);
    return out;
}

// Makes an identifier of "rw-" and 32 hex digits from 16 random bytes, and a secret of 43
// characters from 32 more. The two come from separate draws, so the identifier, which is logged,
// tells nothing of the secret.
DeviceCredentials NewCredentials() {
    static constexpr char kHex[] = "0123456789abcdef";
    DeviceCredentials c;
    c.deviceId = "rw-";
    for (const char b : RandomBytes(16)) {
        c.deviceId.push_back(kHex[(static_cast<unsigned char>(b) >> 4) & 15]);
        c.deviceId.push_back(kHex[static_cast<unsigned char>(b) & 15]);
    }
    c.secret = Base64(RandomBytes(32), true);
    return c;
}

// A path segment with everything but the unreserved characters escaped.
std::string PathSegment(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char ch : text) {
        // isalnum is undefined for a negative char, and the shift below indexes kHex, so both need
        // the unsigned value. A name such as "a b/c" becomes "a%20b%2Fc" and stays one segment of
        // the path.
        const auto c = static_cast<unsigned char>(ch);
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out.push_back(ch);
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    return out;
}

// Empty when the body is not JSON. The parser's reason is dropped, since callers report the
// failure through WhyRefused instead.
std::optional<JsonValue> ReadJson(const HttpReply& reply) {
    std::string why;
    return JsonValue::Parse(reply.body, why);
}

// The server's own line for a refusal, as outside text, or what happened on the way.
std::string WhyRefused(const HttpReply& reply) {
    // Status 0 means that no HTTP answer came, so the transport's own error is the best there is
    // to tell.
    if (reply.status == 0) return reply.error.empty() ? "no answer" : reply.error;
    std::string message;
    if (auto json = ReadJson(reply)) message = (*json)["error"]["message"].String();
    if (message.empty()) return "HTTP " + std::to_string(reply.status);
    // The text comes from outside: it is cut to 200 bytes before it goes through Printable, so a
    // long body cannot flood the log.
    return "HTTP " + std::to_string(reply.status) + ": " + log::Printable(message.substr(0, 200));
}

// Worth trying again later: no answer, the server busy or down for now.
bool Passing(const HttpReply& reply) {
    return reply.status == 0 || reply.status == 408 || reply.status == 429 || reply.status >= 500;
}

// Turns one row of the server's JSON into an entry without failing on odd fields: an unreadable
// score or rank becomes 0, a negative rank is raised to 0, and playerId is set only when the
// account number can be read.
LeaderboardEntry EntryFrom(const JsonValue& e) {
    LeaderboardEntry entry;
    entry.player = CapPlayerName(e["name"].String());
    entry.score = e["score"].Integer().value_or(0);
    if (auto id = e["account_id"].Integer()) entry.playerId = std::to_string(*id);
    entry.rank = std::max<std::int64_t>(0, e["rank"].Integer().value_or(0));
    const std::string replay = e["replay"].String();
    // Only a path on our own server is ever fetched.
    if (replay.starts_with("/v1/")) entry.replay = replay;
    return entry;
}

std::vector<LeaderboardEntry> EntriesFrom(const JsonValue& list) {
    std::vector<LeaderboardEntry> out;
    // Items that are not objects are skipped, so one bad row does not cost the rest of the list.
    for (const JsonValue& e : list.items())
        if (e.isObject()) out.push_back(EntryFrom(e));
    return out;
}

}  // namespace

// A provider named outright wins, whatever else is configured. With no name or "auto", a
// configured server address selects "online" and its absence "local".
std::string ResolveProvider(const std::string& name, const Config& config) {
    if (!name.empty() && name != "auto") return name;
    return config.Get(OnlineGameServices::kUrlKey).empty() ? "local" : "online";
}

// Returns the address without trailing slashes, because paths beginning with "/v1/" are appended
// to it as it stands. On a bad address it returns an empty string and fills error; on success
// error is left untouched.
std::string ServerUrl(const std::string& text, std::string& error) {
    std::string url = text;
    while (!url.empty() && url.back() == '/') url.pop_back();
    const bool http = url.starts_with("http://"), https = url.starts_with("https://");
    const std::size_t host = http ? 7 : https ? 8 : 0;
    // Refuses spaces, control characters, non-ASCII bytes, quotes and backslashes anywhere in the
    // address.
    const bool plain = std::all_of(url.begin(), url.end(), [](unsigned char c) {
        return c > 0x20 && c < 0x7F && c != '"' && c != '\\';
    });
    if (!host || url.size() <= host || url[host] == '/' || !plain) {
        error = "the server's address \"" + log::Printable(text.substr(0, 100)) +
                "\" is not http:// or https:// with a host";
        return {};
    }
    return url;
}

// What one reading of the leaderboard screen has gathered so far. The callbacks of ReadBoards
// share it through a shared_ptr, so it lives until the last of them is done.
struct BoardRead {
    // The boards still to read start at index; rows collects the current one and moves into view
    // once its four requests are answered.
    std::vector<std::string> boards;
    std::size_t index = 0;
    LeaderboardView view;
    LeaderboardRows rows;
};

OnlineGameServices::OnlineGameServices(std::string url, std::unique_ptr<HttpTransport> transport,
                                       std::string player, Clock clock)
    : url_(std::move(url)),
      transport_(std::move(transport)),
      state_(std::make_unique<MemoryOnlineState>()),
      newPlayer_(std::move(player)),
      clock_(clock ? std::move(clock) : Clock(SystemSeconds)) {}

OnlineGameServices::~OnlineGameServices() = default;

void OnlineGameServices::SetSavedState(std::unique_ptr<OnlineSavedState> state) {
    // A null state is replaced by one in memory, so the rest of the code can use state_ without
    // checking it.
    state_ = state ? std::move(state) : std::make_unique<MemoryOnlineState>();
    LoadOutbox();
}

// Identifiers of the runs not yet settled, oldest first, including the one being sent: a run stays
// in the outbox until its answer comes.
std::vector<std::string> OnlineGameServices::waitingRuns() const {
    std::vector<std::string> out;
    for (const Waiting& w : outbox_) out.push_back(w.runId);
    return out;
}

bool OnlineGameServices::busy() const {
    // The flags cover what pending() may not count: a run or ticket request that is still waiting
    // for a session has set its flag but has not reached the transport.
    return QueuedGameServices::busy() || transport_->pending() > 0 || signingIn_ || sending_ ||
           fetchingTicket_;
}

// ---- Sign-in and the session -----------------------------------------------------------------

void OnlineGameServices::Authenticate(std::function<void(bool success)> done) {
    // Readiness is taken at the moment of the call, while the answer comes from the queued step,
    // so the callback does not run inside Authenticate itself.
    const bool ready = Ready("sign-in");
    Later([this, ready, done = std::move(done)] {
        if (!ready) return Answer(done, false);
        WithSession(done);
    });
}

void OnlineGameServices::WithSession(Then then) {
    // With the margin of 30 seconds, a session that ends at 1000 is still used at 969 and is
    // renewed from 970 on.
    if (!token_.empty() && clock_() < expiresAt_ - kSessionMargin) return then(true);
    token_.clear();
    // Queued before SignIn is called, so it is in the list even if the answer arrives at once.
    // When a sign-in is already under way SignIn returns, and that sign-in's result serves this
    // caller too.
    afterSignIn_.push_back(std::move(then));
    SignIn();
}

// Signs in with the device's stored credentials, making them on first use. Both outcomes end in
// FinishSignIn, which is what clears signingIn_ and releases the callers waiting in afterSignIn_;
// a new exit path has to do the same.
void OnlineGameServices::SignIn() {
    if (signingIn_) return;
    signingIn_ = true;
    ++signIns_;
    std::optional<DeviceCredentials> credentials = state_->ReadCredentials();
    if (!credentials) {
        // The device's account is made by its first sign-in, with these: kept before they are
        // ever sent, so an answer lost on the way leaves nothing the device does not know.
        credentials = NewCredentials();
        state_->WriteCredentials(*credentials);
        Debug("a new device account ", credentials->deviceId);
    }
    JsonWriter body;
    body.BeginObject();
    body.Field("device_id", credentials->deviceId);
    body.Field("secret", credentials->secret);
    // A name that breaks the rules is left out rather than sent, so it cannot make the whole
    // sign-in fail.
    if (PlayerNameProblem(newPlayer_).empty()) body.Field("name", newPlayer_);
    body.EndObject();
    HttpCall call;
    call.method = "POST";
    call.url = url_ + "/v1/signin";
    call.body = body.str();
    transport_->Send(std::move(call), [this](HttpReply reply) {
        std::optional<JsonValue> json;
        if (reply.status == 200 || reply.status == 201) json = ReadJson(reply);
        const std::string token = json ? (*json)["session"].String() : std::string();
        // An empty token stands for each kind of failure: no answer, another status, a body that
        // is not JSON, or one without a session.
        if (token.empty()) {
            log::Error("game services: the sign-in to ", url_, " failed: ", WhyRefused(reply));
            return FinishSignIn(false);
        }
        token_ = token;
        // An unreadable expires_at becomes 0. The callers waiting now still get the token, and the
        // next WithSession finds it expired and signs in again.
        expiresAt_ = (*json)["expires_at"].Integer().value_or(0);
        accountId_ = std::to_string((*json)["account_id"].Integer().value_or(0));
        name_ = CapPlayerName((*json)["name"].String());
        Debug("signed in to ", url_, " as ", name_);
        FinishSignIn(true);
    });
}

void OnlineGameServices::FinishSignIn(bool ok) {
    // Cleared before the callbacks run, so that one of them can start a new sign-in if it needs
    // to.
    signingIn_ = false;
    std::vector<Then> waiting;
    // The callbacks may call WithSession and append to afterSignIn_. Swapping the list out keeps
    // this loop on a vector that does not change under it.
    waiting.swap(afterSignIn_);
    for (Then& then : waiting) then(ok);
    // Runs that waited for a session go now.
    if (ok) {
        // Both return at once when their own request is already under way, so a run or ticket call
        // that was itself waiting for this sign-in is not doubled.
        SendNext();
        FetchTicket();
    }
}

void OnlineGameServices::Authorized(HttpCall call, std::function<void(HttpReply)> done,
                                    bool again) {
    // The call and its callback move into the closure, as the sign-in may finish long after this
    // function has returned. The lambdas are mutable so they can move both onward.
    WithSession([this, call = std::move(call), done = std::move(done), again](bool ok) mutable {
        if (!ok) {
            // Without a session done still gets a reply, holding the reason, so callers handle
            // this like any other failed call.
            HttpReply none;
            none.error = "not signed in";
            return done(std::move(none));
        }
        call.bearer = token_;
        // The transport takes one copy and the callback keeps the other, which is what can be sent
        // again after a 401.
        HttpCall copy = call;
        transport_->Send(std::move(copy), [this, call = std::move(call), done = std::move(done),
                                           again](HttpReply reply) mutable {
            if (reply.status == 401 && again) {
                // The session ended on the server's side (expired, or the server forgot it):
                // one new sign-in, then the same call once more.
                Debug("the session ended: signing in again");
                // Without this WithSession would hand out the refused token again, since by the
                // device's clock it may still be valid. Passing false for again ends the loop: a
                // second 401 goes to the caller.
                token_.clear();
                return Authorized(std::move(call), std::move(done), false);
            }
            done(std::move(reply));
        });
    });
}

// ---- Scores, names, replays --------------------------------------------------------------------

void OnlineGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                     const std::string&, std::function<void(bool success)> done) {
    // Sends nothing: the score is checked and acknowledged, and the ranking comes from the run
    // handed to SubmitRun. True therefore means that the report was well formed, not that the
    // score is on a board.
    const bool ready = Ready("score report");
    Later([this, ready, score, leaderboardId, done = std::move(done)] {
        if (!ready) return Answer(done, false);
        if (!signedIn()) {
            log::Error("game services: score ", score, " for \"", leaderboardId,
                       "\" reported while nobody is signed in");
            return Answer(done, false);
        }
        if (leaderboardId.empty()) {
            log::Error("game services: score ", score, " reported to no leaderboard (empty id)");
            return Answer(done, false);
        }
        Debug("score ", score, " for \"", leaderboardId,
              "\" ranks once its run's replay is verified");
        Answer(done, true);
    });
}

void OnlineGameServices::RenamePlayer(
    const std::string& name, std::function<void(bool success, const std::string& why)> done) {
    const bool ready = Ready("rename");
    Later([this, ready, name, done = std::move(done)] {
        // Holds its own copy of done, and is itself copied into the reply's callback, so it can
        // answer both now and after the request.
        auto answer = [done](bool success, const std::string& why) {
            if (done) done(success, why);
        };
        if (!ready || !signedIn()) return answer(false, "Sign in first to change the name.");
        // The name is checked here first, so one that breaks the rules gets its explanation
        // without a request.
        if (std::string problem = PlayerNameProblem(name); !problem.empty())
            return answer(false, problem);
        JsonWriter body;
        body.BeginObject().Field("name", name).EndObject();
        HttpCall call;
        call.method = "PUT";
        call.url = url_ + "/v1/me/name";
        call.body = body.str();
        Authorized(std::move(call), [this, name, answer](HttpReply reply) {
            if (reply.status == 200) {
                Debug("renamed ", name_, " to ", name);
                // Changed only once the server has agreed, so after a failure name_ still matches
                // what the message below says.
                name_ = CapPlayerName(name);
                return answer(true, {});
            }
            log::Error("game services: the rename was refused: ", WhyRefused(reply));
            // Only a 400 speaks about the name itself, so only then is the server's own message,
            // cut and made printable, passed on for the player to read.
            if (reply.status == 400) {
                std::string message;
                if (auto json = ReadJson(reply))
                    message = log::Printable((*json)["error"]["message"].String().substr(0, 200));
                return answer(false, message.empty() ? "The server refused that name." : message);
            }
            answer(false,
                   "The leaderboard server cannot be reached; the name stays " + name_ + ".");
        });
    });
}

void OnlineGameServices::FetchReplay(const std::string& replay,
                                     std::function<void(bool ok, std::string bytes)> done) {
    Later([this, replay, done = std::move(done)] {
        // The path is appended to the server's address, so it must start below "/v1/" and may not
        // climb out with "..". It is checked here as well as in EntryFrom, since a caller can pass
        // a string from elsewhere.
        if (!replay.starts_with("/v1/") || replay.find("..") != std::string::npos) {
            log::Error("game services: no replay at \"", log::Printable(replay.substr(0, 80)),
                       "\" on this server");
            if (done) done(false, {});
            return;
        }
        HttpCall call;
        call.url = url_ + replay;
        transport_->Send(std::move(call), [done](HttpReply reply) {
            const bool ok = reply.status == 200;
            if (!ok)
                log::Error("game services: the replay could not be fetched: ", WhyRefused(reply));
            if (done) done(ok, ok ? std::move(reply.body) : std::string());
        });
    });
}

// ---- The leaderboard screen ------------------------------------------------------------------

void OnlineGameServices::ShowLeaderboardUI() {
    Later([this] {
        WithSession([this](bool ok) {
            // A failed sign-in still presents a view, an empty one, so whoever opened the screen
            // gets an answer.
            if (!ok) return Present(LeaderboardView{});
            // The server names the boards it keeps (the game's high-score board first).
            HttpCall call;
            call.url = url_ + "/v1/boards";
            transport_->Send(std::move(call), [this](HttpReply reply) {
                auto read = std::make_shared<BoardRead>();
                std::optional<JsonValue> json;
                if (reply.status == 200) json = ReadJson(reply);
                if (!json) {
                    log::Error("game services: the server's boards could not be read: ",
                               WhyRefused(reply));
                } else {
                    for (const JsonValue& b : (*json)["boards"].items())
                        if (b.isString() && read->boards.size() < kMostBoards)
                            read->boards.push_back(b.String());
                }
                // If the list could not be read, boards is empty and this presents a signed-in
                // view without leaderboards straight away.
                ReadBoards(read, 0);
            });
        });
    });
}

// Reads the boards one request at a time, each answer calling this again with the next step. Steps
// 0 and 1 fetch the top rows for all time and for the week, 2 and 3 the player's own standing for
// the same periods. Two boards thus take eight requests.
void OnlineGameServices::ReadBoards(std::shared_ptr<BoardRead> read, int step) {
    static constexpr const char* kPeriods[] = {"all", "week"};
    // Step 4 stands for a finished board: its rows move into the view, and the code falls through
    // to step 0 of the next board or to the end.
    if (step == 4) {
        read->rows.leaderboardId = read->boards[read->index];
        read->view.leaderboards.push_back(std::move(read->rows));
        read->rows = {};
        ++read->index;
        step = 0;
    }
    if (read->index >= read->boards.size()) {
        read->view.signedIn = true;
        read->view.online = true;
        read->view.player = name_;
        read->view.playerId = accountId_;
        return Present(read->view);
    }
    const std::string board = url_ + "/v1/boards/" + PathSegment(read->boards[read->index]);
    HttpCall call;
    const bool me = step >= 2;
    const char* period = kPeriods[step % 2];
    call.url = me ? board + "/me?period=" + period
                  : board + "?period=" + period + "&limit=" + std::to_string(kTopRows);
    auto next = [this, read, step, me](HttpReply reply) {
        std::optional<JsonValue> json;
        if (reply.status == 200) json = ReadJson(reply);
        // A failed request leaves its part of the rows empty and the chain goes on, so one error
        // does not lose the other boards.
        if (!json) {
            // A player with no verified run yet is on no board: that is no failure.
            if (!(me && reply.status == 404))
                log::Error("game services: the leaderboard \"", read->boards[read->index],
                           "\" could not be read: ", WhyRefused(reply));
        } else if (!me) {
            const std::int64_t players = (*json)["players"].Integer().value_or(0);
            std::vector<LeaderboardEntry> entries = EntriesFrom((*json)["entries"]);
            if (step == 0) {
                read->rows.runs = std::move(entries);
                read->rows.players = players;
            } else {
                read->rows.weekly = std::move(entries);
                read->rows.weeklyPlayers = players;
            }
        } else {
            const std::int64_t rank = (*json)["rank"].Integer().value_or(0);
            if (step == 2) {
                read->rows.rank = rank;
                read->rows.around = EntriesFrom((*json)["around"]);
                LeaderboardEntry own = EntryFrom((*json)["entry"]);
                // The player's own row carries the name known from the sign-in or the last rename,
                // not the one in the entry.
                own.player = name_;
                read->rows.bests.push_back(std::move(own));
            } else {
                read->rows.weeklyRank = rank;
            }
        }
        ReadBoards(read, step + 1);
    };
    if (me)
        Authorized(std::move(call), std::move(next));
    else
        transport_->Send(std::move(call), std::move(next));
}

// ---- Run tickets -------------------------------------------------------------------------------

bool OnlineGameServices::ticketWaiting() const {
    // A ticket within kTicketMargin of its end counts as none: it is not dealt, and FetchTicket
    // may replace it.
    return nextTicket_ && clock_() < nextTicket_->expiresAt - kTicketMargin;
}

std::optional<RunTicket> OnlineGameServices::DealRunTicket() {
    // Tickets are requested only once a run has asked for one; until this is set FetchTicket
    // returns at once.
    ticketsAsked_ = true;
    sceneTicket_.reset();
    if (ticketWaiting()) {
        // Moving out of an optional leaves it engaged, so without the reset below ticketWaiting
        // would still see the emptied ticket and FetchTicket would not ask for another.
        sceneTicket_ = std::move(nextTicket_);
        Debug("a run is dealt from seed ", sceneTicket_->seed);
    }
    // Dealt or too old to be, it is never handed over again.
    nextTicket_.reset();
    FetchTicket();
    return sceneTicket_;
}

void OnlineGameServices::FetchTicket() {
    // Update calls this every time, so these checks are what holds it to one request at a time,
    // one ticket in store, and none during a retry pause.
    if (!ticketsAsked_ || fetchingTicket_ || ticketRetryIn_ > 0 || ticketWaiting() || !activated())
        return;
    // Set before Authorized, because a sign-in on the way ends by calling FetchTicket again, which
    // would otherwise ask for a second ticket.
    fetchingTicket_ = true;
    HttpCall call;
    call.method = "POST";
    call.url = url_ + "/v1/tickets";
    call.body = "{}";
    Authorized(std::move(call), [this](HttpReply reply) {
        fetchingTicket_ = false;
        std::optional<JsonValue> json;
        if (reply.status == 201 || reply.status == 200) json = ReadJson(reply);
        RunTicket t;
        std::int64_t issued = 0, expires = 0;
        bool ok = false;
        if (json) {
            t.ticket = (*json)["ticket"].String();
            const std::string seed = (*json)["seed"].String();
            issued = (*json)["issued_at"].Integer().value_or(0);
            expires = (*json)["expires_at"].Integer().value_or(0);
            // The seed arrives as text and has to be a number to its last character: for "12x"
            // parsing stops at the x, end falls short of the string's end, and the ticket is
            // refused below.
            const auto [end, ec] = std::from_chars(seed.data(), seed.data() + seed.size(), t.seed);
            // The generator keeps 63 bits of a seed in its stream, which is where the server
            // reads it back: a wider one would not be the ticket's.
            ok = !t.ticket.empty() && t.ticket.size() <= 256 && !seed.empty() &&
                 ec == std::errc() && end == seed.data() + seed.size() && t.seed >> 63 == 0 &&
                 expires > issued &&
                 std::all_of(t.ticket.begin(), t.ticket.end(),
                             [](unsigned char c) { return c > 0x20 && c < 0x7F; });
        }
        if (!ok) {
            log::Info("game services: no run ticket now (",
                      json ? "a ticket of no use" : WhyRefused(reply),
                      "); runs are played on their own seeds meanwhile");
            ++ticketFailures_;
            ticketRetryIn_ = kTicketRetryPause;
            // Doubles the pause for each failure in a row: the third waits four times
            // kTicketRetryPause, up to kMostRetryPause. A good ticket sets the count back to 0.
            for (int k = 1; k < ticketFailures_ && ticketRetryIn_ < kMostRetryPause; ++k)
                ticketRetryIn_ *= 2;
            ticketRetryIn_ = std::min(ticketRetryIn_, kMostRetryPause);
            return;
        }
        // Its life as the server counts it, on this device's clock: the two clocks need not agree.
        t.issuedAt = clock_();
        // Only the length of life is taken from the server. Issued at 1000 and expiring at 1600
        // there, a ticket received at 5000 here runs to 5600.
        t.expiresAt = t.issuedAt + (expires - issued);
        nextTicket_ = std::move(t);
        ticketFailures_ = 0;
        ++ticketsFetched_;
    });
}

// ---- Finished runs ---------------------------------------------------------------------------

void OnlineGameServices::SubmitRun(const FinishedRun& run, std::function<void(bool kept)> done) {
    // Kept at once, not at the next update: a run handed over as the game closes (its journal
    // ends with the loop) is in the saved state for the next launch.
    const bool kept = Keep(run);
    // The callback learns whether the run was kept, not whether the server took it; delivery may
    // come much later, even in another session of the game.
    Later([this, kept, done = std::move(done)] {
        Answer(done, kept);
        SendNext();
    });
}

// Puts a run into the outbox and saves it. True also when the run is already waiting or was
// delivered, so handing it over twice is harmless to the caller; false only when it lacks
// something the server needs.
bool OnlineGameServices::Keep(const FinishedRun& run) {
    if (run.runId.empty() || run.leaderboardId.empty() || run.replay.empty()) {
        log::Error("game services: a run without ",
                   run.runId.empty()           ? "an identifier"
                   : run.leaderboardId.empty() ? "a leaderboard"
                                               : "a replay",
                   " cannot go to the server");
        return false;
    }
    const auto same = [&](const Waiting& w) { return w.runId == run.runId; };
    if (std::any_of(outbox_.begin(), outbox_.end(), same) ||
        std::find(delivered_.begin(), delivered_.end(), run.runId) != delivered_.end()) {
        Debug("run ", run.runId, " is on its way already");
        return true;
    }
    if (outbox_.size() >= kMostWaitingRuns) {
        log::Error("game services: ", kMostWaitingRuns, " runs wait already; run ",
                   outbox_.front().runId, ", the oldest, is dropped");
        // The one in flight, if it is that one, is let go when its answer comes.
        outbox_.pop_front();
    }
    // The server counts from its own issue, which came before this device had the ticket; the
    // second more covers its rounding.
    const double seconds = std::isfinite(run.seconds) ? run.seconds : 0;
    // A ticketed run of 12.3 seconds may go 13 + 1 = 14 seconds after its ticket was issued. Times
    // that are not finite were set to 0 above, and the clamp to a day keeps the cast to an integer
    // in range.
    const double wait = std::clamp(std::ceil(seconds), 0.0, 86400.0) + 1;
    // The replay is stored in the Base64 form in which it is both saved and sent. For a run
    // without a ticket the two times are carried along but not used.
    outbox_.push_back(Waiting{run.runId, run.leaderboardId, Base64(run.replay, false), 0,
                              run.ticket.ticket, run.ticket.expiresAt,
                              run.ticket.issuedAt + static_cast<std::int64_t>(wait)});
    SaveOutbox();
    Debug("run ", run.runId, " kept for \"", run.leaderboardId, "\"");
    return true;
}

void OnlineGameServices::SendNext() {
    // Safe to call after any change: it does nothing while a run is in flight, the outbox is
    // empty, a pause is running or the services are not activated.
    if (sending_ || outbox_.empty() || retryIn_ > 0 || !activated()) return;
    // Set before Authorized, since FinishSignIn calls SendNext and would otherwise send the same
    // run twice.
    sending_ = true;
    Waiting& w = outbox_.front();
    if (!w.ticket.empty() && clock_() >= w.ticketExpiresAt) {
        // The server would refuse the ticket now; the run still counts as one played offline.
        Debug("run ", w.runId, "'s ticket has expired: it goes as a run played offline");
        w.ticket.clear();
        SaveOutbox();
    }
    const bool ticketed = !w.ticket.empty();
    if (ticketed && clock_() < w.notBefore) {
        // Only a run played faster than the clock (a test's) gets here.
        sending_ = false;
        // At least one second here, as the clock is still short of notBefore; Update counts it
        // down and calls SendNext again.
        retryIn_ = static_cast<double>(w.notBefore - clock_());
        return;
    }
    JsonWriter body;
    body.BeginObject();
    body.Field("board", w.board);
    body.Field("replay", w.replay64);
    if (ticketed)
        body.Field("ticket", w.ticket);
    else
        body.Field("offline", true);
    body.EndObject();
    HttpCall call;
    call.method = "POST";
    call.url = url_ + "/v1/runs";
    call.body = body.str();
    // Copied because w refers into the outbox, whose front may be another run when the answer
    // comes.
    const std::string runId = w.runId;
    Authorized(std::move(call), [this, runId, ticketed](HttpReply reply) {
        sending_ = false;
        // The run may have left the outbox meanwhile (pushed out by newer ones).
        if (outbox_.empty() || outbox_.front().runId != runId) return SendNext();
        // Each of these means that the server has the run; the status in the body is only logged
        // and does not change what happens.
        if (reply.status == 200 || reply.status == 201 || reply.status == 202) {
            std::string status;
            if (auto json = ReadJson(reply)) status = (*json)["status"].String();
            Debug("run ", runId, " delivered (", status.empty() ? "?" : status, ")");
            Delivered(runId);
            return SendNext();
        }
        // A 401 here comes after Authorized has already signed in anew, so the run is kept and
        // tried later instead of being given up.
        if (Passing(reply) || reply.status == 401) {
            ++outbox_.front().attempts;
            SaveOutbox();
            log::Info("game services: run ", runId, " waits: ", WhyRefused(reply));
            return RetryLater(reply);
        }
        const std::string why = WhyRefused(reply);
        if (ticketed && reply.status == 422) {
            // Refused with its ticket (expired by the server's clock, or a server that forgot
            // it): the run itself may still be good, as one played on a seed of its own.
            log::Info("game services: run ", runId, "'s ticket was refused (", why,
                      "); it goes again as a run played offline");
            // With the ticket gone the next try is not ticketed, so a second 422 falls through to
            // the refusal below and cannot loop.
            outbox_.front().ticket.clear();
            SaveOutbox();
            return SendNext();
        }
        // The server looked and said no (a damaged replay, a board it does not keep): sending
        // it again would be refused again.
        log::Error("game services: the server refused run ", runId, ": ", why);
        refused_.emplace_back(runId, why);
        outbox_.pop_front();
        SaveOutbox();
        SendNext();
    });
}

// Takes the front off without looking, so the caller must have checked that it is this run. The
// identifier stays in delivered_, where Keep finds it when the same run is handed over again.
void OnlineGameServices::Delivered(const std::string& runId) {
    outbox_.pop_front();
    SaveOutbox();
    delivered_.push_back(runId);
}

void OnlineGameServices::RetryLater(const HttpReply& reply) {
    const int attempts = outbox_.empty() ? 1 : std::max(1, outbox_.front().attempts);
    double pause = kFirstRetryPause;
    // One failed attempt waits kFirstRetryPause, the third four times that, up to kMostRetryPause.
    // The test on pause also ends the loop early for a large count.
    for (int k = 1; k < attempts && pause < kMostRetryPause; ++k) pause *= 2;
    pause = std::min(pause, kMostRetryPause);
    // A longer wait asked for by the server wins, even above kMostRetryPause.
    if (reply.retryAfter > pause) pause = reply.retryAfter;
    retryIn_ = pause;
}

void OnlineGameServices::Update(Engine& engine, double dt) {
    // Queued work runs first, so a request it makes is already with the transport when Poll looks
    // for answers.
    QueuedGameServices::Update(engine, dt);
    transport_->Poll();
    if (retryIn_ > 0) {
        retryIn_ -= dt;
        if (retryIn_ <= 0) {
            // A pause of exactly 0 means none is running; SendNext tests for that, so it is set
            // before the call.
            retryIn_ = 0;
            SendNext();
        }
    }
    if (ticketRetryIn_ > 0) {
        ticketRetryIn_ -= dt;
        if (ticketRetryIn_ <= 0) ticketRetryIn_ = 0;
    }
    // The waiting ticket may have grown too old to be dealt: a fresh one takes its place.
    FetchTicket();
}

// ---- The outbox in the saved state -------------------------------------------------------------

void OnlineGameServices::LoadOutbox() {
    outbox_.clear();
    const std::string text = state_->ReadOutbox();
    if (text.empty()) return;
    std::string why;
    const std::optional<JsonValue> json = JsonValue::Parse(text, why);
    if (!json || !json->isArray()) {
        log::Error("game services: the waiting runs kept cannot be read (", json ? "no list" : why,
                   "); they are dropped");
        // The outbox is empty here, so this clears the unreadable text and the same error does not
        // come back at the next launch.
        SaveOutbox();
        return;
    }
    int damaged = 0;
    for (const JsonValue& item : json->items()) {
        Waiting w;
        w.runId = item["run"].String();
        w.board = item["board"].String();
        w.replay64 = item["replay"].String();
        // Clamped before the cast, so a damaged count can neither overflow the int nor turn
        // negative.
        w.attempts = static_cast<int>(
            std::clamp<std::int64_t>(item["attempts"].Integer().value_or(0), 0, 64));
        // Runs kept before they carried tickets have none: they go as played offline.
        w.ticket = item["ticket"].String();
        w.ticketExpiresAt = item["ticket_expires"].Integer().value_or(0);
        w.notBefore = item["not_before"].Integer().value_or(0);
        if (w.runId.empty() || w.board.empty() || w.replay64.empty()) {
            // An entry without a run, board or replay could not be sent. It is skipped alone and
            // the others are kept.
            ++damaged;
            continue;
        }
        outbox_.push_back(std::move(w));
        // If the list is longer than allowed, the oldest go, as in Keep.
        if (outbox_.size() > kMostWaitingRuns) outbox_.pop_front();
    }
    if (damaged) log::Error("game services: ", damaged, " damaged waiting runs are dropped");
    Debug(outbox_.size(), " runs wait to go");
}

void OnlineGameServices::SaveOutbox() {
    // Writes the whole outbox anew, so it has to follow each change to a waiting run. No runs are
    // stored as empty text, which LoadOutbox takes for nothing to load.
    if (outbox_.empty()) return state_->WriteOutbox({});
    JsonWriter json;
    json.BeginArray();
    for (const Waiting& w : outbox_) {
        json.BeginObject();
        json.Field("run", w.runId);
        json.Field("board", w.board);
        json.Field("replay", w.replay64);
        json.Field("attempts", w.attempts);
        // The times mean something only with a ticket. LoadOutbox reads them as 0 when they are
        // absent, and SendNext ignores them for a run without one.
        if (!w.ticket.empty()) {
            json.Field("ticket", w.ticket);
            json.Field("ticket_expires", w.ticketExpiresAt);
            json.Field("not_before", w.notBefore);
        }
        json.EndObject();
    }
    json.EndArray();
    state_->WriteOutbox(json.str());
}

}  // namespace rw
