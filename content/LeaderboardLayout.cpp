/*
 * Lays out the leaderboard with its name field, board tabs, paged list and replay buttons, and
 * connects it to a LeaderboardScreen behaviour. Static parts are built and forgotten, while those
 * that change are handed over as pointers, along with the colours and the name column's width, so
 * the behaviour needs none of the constants here. Tabs and rows are pushed in order, and their
 * buttons carry their own index as text. The optional parts (tabs, rank line, name note, WATCH
 * buttons) and the screen itself start hidden.
 */
#include "content/LeaderboardLayout.h"

#include <string>

#include "content/UiKit.h"
#include "platform/Scene.h"
#include "scoring/LeaderboardScreen.h"

namespace rw {

using namespace ui_kit;

namespace {

// Over the menu, with the settings and the death screen (never shown with it), under the intro.
constexpr int kLayer = 2;

// Anchors as fractions of the parent. Offsets from kTop run down from the panel's top edge, those
// from kCenter run from a row's middle.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};

// The list's columns, in the panel's units from its centre line: where each sits and how wide.
struct Column {
    // The x is the column's centre, not its edge: the player column at -170, 390 wide, spans -365
    // to 25. It begins where the rank column ends and stops 5 short of the score column. All four
    // must stay within the 940-wide row, -470 to 470.
    float x, width;
    HAlign align;
};
constexpr Column kRankColumn{-415, 100, HAlign::Center};
constexpr Column kPlayerColumn{-170, 390, HAlign::Left};
constexpr Column kScoreColumn{130, 200, HAlign::Right};
constexpr Column kDateColumn{355, 220, HAlign::Right};
constexpr float kRowFont = 44;
constexpr float kDateFont = 34;
// Row centres are 80 apart and rows 74 high, leaving gaps of 6. Ten rows are the most that fit:
// the tenth is centred at 690 + 9 * 80 = 1410 and ends at 1447, and the pager's box starts at
// 1450.
constexpr float kFirstRowY = 690;
constexpr float kRowStep = 80;
constexpr float kRowHeight = 74;
// The online board's tabs, over the list's header.
constexpr float kTabsY = 528;
// The order matters: a tab's place in this list is the argument its button passes to ShowTab.
constexpr const char* kTabNames[LeaderboardScreen::kTabCount] = {"ALL TIME", "WEEKLY", "AROUND ME"};

// The header and the rows both place their texts through here with the same Column, which keeps
// headings aligned with the values under them.
Text& Cell(Scene& scene, const char* name, GameObject& row, const Column& c, float height,
           const std::string& text, float fontSize, Color color) {
    Text& t = Label(scene, name, row, text, kCenter, {c.x, 0}, {c.width, height}, fontSize, color);
    t.align = c.align;
    return t;
}

}  // namespace

LeaderboardScreen& BuildLeaderboardScreen(Scene& scene) {
    GameObject& screen = ui_kit::Layer(scene, "Leaderboard", nullptr);
    screen.AddComponent<Canvas>().sortingOrder = kLayer;
    Backdrop(scene, screen, {0, 0, 0.03f, 0.72f});

    GameObject& panel = Box(scene, "Panel", screen, kTop, {0, 960}, {1000, 1740});
    // Nearly opaque: the list is read over the menu's brightest parts.
    Panel(panel, kMagenta, 48).color = WithAlpha(kPanelFill, 0.96f);
    Text& title =
        Label(scene, "Title", panel, "LEADERBOARD", kTop, {0, 110}, {940, 130}, 96, kWhite);
    title.glow = 26;
    title.glowColor = WithAlpha(kMagenta, 0.9f);
    Label(scene, "BestCaption", panel, "YOUR BEST", kTop, {0, 215}, {600, 60}, 40, kDimText);
    Text& best = Label(scene, "BestText", panel, "—", kTop, {0, 290}, {800, 110}, 96, kYellow);
    best.glow = 24;
    best.glowColor = WithAlpha(kYellow, 0.6f);
    // Unlike the screen's other buttons, this one calls ReplayShelf. It is hidden at the end of
    // the build.
    Button& watch = NeonButton(scene, "WatchBestButton", panel, "WATCH", kTop, {355, 290},
                               {230, 96}, kCyan, "ReplayShelf.WatchBest", 46);
    Text& status = Label(scene, "Status", panel, "", kTop, {0, 370}, {900, 60}, 36, kSoftWhite);
    status.style = FontStyle::Regular;
    // A refused name's line takes the status line's place, in the colour of a warning.
    Text& nameNote = Label(scene, "NameNote", panel, "", kTop, {0, 370}, {940, 60}, 36, kYellow);
    // Both lines sit at 370, so they would draw over each other if shown together.
    nameNote.gameObject().SetActive(false);

    Text& nameCaption =
        Label(scene, "NameCaption", panel, "NAME", kTop, {-385, 445}, {150, 72}, 36, kDimText);
    nameCaption.align = HAlign::Left;
    // Centred at 75 and 770 wide, the field starts at -310, exactly where the caption's box ends.
    GameObject& nameBox = Box(scene, "NameField", panel, kTop, {75, 445}, {770, 72});
    Image& nameLook = Panel(nameBox, kCyan, 18);
    nameLook.color = kButtonFill;
    nameLook.glow = 6;
    InputField& nameField = nameBox.AddComponent<InputField>();
    nameField.placeholder = "your name";
    nameField.fontSize = 40;

    GameObject& header = Box(scene, "Header", panel, kTop, {0, 604}, {940, 60});
    Cell(scene, "Rank", header, kRankColumn, 60, "#", 34, kDimText);
    Cell(scene, "Player", header, kPlayerColumn, 60, "PLAYER", 34, kDimText);
    Cell(scene, "Score", header, kScoreColumn, 60, "SCORE", 34, kDimText);
    // Kept because the behaviour gets this heading too: the column under it holds both a date and
    // a WATCH button.
    Text& lastHeading = Cell(scene, "Date", header, kDateColumn, 60, "DATE", 34, kDimText);
    GameObject& rule = Box(scene, "Rule", panel, kTop, {0, 640}, {940, 3});
    Image& line = rule.AddComponent<Image>();
    line.color = WithAlpha(kMagenta, 0.6f);
    line.raycastTarget = false;

    // On an object outside the canvas, so the behaviour stays active while the screen is hidden.
    auto& board = scene.CreateObject("LeaderboardScreen").AddComponent<LeaderboardScreen>();
    board.canvas = &screen;
    board.bestText = &best;
    board.statusText = &status;
    board.nameField = &nameField;
    board.nameNote = &nameNote;
    board.playerWidth = kPlayerColumn.width;
    board.podiumRank = kYellow;
    board.otherRank = kDimText;
    board.ownName = kCyan;
    board.otherName = kSoftWhite;
    board.ownRow = WithAlpha(kCyan, 0.12f);
    board.stripeRow = WithAlpha(kWhite, 0.04f);
    board.activeTab = kYellow;
    board.idleTab = kDimText;
    for (int k = 0; k < LeaderboardScreen::kTabCount; ++k) {
        // Three tabs centred at -315, 0 and 315, each 295 wide, leave 20 between neighbours and
        // fit within the panel's 1000.
        Button& tab = NeonButton(scene, std::string("Tab") + std::to_string(k), panel, kTabNames[k],
                                 kTop, {-315.0f + 315.0f * static_cast<float>(k), kTabsY},
                                 {295, 76}, kMagenta, "LeaderboardScreen.ShowTab", 36);
        tab.onClickArgument = std::to_string(k);
        // The tab shown is not pressed again; it stays lit rather than dimmed.
        tab.disabledTint = {1, 1, 1, 1};
        board.tabButtons.push_back(&tab);
        // Pushed alongside the button, so the same index finds a tab and its caption.
        board.tabCaptions.push_back(tab.gameObject().GetComponentInChildren<Text>());
        tab.gameObject().SetActive(false);
    }
    // Spans 180 to 480 and so overlaps the WATCH button beside the best score. Both start hidden,
    // and just one of them can be shown readably at a time.
    Text& rank = Label(scene, "RankText", panel, "", kTop, {330, 300}, {300, 60}, 36, kCyan);
    rank.align = HAlign::Right;
    rank.gameObject().SetActive(false);
    board.rankText = &rank;
    board.lastColumnHeading = &lastHeading;
    // These are the slots of one page, reused for every page, not one object per run.
    for (int k = 0; k < LeaderboardScreen::kRowsPerPage; ++k) {
        GameObject& row =
            Box(scene, "Row" + std::to_string(k), panel, kTop,
                {0, kFirstRowY + kRowStep * static_cast<float>(k)}, {940, kRowHeight});
        LeaderboardScreen::Row r;
        r.object = &row;
        r.background = &row.AddComponent<Image>();
        r.background->cornerRadius = 18;
        r.background->raycastTarget = false;
        r.rank = &Cell(scene, "Rank", row, kRankColumn, kRowHeight, "", kRowFont, kDimText);
        r.player = &Cell(scene, "Player", row, kPlayerColumn, kRowHeight, "", kRowFont, kSoftWhite);
        r.score = &Cell(scene, "Score", row, kScoreColumn, kRowHeight, "", kRowFont, kWhite);
        r.date = &Cell(scene, "Date", row, kDateColumn, kRowHeight, "", kDateFont, kDimText);
        r.date->style = FontStyle::Regular;
        // Lies over the date cell, so for each row either the date or the button should be
        // visible.
        r.watch = &NeonButton(scene, "Watch", row, "WATCH", kCenter, {kDateColumn.x + 10, 0},
                              {180, 60}, kCyan, "LeaderboardScreen.Watch", 30);
        // The argument is the slot on the page, not the place in the whole list; the handler has
        // to add the page's offset.
        r.watch->onClickArgument = std::to_string(k);
        r.watch->gameObject().SetActive(false);
        board.rows.push_back(r);
    }
    // Covers 820 to 980, where the third to fifth rows lie, so it is for a list with nothing in
    // it.
    Text& note = Label(scene, "ListNote", panel, "", kTop, {0, 900}, {820, 160}, 46, kDimText);
    note.wrap = true;
    board.listNote = &note;

    // The arrows and page number are its children, so hiding this object hides the whole pager.
    GameObject& pager = Box(scene, "Pager", panel, kTop, {0, 1510}, {600, 120});
    board.pager = &pager;
    board.previousButton = &RoundButton(scene, "PreviousPage", pager, "◀", "", kCenter, {-210, 0},
                                        110, kMagenta, "LeaderboardScreen.PreviousPage");
    board.nextButton = &RoundButton(scene, "NextPage", pager, "▶", "", kCenter, {210, 0}, 110,
                                    kMagenta, "LeaderboardScreen.NextPage");
    board.pageText =
        &Label(scene, "PageText", pager, "1 / 1", kCenter, {0, 0}, {260, 80}, 44, kSoftWhite);

    Button& back = NeonButton(scene, "BackButton", panel, "BACK", kTop, {0, 1645}, {480, 130},
                              kCyan, "LeaderboardScreen.Close", 64);
    board.backButton = &back.gameObject();
    board.watchButton = &watch.gameObject();
    watch.gameObject().SetActive(false);
    screen.SetActive(false);
    return board;
}

}  // namespace rw
