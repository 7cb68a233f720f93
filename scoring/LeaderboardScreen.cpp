/*
 * Fills and drives the leaderboard screen from the views the game-services client presents.
 * ShowLeaderboard replaces the stored lists, ranks and best with those of the view and opens the
 * canvas if it is hidden; tabs and pages then only choose which part of these copies Refresh
 * writes to the widgets. Renames and replay fetches go to the client, and their answers find the
 * screen again through an ObjectRef, as the object may be gone by then. Start registers the screen
 * with the client and OnDestroy withdraws it.
 */
#include "scoring/LeaderboardScreen.h"

#include <ctime>

#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/services/GameServices.h"
#include "platform/services/PlayerName.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiSystem.h"
#include "replay/ReplayShelf.h"
#include "scoring/GPGSIds.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

// One hook for all screens. While it is empty, Watch still fetches the replay but only logs its
// size.
std::function<void(std::string replay)> LeaderboardScreen::playReplay;

// The day is that of the device's time zone, so one report can show different dates on two
// devices. A time that cannot be converted gives "?".
std::string LeaderboardDate(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    if (!localtime_r(&t, &local)) return "?";
    char buf[32];
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return std::string(buf, n);
}

// Returns the whole name if it fits, else the longest start that fits with an ellipsis. With every
// character and the ellipsis 10 wide, no kerning and a width of 40, "ABCD" stays as it is, while
// "ABCDE" is cut after three characters: "ABC" and the ellipsis take 40, "ABCD" and the ellipsis
// would take 50.
std::string FitName(const std::string& name, float fontSize, float width, FontStyle style) {
    constexpr char32_t kEllipsis = U'…';
    const Font& font = Font::Builtin(style);
    // One pass: the line's width grows a character at a time, and at each length the line is
    // tried with the ellipsis after it; the longest such cut that fits is kept. The widths add
    // up in the order MeasureLine adds them, so a cut fits exactly when its measure does.
    std::string line;
    // A length in bytes, taken only between whole characters, so the resize below never splits a
    // UTF-8 sequence. It stays 0 when not even the ellipsis fits, and the result is then the
    // ellipsis alone.
    std::size_t cut = 0;
    float lineWidth = 0;
    char32_t prev = 0;
    const auto fitsWithEllipsis = [&] {
        float w = lineWidth;
        if (prev) w += font.Kerning(prev, kEllipsis, fontSize);
        w += font.Advance(kEllipsis, fontSize);
        return w <= width;
    };
    for (std::size_t pos = 0; pos < name.size();) {
        if (fitsWithEllipsis()) cut = line.size();
        char32_t cp = NextCodePoint(name, pos);
        // Control characters, line breaks among them, become spaces, so a name stays on one line.
        if (cp < 0x20 || cp == 0x7F) cp = U' ';
        if (prev) lineWidth += font.Kerning(prev, cp, fontSize);
        lineWidth += font.Advance(cp, fontSize);
        AppendUtf8(line, cp);
        prev = cp;
    }
    if (lineWidth <= width) return line;
    // The loop tests each length before it appends, so the full line is still untested here. As it
    // is already too wide, it can pass only if kerning pulls the ellipsis back by more than its
    // advance.
    if (fitsWithEllipsis()) cut = line.size();
    line.resize(cut);
    AppendUtf8(line, kEllipsis);
    return line;
}

void LeaderboardScreen::Start() {
    // The client is given a plain pointer to this screen, which is why OnDestroy has to take it
    // back.
    if (GameServicesClient* client = engine().gameServices()) client->SetLeaderboardPresenter(this);
    if (nameField) {
        ObjectRef self(&gameObject());
        nameField->onEndEdit.push_back([self](const std::string& text) {
            if (GameObject* object = self.get())
                if (auto* screen = object->GetComponent<LeaderboardScreen>())
                    screen->SubmitName(text);
        });
    }
}

// Trims spaces, then sends the name only if it differs from the current one and has no problem.
// For "  Ann " first is 2 and the last non-space is at 4, so three characters are kept. A text of
// spaces alone becomes an empty name.
void LeaderboardScreen::SubmitName(const std::string& text) {
    if (!signedIn_) return;
    const auto first = text.find_first_not_of(' ');
    const std::string name = first == std::string::npos
                                 ? std::string()
                                 : text.substr(first, text.find_last_not_of(' ') - first + 1);
    // An unchanged name needs no request, but a problem left from an earlier try is cleared.
    if (name == player_) {
        ShowNameProblem({});
        return;
    }
    if (std::string problem = PlayerNameProblem(name); !problem.empty()) {
        ShowNameProblem(std::move(problem));
        return;
    }
    GameServicesClient* client = engine().gameServices();
    if (!client) return;
    // The answer may come after this scene is gone.
    ObjectRef self(&gameObject());
    // A success changes nothing here directly: player_ keeps the old name until ShowLeaderboard
    // gets a view with the new one.
    client->RenamePlayer(name, [self](bool success, const std::string& why) {
        GameObject* object = self.get();
        auto* screen = object ? object->GetComponent<LeaderboardScreen>() : nullptr;
        if (!screen) return;
        if (!success) return screen->ShowNameProblem(why);
        // Shown again, so that every row of the player's shows the new name.
        if (GameServicesClient* c = screen->engine().gameServices()) c->ShowLeaderboardUI();
    });
}

