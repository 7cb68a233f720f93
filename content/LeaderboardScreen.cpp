/*
 * Shows the leaderboard a page at a time and lays out its screen. Start registers the behaviour as
 * the services client's presenter. ShowLeaderboard copies what it needs from a view into fields,
 * opens the screen if it is closed, and calls Refresh, which writes those fields into a fixed set
 * of rows. The page buttons change page_ and refresh again, and Close hides the canvas and gives
 * the focus back. BuildLeaderboardScreen creates the objects and the behaviour, and leaves the
 * screen hidden.
 */
#include "content/LeaderboardScreen.h"

#include <ctime>

#include "content/UiKit.h"
#include "platform/Engine.h"
#include "platform/Input.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/services/GameServices.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Font.h"
#include "platform/ui/UiSystem.h"
#include "scoring/GPGSIds.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

using namespace ui_kit;

namespace {

// Over the menu, with the settings and the death screen (never shown with it), under the intro.
constexpr int kLayer = 2;

constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};

// The list's columns, in the panel's units from its centre line: where each sits and how wide.
struct Column {
    // The x is the column's centre measured from the row's middle: the date column at 355, 220
    // wide, spans 245 to 465, just inside the 940-wide row's edge at 470.
    float x, width;
    HAlign align;
};
constexpr Column kRankColumn{-415, 100, HAlign::Center};
constexpr Column kPlayerColumn{-170, 390, HAlign::Left};
constexpr Column kScoreColumn{130, 200, HAlign::Right};
constexpr Column kDateColumn{355, 220, HAlign::Right};
constexpr float kRowFont = 44;
constexpr float kDateFont = 34;
// Rows are 80 high and 88 apart, so the first spans 570 to 650, under the rule at 550. A tenth
// would end at 1442, just above the pager's top at 1450; an eleventh would run into it.
constexpr float kFirstRowY = 610;
constexpr float kRowStep = 88;

// Used for the header and the rows alike, so a change to a Column moves a heading and its values
// together.
Text& Cell(Scene& scene, const char* name, GameObject& row, const Column& c, float height,
           const std::string& text, float fontSize, Color color) {
    Text& t = Label(scene, name, row, text, kCenter, {c.x, 0}, {c.width, height}, fontSize, color);
    t.align = c.align;
    return t;
}

}  // namespace

// Gives the day in the device's time zone, so one timestamp can read differently on two devices: 0
// is 1970-01-01 in UTC but 1969-12-31 in New York.
std::string LeaderboardDate(std::int64_t unixSeconds) {
    const auto t = static_cast<std::time_t>(unixSeconds);
    std::tm local{};
    // The conversion fails when the year does not fit its field; the cell then shows a question
    // mark.
    if (!localtime_r(&t, &local)) return "?";
    char buf[32];
    // The count returned leaves out the terminator, ten for a four-digit year, and is zero if the
    // text did not fit, which would give an empty string.
    const std::size_t n = std::strftime(buf, sizeof buf, "%Y-%m-%d", &local);
    return std::string(buf, n);
}

// Turns a name into a single line no wider than the given width, ending it with an ellipsis if it
// had to be cut. If even the ellipsis is too wide, the ellipsis alone is returned.
std::string FitName(const std::string& name, float fontSize, float width, FontStyle style) {
    std::string line;
    // There is no step in the loop header because NextCodePoint moves pos on.
    for (std::size_t pos = 0; pos < name.size();) {
        const char32_t cp = NextCodePoint(name, pos);
        // Control characters, line breaks and tabs among them, become spaces, so a name cannot
        // spill out of its row.
        AppendUtf8(line, cp < 0x20 || cp == 0x7F ? U' ' : cp);
    }
    const Font& font = Font::Builtin(style);
    if (font.MeasureLine(line, fontSize) <= width) return line;
    const std::string ellipsis = "…";
    // Measures with the ellipsis attached, since that is what will be drawn, and drops one whole
    // code point at a time so a multi-byte character is not split.
    while (!line.empty() && font.MeasureLine(line + ellipsis, fontSize) > width)
        line.erase(PreviousCodePointStart(line, line.size()));
    return line + ellipsis;
}

void LeaderboardScreen::Start() {
    // Without a services client nothing is registered, and the screen waits for a direct call.
    if (GameServicesClient* client = engine().gameServices()) client->SetLeaderboardPresenter(this);
}

// Unregisters so that the client does not keep a pointer to a destroyed behaviour.
void LeaderboardScreen::OnDestroy() {
    // The engine's client of now: an earlier one may be gone already.
    if (GameServicesClient* client = engine().gameServices())
        client->RemoveLeaderboardPresenter(this);
}

void LeaderboardScreen::Update() {
    if (!shown() || !input().GetKeyDown(Key::Escape)) return;
    // The press that opened the screen is not also the one that closes it.
    if (shownInFrame_ == time().frameCount) return;
    // Consumed before closing, so behaviours that update later in this frame do not act on the
    // same press.
    input().ConsumeKeyDown(Key::Escape);
    Close();
}

