// The local provider and the factory that picks a provider by name (the online one included). The
// web build has no SQLite and puts its own factory in place of this file.
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <utility>

#include "platform/Config.h"
#include "platform/services/GameServicesProviders.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/PlayerName.h"
#include "platform/ui/Font.h"

namespace rw {

namespace {
constexpr const char* kProviderNames = "auto, local, offline, online";

std::int64_t SystemSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

void Answer(const std::function<void(bool)>& done, bool success) {
    if (done) done(success);
}
}  // namespace

// ---- local ------------------------------------------------------------------------------------

LocalGameServices::LocalGameServices(std::unique_ptr<LocalLeaderboard> leaderboard,
                                     std::string player, Clock clock)
    : leaderboard_(std::move(leaderboard)),
      player_(leaderboard_->ProfileName()),
      clock_(clock ? std::move(clock) : Clock(SystemSeconds)) {
    // By now player_ was read through the member leaderboard_, since the constructor's parameter
    // has been moved from. That works only while leaderboard_ is declared before player_ in the
    // class, and the pointer passed in must not be null.
    if (!player_.empty()) return;
    // A new file (or one from before profiles): the login's name becomes its profile, and the rows
    // already kept under that name are the profile's.
    player_ = CapPlayerName(player);
    std::string why;
    // A failure here is logged and no more: player_ keeps the name for this session, and the next
    // launch finds no profile and tries again.
    if (!leaderboard_->SetProfileName(player_, why))
        log::Error("leaderboard: could not keep the profile's name: ", why);
}

void LocalGameServices::Authenticate(std::function<void(bool success)> done) {
    // Readiness is judged at the call, so the error line appears when the mistake is made and a
    // later Activate does not rescue this request. The answer still waits for Update.
    const bool ready = Ready("sign-in");
    Later([this, ready, done = std::move(done)] {
        if (ready) {
            // Set inside the queued work, so requests queued earlier in the same batch still see
            // nobody signed in, and those queued later see the player.
            signedIn_ = true;
            Debug("signed in as ", player_);
        }
        Answer(done, ready);
    });
}

void LocalGameServices::ReportScore(std::int64_t score, const std::string& leaderboardId,
                                    const std::string& runId,
                                    std::function<void(bool success)> done) {
    const bool ready = Ready("score report");
    // Sign-in is judged when the report's turn comes: a sign-in asked for before it is through
    // by then.
    Later([this, ready, score, leaderboardId, runId, done = std::move(done)] {
        if (!ready) return Answer(done, false);
        if (!signedIn_) {
            log::Error("game services: score ", score, " for \"", leaderboardId,
                       "\" reported while nobody is signed in");
            return Answer(done, false);
        }
        if (leaderboardId.empty()) {
            log::Error("game services: score ", score, " reported to no leaderboard (empty id)");
            return Answer(done, false);
        }
        std::string why;
        // The clock is read when the report's turn comes, so the row carries the time of the
        // Update that stored it, not the time of the call.
        if (!leaderboard_->Report(leaderboardId, player_, score, clock_(), runId, why)) {
            log::Error("leaderboard: could not keep score ", score, " for \"", leaderboardId,
                       "\": ", why);
            return Answer(done, false);
        }
        Debug("reported ", score, " to \"", leaderboardId, "\"");
        Answer(done, true);
    });
}

void LocalGameServices::RenamePlayer(
    const std::string& name, std::function<void(bool success, const std::string& why)> done) {
    const bool ready = Ready("rename");
    Later([this, ready, name, done = std::move(done)] {
        auto answer = [&](bool success, const std::string& why) {
            if (done) done(success, why);
        };
        // Being set up and being signed in are separate conditions, but the player gets one line
        // for both; the log already has the error from Ready in the first case.
        if (!ready || !signedIn_) return answer(false, "Sign in first to change the name.");
        if (std::string problem = PlayerNameProblem(name); !problem.empty())
            return answer(false, problem);
        std::string why;
        if (!leaderboard_->SetProfileName(name, why)) {
            log::Error("leaderboard: could not rename ", player_, " to ", name, ": ", why);
            // SetProfileName rolls back when it fails, and player_ has not been touched yet, so
            // the old name quoted here is still the one in use.
            return answer(false, "The name could not be saved; it stays " + player_ + ".");
        }
        Debug("renamed ", player_, " to ", name);
        // Read back rather than copied from `name`, because the file holds the capped form and
        // later reports must use the name its rows carry.
        player_ = leaderboard_->ProfileName();
        answer(true, {});
    });
}

void LocalGameServices::ShowLeaderboardUI() {
    // The boards are read in the queued work, so a score reported just before the screen was asked
    // for is stored first and shows up in it. While nobody is signed in, the view goes out without
    // a name or any rows.
    Later([this] {
        LeaderboardView view;
        view.signedIn = signedIn_;
        if (signedIn_) {
            view.player = player_;
            for (const std::string& id : leaderboard_->LeaderboardIds())
                view.leaderboards.push_back(leaderboard_->Read(id));
        }
        Present(view);
    });
}

// ---- offline ----------------------------------------------------------------------------------

std::string LocalProfileName(const char* user) {
    // Works in two passes: the loop copies the characters that may stay, then the spaces at both
    // ends are cut. For two spaces, \"Ann\", a bell character and one space, the loop drops the
    // bell, `first` is 2, the last non-space is at 4, and substr(2, 3) gives \"Ann\".
    std::string name;
    const std::string_view text = user ? std::string_view(user) : std::string_view();
    // Counts characters, not bytes, so a name in a multi-byte script is not cut short or split
    // inside a character.
    int length = 0;
    for (std::size_t pos = 0; pos < text.size() && length < kMaxPlayerNameLength;) {
        const std::size_t start = pos;
        const char32_t cp = NextCodePoint(text, pos);
        const bool control = cp < 0x20 || (cp >= 0x7F && cp <= 0x9F);
        // Dropped characters do not count towards the limit. U+FFFD is the replacement character
        // that stands for malformed bytes, so one that was really typed in the name goes too.
        if (control || cp == 0xFFFD) continue;
        name.append(text.substr(start, pos - start));
        ++length;
    }
    const auto first = name.find_first_not_of(' ');
    // Covers a null or empty login name as well as one made only of spaces or dropped characters.
    if (first == std::string::npos) return "Player";
    return name.substr(first, name.find_last_not_of(' ') - first + 1);
}

std::unique_ptr<GameServicesClient> MakeGameServicesClient(const std::string& name,
                                                           const Config& config,
                                                           const std::string& dataDir,
                                                           std::string& error) {
    const std::string provider = ResolveProvider(name, config);
    if (provider == "online") {
        const std::string url = ServerUrl(config.Get(OnlineGameServices::kUrlKey), error);
        if (url.empty()) {
            // The right-hand side is built in full before the assignment, so the text already in
            // `error` can be added to the end of its own replacement.
            error = "the online provider needs the server's address in " +
                    std::string(OnlineGameServices::kUrlKey) + ": " + error;
            return nullptr;
        }
        return std::make_unique<OnlineGameServices>(url, MakeHttpTransport(),
                                                    LocalProfileName(std::getenv("USER")));
    }
    if (provider == "local") {
        // Open does not return null, even when no database can be opened, which the constructor
        // depends on because it reads the profile at once.
        return std::make_unique<LocalGameServices>(LocalLeaderboard::Open(dataDir),
                                                   LocalProfileName(std::getenv("USER")));
    }
    if (provider == "offline") return std::make_unique<OfflineGameServices>();
    error =
        "no game-services provider \"" + name + "\" (the providers are: " + kProviderNames + ")";
    return nullptr;
}

}  // namespace rw