// Refresh does not touch the field's text, so a refused name stays there to be corrected. An empty
// problem brings the status line back.
void LeaderboardScreen::ShowNameProblem(std::string problem) {
    nameProblem_ = std::move(problem);
    Refresh();
}

void LeaderboardScreen::OnDestroy() {
    // The engine's client of now: an earlier one may be gone already.
    if (GameServicesClient* client = engine().gameServices())
        client->RemoveLeaderboardPresenter(this);
}

void LeaderboardScreen::Update() {
    if (!shown() || !input().GetKeyDown(Key::Escape)) return;
    // The press that opened the screen is not also the one that closes it.
    if (shownInFrame_ == time().frameCount) return;
    // Consumed so that the same press does not also act on something behind this screen.
    input().ConsumeKeyDown(Key::Escape);
    Close();
}

// Serves both the opening and a repeat while the screen is up. Everything needed is copied out of
// the view, so the view need not outlive the call.
void LeaderboardScreen::ShowLeaderboard(const LeaderboardView& view) {
    if (!canvas) return;
    signedIn_ = view.signedIn;
    // Whichever client sent the view, no name reaches the list longer than the game keeps one.
    player_ = CapPlayerName(view.player);
    playerId_ = view.playerId;
    online_ = signedIn_ && view.online;
    // Emptied before the view is read: one without this leaderboard must not leave the previous
    // lists, best or ranks standing.
    runs_.clear();
    best_.reset();
    for (auto& list : lists_) list.clear();
    rank_ = players_ = weeklyRank_ = weeklyPlayers_ = 0;
    if (signedIn_) {
        if (const LeaderboardRows* board =
                view.Find(GPGSIds::leaderboard_high_score(engine().config()))) {
            lists_[kAllTime] = board->runs;
            lists_[kWeekly] = board->weekly;
            lists_[kAroundMe] = board->around;
            for (auto& list : lists_)
                for (LeaderboardEntry& run : list) run.player = CapPlayerName(run.player);
            // The second test lets an entry without an id match by name even when the player has
            // an id, which Mine alone would refuse. Both names are capped, or a long one would
            // never match. If several entries match, the last one counts.
            for (const LeaderboardEntry& b : board->bests)
                if (Mine(b) || (b.playerId.empty() && CapPlayerName(b.player) == player_))
                    best_ = b.score;
            rank_ = board->rank;
            players_ = board->players;
            weeklyRank_ = board->weeklyRank;
            weeklyPlayers_ = board->weeklyPlayers;
        }
    } else if (prefs().HasKey(prefkeys::kHighScorePS)) {
        // Signed out, the best stored on the device stands in; with none stored, best_ stays empty
        // and the screen shows a dash.
        best_ = prefreads::HighScore(prefs());
    }
    // A fresh look starts on ALL TIME; the same screen shown again (after a rename) keeps its tab.
    if (!shown() || !online_) tab_ = kAllTime;
    // Must come after tab_ is settled, as it copies the list of that tab.
    runs_ = lists_[tab_];
    if (watchButton) {
        // Online, the player's row carries its own WATCH and the rank stands where this one would.
        const auto* shelf = scene().FindObjectOfType<ReplayShelf>(true);
        Show(watchButton, !online_ && shelf && shelf->HasBest());
    }
    // The new list may be shorter than the old one, so the old page might no longer exist.
    page_ = 0;
    nameProblem_.clear();
    if (nameField) nameField->text = player_;
    // Only a real opening may do this: on a repeat, returnFocus_ would be overwritten with a
    // control of this very screen.
    if (!shown()) {
        canvas->SetActive(true);
        shownInFrame_ = time().frameCount;
        // A keyboard or pad player lands on BACK; the focus goes back where it was on closing.
        UiSystem& ui = engine().ui();
        returnFocus_ = ObjectRef(ui.focused());
        ui.SetFocus(ui.focusVisible() && backButton ? backButton : nullptr);
    }
    Refresh();
}

