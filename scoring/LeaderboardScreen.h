// The leaderboard screen: a canvas over the main menu with the player's best, their name to edit
// and the top runs (rank, player, score, date), ten to a page. The game-services client shows it
// when the menu's leaderboard button asks; BACK and Escape return to the menu.
#pragma once

#include <cstdint>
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

    struct Row {
        GameObject* object = nullptr;
        Image* background = nullptr;
        Text* rank = nullptr;
        Text* player = nullptr;
        Text* score = nullptr;
        Text* date = nullptr;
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

private:
    void Refresh();
    void ShowNameProblem(std::string problem);

    std::string nameProblem_;

    bool signedIn_ = false;
    std::string player_;
    std::optional<std::int64_t> best_;
    std::vector<LeaderboardEntry> runs_;
    int page_ = 0;
    std::int64_t shownInFrame_ = -1;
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