// Serves both to open the screen and to replace the data while it is open. Either way it goes back
// to the first page.
void LeaderboardScreen::ShowLeaderboard(const LeaderboardView& view) {
    if (!canvas) return;
    signedIn_ = view.signedIn;
    player_ = view.player;
    // Cleared first, so a signed-out view or a missing board does not leave the previous player's
    // runs and best on show.
    runs_.clear();
    best_.reset();
    if (signedIn_) {
        if (const LeaderboardRows* board =
                view.Find(GPGSIds::leaderboard_high_score(engine().config()))) {
            runs_ = board->runs;
            // The player's own best comes from the board's list of bests, not from the runs; with
            // no match it stays unset and is drawn as a dash.
            for (const LeaderboardEntry& b : board->bests)
                if (b.player == player_) best_ = b.score;
        }
    } else if (prefs().HasKey(prefkeys::kHighScorePS)) {
        // Read only if the key exists, so a device with no saved score shows a dash rather than a
        // number.
        best_ = prefreads::HighScore(prefs());
    }
    // The new list may be shorter than the old one, and the old page number could point past its
    // end.
    page_ = 0;
    if (!shown()) {
        canvas->SetActive(true);
        shownInFrame_ = time().frameCount;
        // A keyboard or pad player lands on BACK; the focus goes back where it was on closing.
        UiSystem& ui = engine().ui();
        // Saved only on opening and before the focus moves. Doing it on a refresh would record a
        // button of this screen as the place to return to.
        returnFocus_ = ObjectRef(ui.focused());
        ui.SetFocus(ui.focusVisible() && backButton ? backButton : nullptr);
    }
    Refresh();
}

void LeaderboardScreen::Close() {
    if (!shown()) return;
    UiSystem& ui = engine().ui();
    // Read before the canvas is hidden and the focus moved, so it tells how the player was
    // navigating when closing.
    const bool keyboard = ui.focusVisible();
    canvas->SetActive(false);
    ui.SetFocus(keyboard ? returnFocus_.get() : nullptr);
    returnFocus_ = {};
}

// Rounds up, and counts an empty list as one page. With eight rows a page, 16 runs give 23 / 8 = 2
// pages and 17 give 24 / 8 = 3.
int LeaderboardScreen::pageCount() const {
    const int n = static_cast<int>(runs_.size());
    return n == 0 ? 1 : (n + kRowsPerPage - 1) / kRowsPerPage;
}

void LeaderboardScreen::NextPage() {
    // Pages count from 0, so the last is pageCount() - 1. The check holds even if a press arrives
    // while the arrow should be disabled.
    if (page_ + 1 >= pageCount()) return;
    ++page_;
    Refresh();
}

void LeaderboardScreen::PreviousPage() {
    if (page_ == 0) return;
    --page_;
    Refresh();
}

// Redraws everything from the fields, so it must follow any change to them. The single parts may
// be null, but the pointers inside each Row must be set.
void LeaderboardScreen::Refresh() {
    if (bestText) bestText->text = best_ ? std::to_string(*best_) : "—";
    if (statusText) {
        // The name gets 700 of the line's 900 units, leaving the rest for the words before it.
        statusText->text = signedIn_ ? "signed in as " + FitName(player_, statusText->fontSize, 700,
                                                                 statusText->style)
                                     : "not signed in: your best is kept on this device";
    }
    if (listNote) {
        listNote->text = !signedIn_      ? "The leaderboard is offline."
                         : runs_.empty() ? "No runs yet. Play one!"
                                         : "";
        listNote->gameObject().SetActive(!listNote->text.empty());
    }
    // With eight rows and 17 runs, page_ 2 gives first = 16: row 0 shows run 16 as rank 17, and
    // the other seven are hidden.
    const int first = page_ * kRowsPerPage;
    for (int k = 0; k < static_cast<int>(rows.size()); ++k) {
        const Row& row = rows[k];
        const int index = first + k;
        const bool used = index < static_cast<int>(runs_.size());
        row.object->SetActive(used);
        // Must come before the lookup below, which would otherwise read past the end of runs_.
        if (!used) continue;
        const LeaderboardEntry& run = runs_[index];
        // Runs are matched to the player by the text of the name.
        const bool mine = run.player == player_;
        row.rank->text = std::to_string(index + 1);
        row.rank->color = index < 3 ? kYellow : kDimText;
        row.player->text =
            FitName(run.player, row.player->fontSize, kPlayerColumn.width, row.player->style);
        row.player->color = mine ? kCyan : kSoftWhite;
        row.score->text = std::to_string(run.score);
        row.date->text = LeaderboardDate(run.reportedAt);
        // The player's own runs keep their tint over the stripes; of the others, even rows are
        // faintly lit and odd ones fully transparent.
        row.background->color =
            mine ? WithAlpha(kCyan, 0.12f) : WithAlpha(kWhite, k % 2 == 0 ? 0.04f : 0.0f);
    }
    const int pages = pageCount();
    if (pager) pager->SetActive(pages > 1);
    if (pageText) pageText->text = std::to_string(page_ + 1) + " / " + std::to_string(pages);
    if (previousButton) previousButton->interactable = page_ > 0;
    if (nextButton) nextButton->interactable = page_ + 1 < pages;
}