// Ids decide as soon as either side has one, so a namesake with another id, or with none while the
// player has one, is not taken for the player. Names are compared only when both ids are empty.
bool LeaderboardScreen::Mine(const LeaderboardEntry& entry) const {
    if (!entry.playerId.empty() || !playerId_.empty()) return entry.playerId == playerId_;
    return entry.player == player_;
}

// The around-me tab shares the all-time rank; only the weekly tab has its own.
std::int64_t LeaderboardScreen::rank() const {
    return tab_ == kWeekly ? weeklyRank_ : rank_;
}

void LeaderboardScreen::ShowTab(int tab) {
    if (!online_ || tab < 0 || tab >= kTabCount) return;
    tab_ = tab;
    runs_ = lists_[tab_];
    page_ = 0;
    Refresh();
}

// The row is counted from the top of the current page: if a page held 10 rows, row 3 on page_ 2
// would be run 23. The bounds are tested before runs_ is indexed, and a run without a replay is
// ignored.
void LeaderboardScreen::Watch(int rowOnPage) {
    const int index = page_ * kRowsPerPage + rowOnPage;
    if (!online_ || rowOnPage < 0 || rowOnPage >= kRowsPerPage ||
        index >= static_cast<int>(runs_.size()) || runs_[index].replay.empty())
        return;
    GameServicesClient* client = engine().gameServices();
    if (!client) return;
    ObjectRef self(&gameObject());
    client->FetchReplay(runs_[index].replay, [self](bool ok, std::string bytes) {
        GameObject* object = self.get();
        auto* screen = object ? object->GetComponent<LeaderboardScreen>() : nullptr;
        if (!screen || !ok) return;
        // Stored before the bytes are moved on to the player, which may leave them empty.
        screen->watchedBytes_ = bytes.size();
        if (playReplay)
            playReplay(std::move(bytes));
        else
            log::Info("leaderboard: a replay of ", bytes.size(),
                      " bytes fetched; this build has no replay player");
    });
}

void LeaderboardScreen::Close() {
    if (!shown()) return;
    UiSystem& ui = engine().ui();
    // Read before the canvas is hidden, so that hiding a focused button cannot sway it. Without
    // visible focus, nothing is focused on closing.
    const bool keyboard = ui.focusVisible();
    canvas->SetActive(false);
    ui.SetFocus(keyboard ? returnFocus_.get() : nullptr);
    returnFocus_ = {};
}

// An empty list still counts as one page, so the pager text reads "1 / 1". The division rounds up:
// at 10 rows a page, 20 runs would give 2 pages and 21 would give 3.
int LeaderboardScreen::pageCount() const {
    const int n = static_cast<int>(runs_.size());
    return n == 0 ? 1 : (n + kRowsPerPage - 1) / kRowsPerPage;
}

void LeaderboardScreen::NextPage() {
    if (page_ + 1 >= pageCount()) return;
    ++page_;
    Refresh();
}

void LeaderboardScreen::PreviousPage() {
    if (page_ == 0) return;
    --page_;
    Refresh();
}

// Rewrites the widgets from the stored state, so each change of state ends here. Most widgets may
// be absent, but a row in use needs all its parts except the watch button.
void LeaderboardScreen::Refresh() {
    if (bestText) bestText->text = best_ ? std::to_string(*best_) : "—";
    if (statusText) {
        statusText->text = signedIn_ ? "signed in as " + FitName(player_, statusText->fontSize, 700,
                                                                 statusText->style)
                                     : "not signed in: your best is kept on this device";
        // The status line and the name problem take turns: one is hidden while the other shows.
        statusText->gameObject().SetActive(nameProblem_.empty());
    }
    if (nameNote) {
        nameNote->text = nameProblem_;
        nameNote->gameObject().SetActive(!nameProblem_.empty());
    }
    if (nameField) nameField->gameObject().SetActive(signedIn_);
    if (listNote) {
        listNote->text = !signedIn_      ? "The leaderboard is offline."
                         : runs_.empty() ? "No runs yet. Play one!"
                                         : "";
        listNote->gameObject().SetActive(!listNote->text.empty());
    }
    const int first = page_ * kRowsPerPage;
    for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        const Row& row = rows[k];
        const int index = first + k;
        const bool used = index < static_cast<int>(runs_.size());
        row.object->SetActive(used);
        if (!used) continue;
        const LeaderboardEntry& run = runs_[index];
        const bool mine = Mine(run);
        // A run without a rank of its own takes its place in the list, so index 12 shows as 13,
        // whatever the page.
        const std::int64_t rank = run.rank > 0 ? run.rank : index + 1;
        row.rank->text = std::to_string(rank);
        row.rank->color = rank <= 3 ? podiumRank : otherRank;
        row.player->text =
            FitName(run.player, row.player->fontSize, playerWidth, row.player->style);
        row.player->color = mine ? ownName : otherName;
        row.score->text = std::to_string(run.score);
        // A report time of 0 means none is known, and the column stays blank.
        row.date->text = run.reportedAt ? LeaderboardDate(run.reportedAt) : "";
        if (row.watch) row.watch->gameObject().SetActive(online_ && !run.replay.empty());
        // The player's own colour wins over the stripes. Odd rows get a transparent stripe, which
        // also clears the colour left by a run shown there earlier.
        row.background->color = mine ? ownRow : k % 2 == 0 ? stripeRow : WithAlpha(stripeRow, 0);
    }
    const int pages = pageCount();
    if (pager) pager->SetActive(pages > 1);
    if (pageText) pageText->text = std::to_string(page_ + 1) + " / " + std::to_string(pages);
    if (previousButton) previousButton->interactable = page_ > 0;
    if (nextButton) nextButton->interactable = page_ + 1 < pages;
    // Has to run last, as it replaces the empty-list note written above with the one for the tab.
    RefreshOnline();
}

