/*
 * Builds the developer's tools out of scene objects and ties buttons to their actions by
 * "Class.Method" strings, so renaming a method means changing its string here too.
 * BuildDevToolsPart adds the tools to a scene, building the frame-rate counter before the menu
 * because DevMenu keeps a pointer to it. BuildTuningScene fills a scene of its own with three
 * pages of number fields, and hands the pages and fields to one Settings component that the tabs
 * and the load and save buttons call.
 */
#include "content/SceneParts.h"

#include <string>

#include "content/Configuration.h"
#include "content/Screens.h"
#include "content/UiKit.h"
#include "devtools/DevMenu.h"
#include "devtools/FPSDisplay.h"
#include "devtools/FpsCounterNew.h"
#include "devtools/Noclip.h"
#include "devtools/Settings.h"
#include "devtools/VirtualButton.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/render/Components.h"
#include "platform/ui/Widgets.h"
#include "scoring/MenuSceneManager.h"
#include "ui/CoreButtonHandler.h"
#include "ui/MainMenuScript.h"
#include "ui/PrefKeys.h"

namespace rw {

using namespace ui_kit;

namespace {

// Over every screen of the game, the intro's too; the counter over the menu itself.
constexpr int kDevMenuOrder = 4;
constexpr int kFpsCounterOrder = 5;

constexpr const char* kSlowAdvice =
    "Under 50 fps: close other programs or play in a smaller window.";

// Anchors are fractions of the parent with y running downwards, so 0, 1 is the bottom left corner
// and a negative y offset from a bottom anchor moves up.
constexpr Vec2 kTop{0.5f, 0};
constexpr Vec2 kCenter{0.5f, 0.5f};
constexpr Vec2 kBottomLeft{0, 1};
constexpr Vec2 kBottomRight{1, 1};

// The order decides which screen covers which: the counter at 5 stays visible over the menu at 4.
GameObject& Screen(Scene& scene, const char* name, int order) {
    GameObject& root = ui_kit::Layer(scene, name, nullptr);
    root.AddComponent<Canvas>().sortingOrder = order;
    return root;
}

// The frame-rate counter in the bottom-left corner, where no screen keeps anything it needs to
// show; hidden until the developer menu shows it.
GameObject& BuildFpsCounter(Scene& scene) {
    // Offsets place a box's centre, so both texts start 20 units from the left edge: 170 - 300 / 2
    // and 420 - 800 / 2.
    GameObject& screen = Screen(scene, "FpsCounter", kFpsCounterOrder);
    Text& fps =
        Label(scene, "FpsText", screen, "FPS: --", kBottomLeft, {170, -45}, {300, 60}, 44, kCyan);
    fps.align = HAlign::Left;
    Text& advice = Label(scene, "Recommendation", screen, kSlowAdvice, kBottomLeft, {420, -115},
                         {800, 70}, 32, kYellow);
    advice.align = HAlign::Left;
    advice.style = FontStyle::Regular;
    // Switched off separately from the screen, so showing the counter does not bring the advice up
    // with it.
    advice.gameObject().SetActive(false);
    auto& counter = screen.AddComponent<FpsCounterNew>();
    counter._fpsText = &fps;
    counter.recommendationText = &advice;
    screen.SetActive(false);
    return screen;
}

void BuildDevMenu(Scene& scene, const ScreenObjects& screens, GameObject& fpsCounter) {
    // A door only a developer looks for: small and dim, in a corner the menu leaves empty.
    if (screens.mainMenu) {
        Button& door = NeonButton(scene, "DevButton", *screens.mainMenu, "DEV", kBottomRight,
                                  {-90, -60}, {130, 70}, kDimText, "DevMenu.Open", 34);
        // Takes away the neon glow, which would make the dim button stand out.
        door.gameObject().GetComponent<Image>()->glow = 0;
    }

    GameObject& menu = Screen(scene, "DevMenu", kDevMenuOrder);
    Backdrop(scene, menu, {0, 0, 0.02f, 0.75f});
    GameObject& panel = Box(scene, "Panel", menu, kCenter, {0, 0}, {920, 1500});
    Panel(panel, kMagenta, 48);
    Text& title = Label(scene, "Title", panel, "DEVELOPER", kTop, {0, 95}, {860, 110}, 84, kWhite);
    title.glow = 22;
    title.glowColor = WithAlpha(kMagenta, 0.9f);
    Text& status = Label(scene, "Status", panel, "", kTop, {0, 210}, {860, 100}, 36, kSoftWhite);
    status.wrap = true;
    status.style = FontStyle::Regular;

    struct Entry {
        const char* name;
        const char* caption;
        const char* onClick;
        Color accent;
    };
    const Entry entries[] = {
        {"DevFpsLabel", "SHOW FPS LABEL", "FPSDisplay.FPSSwitch", kCyan},
        {"DevFpsCounter", "FPS COUNTER", "DevMenu.ShowFpsCounter", kCyan},
        {"DevNoclip", "NOCLIP", "Noclip.NoClipSwitch", kCyan},
        {"DevGiveCoin", "+1000 COINS", "CoreButtonHandler.GiveCoin", kYellow},
        {"DevTestCounter", "TEST COUNTER +1", "ScoreDeneme.IncrementScore", kYellow},
        {"DevTuningPage", "TUNING PAGE", "DevMenu.OpenTuningPage", kGreen},
        {"DevReinstall", "WIPE ALL SAVED DATA", "CoreButtonHandler.ReinstallGame", kMagenta},
    };
    // Seven buttons at a step of 138 put the last at 345 + 6 * 138 = 1173 and leave y at 1311, so
    // CLOSE is centred at 1351 and ends at 1411 inside the 1500 high panel. An eighth entry would
    // push its end to 1549, past the panel, which then has to grow.
    float y = 345;
    for (const Entry& e : entries) {
        NeonButton(scene, e.name, panel, e.caption, kTop, {0, y}, {760, 116}, e.accent, e.onClick,
                   50);
        y += 138;
    }
    NeonButton(scene, "DevClose", panel, "CLOSE", kTop, {0, y + 40}, {460, 120}, kWhite,
               "DevMenu.Close", 56);
    menu.SetActive(false);

    // Lives on an object outside the menu screen, so hiding the menu does not switch off the
    // component that opens it again.
    auto& dev = scene.CreateObject("DevTools").AddComponent<DevMenu>();
    dev.menu = &menu;
    dev.fpsCounter = &fpsCounter;
    dev.statusText = &status;
}

// A caption over a field for decimals, named after the value it holds.
InputField& TuningField(Scene& scene, GameObject& page, const std::string& key,
                        const std::string& hint, float y) {
    Text& label = Label(scene, key + "Label", page, hint.empty() ? key : key + "   " + hint, kTop,
                        {0, y - 70}, {840, 50}, 38, kSoftWhite);
    label.align = HAlign::Left;
    label.style = FontStyle::Regular;
    GameObject& box = Box(scene, key, page, kTop, {0, y}, {840, 92});
    Image& look = Panel(box, kCyan, 20);
    look.color = kButtonFill;
    look.glow = 8;
    InputField& field = box.AddComponent<InputField>();
    field.content = InputContent::Decimal;
    // Seen while the field is empty; it points to the page's own LOAD button.
    field.placeholder = "press LOAD";
    field.fontSize = 54;
    return field;
}

// One page: a panel with its title, its fields and its own load and save buttons.
GameObject& TuningPage(Scene& scene, GameObject& screen, int number, const char* title) {
    // The number becomes part of the object names and of the click strings: page 2 calls
    // Settings.LoadSettings2 and Settings.SaveSettings2, so a further page needs its own pair of
    // methods in Settings.
    const std::string n = std::to_string(number);
    // Centred at 1005 and 1150 high, the page spans 430 to 1580, between the tabs, which end at
    // 400, and the hint, which starts at 1595.
    GameObject& page = Box(scene, "Page" + n, screen, kTop, {0, 1005}, {960, 1150});
    Panel(page, kCyan, 44);
    Text& heading = Label(scene, "Title", page, "PAGE " + n + "  ·  " + title, kTop, {0, 70},
                          {900, 80}, 52, kWhite);
    heading.glow = 14;
    heading.glowColor = WithAlpha(kCyan, 0.9f);
    NeonButton(scene, "LoadButton" + n, page, "LOAD", kTop, {-215, 1045}, {380, 120}, kCyan,
               "Settings.LoadSettings" + n, 56);
    NeonButton(scene, "SaveButton" + n, page, "SAVE", kTop, {215, 1045}, {380, 120}, kGreen,
               "Settings.SaveSettings" + n, 56);
    return page;
}

}  // namespace

void BuildDevToolsPart(Scene& scene, const ScreenObjects& screens) {
    scene.CreateObject("FPSDisplay").AddComponent<FPSDisplay>();
    scene.CreateObject("Noclip").AddComponent<Noclip>();
    GameObject& counter = BuildFpsCounter(scene);
    // Players never meet the menu: it is not even built unless the developer asked for it.
    if (scene.engine().config().GetBool(config_keys::kDevMenu, false)) {
        BuildDevMenu(scene, screens, counter);
        // Finds only a handler that is already in the scene, so the part that creates it has to be
        // built before this one. With no handler the menu still works and the debug keys are
        // simply left alone.
        if (auto* handler = scene.FindObjectOfType<CoreButtonHandler>(true))
            handler->debugKeys = true;
    }
}

void BuildTuningScene(Scene& scene) {
    auto& camera = scene.CreateObject("TuningCamera").AddComponent<Camera>();
    camera.clearColor = {0.0f, 0.0f, 0.03f, 1};

    GameObject& screen = Screen(scene, "TuningPage", 0);
    Text& title = Label(scene, "Title", screen, "TUNING", kTop, {0, 130}, {1000, 150}, 120, kWhite);
    title.glow = 30;
    title.glowColor = WithAlpha(kCyan, 0.9f);
    Text& note = Label(scene, "Note", screen, "kept in the saved data; the game does not use them",
                       kTop, {0, 240}, {1000, 60}, 36, kDimText);
    note.style = FontStyle::Regular;

    auto& settings = screen.AddComponent<Settings>();
    for (int k = 1; k <= 3; ++k) {
        // The three tabs sit at x -250, 0 and 250 and share one click string; the argument set
        // below tells Settings.PageNo which page was asked for.
        Button& tab =
            NeonButton(scene, "PageButton" + std::to_string(k), screen, std::to_string(k), kTop,
                       {(k - 2) * 250.0f, 345}, {210, 110}, kCyan, "Settings.PageNo", 64);
        tab.onClickArgument = std::to_string(k);
    }

    const char* const titles[] = {"SPEED", "TURNING", "GAME SPEED"};
    for (int k = 1; k <= 3; ++k) {
        GameObject& page = TuningPage(scene, screen, k, titles[k - 1]);
        settings.pages[k - 1] = &page;
        // Fields go down in steps of 135. Starting from 260, a sixth would be centred at 935 and
        // end at 981, just above the page's buttons, whose top edge is at 985; a seventh would run
        // into them.
        float y = k == 2 ? 235 : 260;
        for (const Settings::Entry& e : Settings::PageEntries(k)) {
            const bool limited = e.key == prefkeys::kGameSpeed;
            // The entry carries a pointer to a Settings member, and the new input field is stored
            // through it. A key added to PageEntries therefore gets its field here with no change
            // to this loop.
            settings.*e.field =
                &TuningField(scene, page, std::string(e.key), limited ? "(−10 to 10)" : "", y);
            y += 135;
        }
        // Hidden only after its fields are in place; all three pages start this way, so opening
        // one does not leave another showing beneath it.
        page.SetActive(false);
    }

    Text& hint = Label(scene, "Hint", screen, "Type \".\" or \",\" for the decimal point.", kTop,
                       {0, 1625}, {1000, 60}, 36, kDimText);
    hint.style = FontStyle::Regular;
    Button& defaults = NeonButton(scene, "DefaultsButton", screen, "DEFAULTS", kTop, {-230, 1760},
                                  {420, 130}, kMagenta, "VirtualButton.Press", 56);
    // The click goes to this very component through the button's target, and the name comes from
    // the constant in Settings, so the two cannot drift apart.
    auto& press = defaults.gameObject().AddComponent<VirtualButton>();
    press.buttonName = std::string(Settings::kDefaultsButton);
    defaults.target = &press;
    NeonButton(scene, "BackButton", screen, "BACK", kTop, {230, 1760}, {420, 130}, kCyan,
               "TuningPageExit.BackToGame", 56);
    // The way back for the input layer: its "StartGame" button loads the game scene.
    scene.CreateObject("MainMenu").AddComponent<MainMenuScript>();

    // The scene's score screen manager opens the page on page 1 when the scene starts.
    scene.CreateObject("ScoreScreen").AddComponent<MenuSceneManager>();
    // Receives the BACK button's click, which names TuningPageExit.BackToGame.
    scene.CreateObject("TuningPageExit").AddComponent<TuningPageExit>();
}

}  // namespace rw