LeaderboardScreen& BuildLeaderboardScreen(Scene& scene) {
    GameObject& screen = ui_kit::Layer(scene, "Leaderboard", nullptr);
    screen.AddComponent<Canvas>().sortingOrder = kLayer;
    Backdrop(scene, screen, {0, 0, 0.03f, 0.72f});

    GameObject& panel = Box(scene, "Panel", screen, kTop, {0, 960}, {1000, 1740});
    // Nearly opaque: the list is read over the menu's brightest parts.
    Panel(panel, kMagenta, 48).color = WithAlpha(kPanelFill, 0.96f);
    Text& title =
        Label(scene, "Title", panel, "LEADERBOARD", kTop, {0, 120}, {940, 130}, 96, kWhite);
    title.glow = 26;
    title.glowColor = WithAlpha(kMagenta, 0.9f);
    Label(scene, "BestCaption", panel, "YOUR BEST", kTop, {0, 240}, {600, 60}, 40, kDimText);
    Text& best = Label(scene, "BestText", panel, "—", kTop, {0, 320}, {800, 110}, 96, kYellow);
    best.glow = 24;
    best.glowColor = WithAlpha(kYellow, 0.6f);
    Text& status = Label(scene, "Status", panel, "", kTop, {0, 420}, {900, 60}, 36, kSoftWhite);
    status.style = FontStyle::Regular;

    GameObject& header = Box(scene, "Header", panel, kTop, {0, 510}, {940, 60});
    Cell(scene, "Rank", header, kRankColumn, 60, "#", 34, kDimText);
    Cell(scene, "Player", header, kPlayerColumn, 60, "PLAYER", 34, kDimText);
    Cell(scene, "Score", header, kScoreColumn, 60, "SCORE", 34, kDimText);
    Cell(scene, "Date", header, kDateColumn, 60, "DATE", 34, kDimText);
    GameObject& rule = Box(scene, "Rule", panel, kTop, {0, 550}, {940, 3});
    Image& line = rule.AddComponent<Image>();
    line.color = WithAlpha(kMagenta, 0.6f);
    line.raycastTarget = false;

    // Kept off the canvas object, so the behaviour can start and register while the screen is
    // hidden.
    auto& board = scene.CreateObject("LeaderboardScreen").AddComponent<LeaderboardScreen>();
    board.canvas = &screen;
    board.bestText = &best;
    board.statusText = &status;
    for (int k = 0; k < LeaderboardScreen::kRowsPerPage; ++k) {
        GameObject& row = Box(scene, "Row" + std::to_string(k), panel, kTop,
                              {0, kFirstRowY + kRowStep * static_cast<float>(k)}, {940, 80});
        LeaderboardScreen::Row r;
        r.object = &row;
        r.background = &row.AddComponent<Image>();
        r.background->cornerRadius = 18;
        r.background->raycastTarget = false;
        r.rank = &Cell(scene, "Rank", row, kRankColumn, 80, "", kRowFont, kDimText);
        r.player = &Cell(scene, "Player", row, kPlayerColumn, 80, "", kRowFont, kSoftWhite);
        r.score = &Cell(scene, "Score", row, kScoreColumn, 80, "", kRowFont, kWhite);
        r.date = &Cell(scene, "Date", row, kDateColumn, 80, "", kDateFont, kDimText);
        r.date->style = FontStyle::Regular;
        board.rows.push_back(r);
    }
    // Lies across the fourth and fifth rows. Refresh gives it text only when there are no runs to
    // list, so the two do not collide.
    Text& note = Label(scene, "ListNote", panel, "", kTop, {0, 900}, {820, 160}, 46, kDimText);
    note.wrap = true;
    board.listNote = &note;

    GameObject& pager = Box(scene, "Pager", panel, kTop, {0, 1510}, {600, 120});
    board.pager = &pager;
    board.previousButton = &RoundButton(scene, "PreviousPage", pager, "◀", "", kCenter, {-210, 0},
                                        110, kMagenta, "LeaderboardScreen.PreviousPage");
    board.nextButton = &RoundButton(scene, "NextPage", pager, "▶", "", kCenter, {210, 0}, 110,
                                    kMagenta, "LeaderboardScreen.NextPage");
    board.pageText =
        &Label(scene, "PageText", pager, "1 / 1", kCenter, {0, 0}, {260, 80}, 44, kSoftWhite);

    // Handlers are named by text, so renaming Close or a paging method means changing the matching
    // string here.
    Button& back = NeonButton(scene, "BackButton", panel, "BACK", kTop, {0, 1645}, {480, 130},
                              kCyan, "LeaderboardScreen.Close", 64);
    board.backButton = &back.gameObject();
    // Starting inactive makes the first ShowLeaderboard count as an opening, which sets the focus
    // and the frame number.
    screen.SetActive(false);
    return board;
}

}  // namespace rw