void LeaderboardScreen::RefreshOnline() {
    if (lastColumnHeading) lastColumnHeading->text = online_ ? "REPLAY" : "DATE";
    for (std::size_t k = 0; k < tabButtons.size(); ++k) {
        if (!tabButtons[k]) continue;
        tabButtons[k]->gameObject().SetActive(online_);
        // The open tab cannot be pressed again; its caption takes the active colour instead.
        tabButtons[k]->interactable = static_cast<int>(k) != tab_;
        if (k < tabCaptions.size() && tabCaptions[k])
            tabCaptions[k]->color = static_cast<int>(k) == tab_ ? activeTab : idleTab;
    }
    if (rankText) {
        const std::int64_t players = tab_ == kWeekly ? weeklyPlayers_ : players_;
        const std::int64_t rank = this->rank();
        rankText->text = !online_ ? ""
                         : rank > 0
                             ? "RANK " + std::to_string(rank) + " OF " + std::to_string(players)
                             : "NOT RANKED YET";
        rankText->gameObject().SetActive(online_);
    }
    // Offline, or with runs to show, the note from Refresh stands.
    if (listNote && online_ && runs_.empty()) {
        listNote->text = tab_ == kAroundMe ? "Your runs rank once the server has played them."
                         : tab_ == kWeekly ? "No runs this week yet. Play one!"
                                           : "No runs yet. Play one!";
        listNote->gameObject().SetActive(true);
    }
}

void RegisterLeaderboardScreen(Registry& registry) {
    // A missing best is reported as -1, which keeps it apart from a stored best of 0.
    registry.Class<LeaderboardScreen>("LeaderboardScreen")
        .Operation("Close", &LeaderboardScreen::Close)
        .Operation("NextPage", &LeaderboardScreen::NextPage)
        .Operation("PreviousPage", &LeaderboardScreen::PreviousPage)
        .Operation("ShowTab", &LeaderboardScreen::ShowTab)
        .Operation("Watch", &LeaderboardScreen::Watch)
        .Computed("shown", [](const LeaderboardScreen& s) { return s.shown(); })
        .Computed("signedIn", [](const LeaderboardScreen& s) { return s.signedIn(); })
        .Computed(
            "best",
            [](const LeaderboardScreen& s) { return s.best() ? *s.best() : std::int64_t{-1}; })
        .Computed("page", [](const LeaderboardScreen& s) { return s.page(); })
        .Computed("pages", [](const LeaderboardScreen& s) { return s.pageCount(); })
        .Computed("player", [](const LeaderboardScreen& s) { return s.player(); })
        .Computed("nameProblem", [](const LeaderboardScreen& s) { return s.nameProblem(); })
        .Computed("online", [](const LeaderboardScreen& s) { return s.online(); })
        .Computed("tab", [](const LeaderboardScreen& s) { return s.tab(); })
        .Computed("rank", [](const LeaderboardScreen& s) { return s.rank(); })
        .Computed(
            "watchedBytes",
            [](const LeaderboardScreen& s) { return static_cast<std::int64_t>(s.watchedBytes()); })
        .Snapshot([](const LeaderboardScreen& s, JsonWriter& json) {
            json.Key("rows").BeginArray();
            for (const LeaderboardScreen::Row& row : s.rows) {
                // Only the rows in view are written, with their texts as displayed: a long name
                // appears here already shortened by FitName.
                if (!row.object->activeSelf()) continue;
                json.BeginObject();
                json.Field("rank", row.rank->text);
                json.Field("player", row.player->text);
                json.Field("score", row.score->text);
                json.Field("date", row.date->text);
                json.Field("watch", row.watch && row.watch->gameObject().activeSelf());
                json.EndObject();
            }
            json.EndArray();
        });
}

}  // namespace rw
