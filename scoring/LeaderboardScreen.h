// The leaderboard screen: a canvas over the main menu with the player's best, their name to edit
// and the top runs (rank, player, score, date), ten to a page. The game-services client shows it
// when the menu's leaderboard button asks; BACK and Escape return to the menu. An online board
// adds three tabs (ALL TIME, WEEKLY, AROUND ME), the player's rank, and WATCH on each row whose
// run has a replay, in the date's place (the server dates no row).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/render/Components.h"
#include "platform/services/GameServices.h"
#include "platform/ui/Widgets.h"

namespace rw {

class Registry;

class LeaderboardScreen : public Behaviour, public LeaderboardPresenter {
public:
    // Its back key is read before the menu's, which would quit the game on the same press.
    static constexpr int kExecutionOrder = -40;
    static constexpr int kRowsPerPage = 10;
    // The online board's tabs, in their order on the screen.
    enum Tab { kAllTime = 0, kWeekly = 1, kAroundMe = 2, kTabCount = 3 };

    struct Row {
        GameObject* object = nullptr;
        Image* background = nullptr;
        Text* rank = nullptr;
        Text* player = nullptr;
        Text* score = nullptr;
        Text* date = nullptr;
        Button* watch = nullptr;  // shown on an online row with a replay
    };

    GameObject* canvas = nullptr;  // the screen's root, hidden until shown
    Text* bestText = nullptr;
    Text* statusText = nullptr;  // who is signed in
    Text* listNote = nullptr;    // why the list is empty
    // The player's name, to edit while signed in, and the line that says why a name was refused
    // (shown in the status line's place).
    InputField* nameField = nullptr;
    Text* nameNote = nullptr;
    GameObject* pager = nullptr;
    Text* pageText = nullptr;
    Button* previousButton = nullptr;
    Button* nextButton = nullptr;
    GameObject* backButton = nullptr;
    // Plays the best run's replay; shown only when the game keeps one.
    GameObject* watchButton = nullptr;
    std::vector<Row> rows;
    // The width of the player column, in reference units, that names are fitted to.
    float playerWidth = 390;
    // The rows' colours: the top three ranks and the others, the player's own name and row, and
    // every other name and the stripe of every other row.
    Color podiumRank;
    Color otherRank;
    Color ownName;
    Color otherName;
    Color ownRow;
    Color stripeRow;

    // ---- The online board's additions ----
    // The tabs' buttons and captions (kTabCount of each), hidden for a board on this device, and
    // the line with the player's rank on the tab shown.
    std::vector<Button*> tabButtons;
    std::vector<Text*> tabCaptions;
    Text* rankText = nullptr;
    // The last column's heading: the date on this device's board, the replay on an online one.
    Text* lastColumnHeading = nullptr;
    Color activeTab;
    Color idleTab;
    // Plays a fetched replay, as the app can (the desktop in a window of its own); while none is
    // given, WATCH only fetches it and says so. One for the launch.
    static std::function<void(std::string replay)> playReplay;

    void Start() override;
    void OnDestroy() override;
    void Update() override;

    void ShowLeaderboard(const LeaderboardView& view) override;
    // Back to the menu under it.
    void Close();
    void NextPage();
    void PreviousPage();
    // The name field's edit ended with `text`: a new valid name (spaces around it dropped) renames
    // the player; an invalid one is refused with a line saying why and stays in the field to be
    // mended, the player's name unchanged.
    void SubmitName(const std::string& text);
    // Shows one of the online board's lists (a Tab); the first page of it.
    void ShowTab(int tab);
    // Fetches the replay of the row at `rowOnPage` (0 to kRowsPerPage - 1) of the page shown, and
    // plays it.
    void Watch(int rowOnPage);

    bool shown() const { return canvas && canvas->activeInHierarchy(); }
    bool signedIn() const { return signedIn_; }
    int page() const { return page_; }
    int pageCount() const;
    // The best shown: the leaderboard's for a signed-in player, the one kept on this device
    // otherwise; empty when there is none.
    std::optional<std::int64_t> best() const { return best_; }
    const std::vector<LeaderboardEntry>& runs() const { return runs_; }

    const std::string& player() const { return player_; }
    // Why the last name was refused; empty when none was.
    const std::string& nameProblem() const { return nameProblem_; }

    bool online() const { return online_; }
    int tab() const { return tab_; }
    // The player's rank on the tab shown (all time for AROUND ME); 0 when not ranked there.
    std::int64_t rank() const;
    // The bytes of the last replay WATCH fetched.
    std::size_t watchedBytes() const { return watchedBytes_; }

private:
    void Refresh();
    void RefreshOnline();
    void ShowNameProblem(std::string problem);
    bool Mine(const LeaderboardEntry& entry) const;

    std::string nameProblem_;

    bool signedIn_ = false;
    std::string player_;
    std::optional<std::int64_t> best_;
    std::vector<LeaderboardEntry> runs_;
    int page_ = 0;
    std::int64_t shownInFrame_ = -1;

    bool online_ = false;
    int tab_ = kAllTime;
    std::string playerId_;
    std::vector<LeaderboardEntry> lists_[kTabCount];
    std::int64_t rank_ = 0, players_ = 0, weeklyRank_ = 0, weeklyPlayers_ = 0;
    std::size_t watchedBytes_ = 0;
    ObjectRef returnFocus_;
};

// The screen's fields and operations, for the snapshot and the script.
void RegisterLeaderboardScreen(Registry& registry);

// A date as the list shows it: the local calendar day, YYYY-MM-DD.
std::string LeaderboardDate(std::int64_t unixSeconds);
// A name as one line of the list: control characters as spaces, cut with "…" to fit `width`
// reference units at the font size. Its cost grows with the name's length, not its square.
std::string FitName(const std::string& name, float fontSize, float width, FontStyle style);

}  // namespace rw
