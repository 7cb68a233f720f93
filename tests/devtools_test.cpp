// The developer tools: the tuning page in its own scene, the two frame-rate displays on a scene of
// their own, and no-clip, the coin and data shortcuts, the keys and the developer menu in the real
// game scene.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "content/Configuration.h"
#include "content/Scenes.h"
#include "devtools/DevMenu.h"
#include "devtools/FPSDisplay.h"
#include "devtools/FpsCounterNew.h"
#include "devtools/Noclip.h"
#include "devtools/NumberText.h"
#include "devtools/Settings.h"
#include "pickups/Coins.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/physics/Colliders.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/ScoreDeneme.h"
#include "shop/BallSelection.h"
#include "shop/CoinCount.h"
#include "track/TrackManager2.h"
#include "ui/CoreButtonHandler.h"

namespace rw {
namespace {

constexpr double kFrame = 1.0 / 60;

// Taps the shown element of that name where a finger would, and lets the frame run.
bool Tap(Engine& engine, const std::string& name) {
    // Works on the laid-out elements, so a name that is not on screen gives false rather than a
    // press. Down and up are queued before the same frame, so one call is a whole click. It
    // returns right after that frame, because the click may have changed the layout or the scene
    // that the loop was walking.
    for (const LaidOutElement& e : engine.ui().Layout(engine.scene())) {
        if (e.object->name() != name) continue;
        const Vec2 at = e.screen.center();
        engine.input().QueuePointer(0, PointerPhase::Down, at);
        engine.input().QueuePointer(0, PointerPhase::Up, at);
        engine.Frame(kFrame);
        return true;
    }
    return false;
}

// Every button under root is bound to an operation the game describes.
void ExpectBound(const GameObject& root) {
    // Walks the transform tree with an explicit stack and does not look at whether an object is
    // active, so buttons on closed pages or menus are checked without opening them.
    std::vector<const GameObject*> open{&root};
    int buttons = 0;
    while (!open.empty()) {
        const GameObject* o = open.back();
        open.pop_back();
        for (const Transform* child : o->transform().children())
            open.push_back(&child->gameObject());
        const auto* b = o->GetComponent<Button>();
        if (!b) continue;
        ++buttons;
        // onClick is split at its first dot: a text "A.B" needs a registered class A that has an
        // operation B. The ASSERTs end this helper, not the calling test, which goes on but is
        // marked as failed.
        const auto dot = b->onClick.find('.');
        ASSERT_NE(dot, std::string::npos) << o->name() << ": " << b->onClick;
        const ClassInfo* info = Registry::Global().Find(b->onClick.substr(0, dot));
        ASSERT_TRUE(info) << o->name() << ": " << b->onClick;
        EXPECT_TRUE(info->FindOperation(b->onClick.substr(dot + 1)))
            << o->name() << ": " << b->onClick;
    }
    // Without this, a subtree that had lost all its buttons would pass.
    EXPECT_GT(buttons, 0) << root.name();
}

class DevToolsTest : public ::testing::Test {
protected:
    // GoogleTest runs this once for each fixture class derived from here, each time on the same
    // global registry, so RegisterGameClasses has to bear being called again in one process.
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }

    Scene& scene() { return engine.scene(); }
    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine.Frame(kFrame);
    }
    // The qualified name is needed because this member hides the free function of the same name.
    bool Tap(const std::string& name) { return rw::Tap(engine, name); }

    // The order of these members matters. The engine is built from the store, so the store must
    // come before it, and the engine is then destroyed first. The log capture comes first and so
    // outlives both.
    log::Capture log{log::Level::Error};
    MemoryStore store;
    Engine engine{store, 7};
};

// ---- Numbers --------------------------------------------------------------------------------

TEST(NumberText, ShowsSevenSignificantDigitsWithTheComma) {
    // The expected texts are those of printf's %.7g with a comma for the point. 1234567 still fits
    // in seven digits; 12345678 does not, so it is rounded and turns to exponent form.
    const std::pair<float, const char*> cases[] = {
        {0.0f, "0"},
        {1.5f, "1,5"},
        {-10.0f, "-10"},
        {0.1f, "0,1"},
        {200.0f, "200"},
        {1234567.0f, "1234567"},
        {1.0f / 3, "0,3333333"},
        {12345678.0f, "1,234568e+07"},
        {0.00001f, "1e-05"},
    };
    for (const auto& [value, shown] : cases) {
        EXPECT_EQ(number_text::FormatFloat(value), shown) << value;
        // Reads the shown text back. Seven digits do not always identify a float exactly, hence
        // the relative tolerance; for 0 the tolerance is 0 and the match must be exact.
        float back = 0;
        std::string why;
        ASSERT_TRUE(number_text::ParseFloat(shown, back, why)) << shown << ": " << why;
        EXPECT_NEAR(back, value, std::abs(value) * 1e-6f) << shown;
    }
}

// ---- Tuning page ----------------------------------------------------------------------------

class TuningPageTest : public DevToolsTest {
protected:
    void SetUp() override {
        RegisterScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow(kTuningScene));
        page = scene().FindObjectOfType<Settings>(true);
        ASSERT_TRUE(page);
    }
    // Finds the field by its storage key on whichever page lists it. Entry::field is a pointer to
    // a member of Settings, and that member is itself a pointer to the input field. An unknown key
    // throws, which fails the test at the misspelt name.
    InputField& Field(std::string_view key) {
        for (int p = 1; p <= 3; ++p)
            for (const Settings::Entry& e : Settings::PageEntries(p))
                if (e.key == key) return *(page->*e.field);
        throw std::logic_error("no field " + std::string(key));
    }
    // The texts come in the order of PageEntries, which the expected lists in the tests rely on.
    std::vector<std::string> Texts(int p) {
        std::vector<std::string> out;
        for (const Settings::Entry& e : Settings::PageEntries(p))
            out.push_back((page->*e.field)->text);
        return out;
    }
    // Writes to the store, not to the fields; the page shows the values once it is loaded.
    void SetAll(int p, float value) {
        for (const Settings::Entry& e : Settings::PageEntries(p)) store.SetFloat(e.key, value);
    }
    void Save(int p) {
        if (p == 1) page->SaveSettings1();
        if (p == 2) page->SaveSettings2();
        if (p == 3) page->SaveSettings3();
    }
    void Load(int p) {
        if (p == 1) page->LoadSettings1();
        if (p == 2) page->LoadSettings2();
        if (p == 3) page->LoadSettings3();
    }
    std::vector<bool> PagesShown() {
        std::vector<bool> out;
        for (GameObject* g : page->pages) out.push_back(g->activeInHierarchy());
        return out;
    }

    Settings* page = nullptr;
};

TEST_F(TuningPageTest, OpensOnPageOneAndValuesNeverSavedLoadAsZero) {
    EXPECT_EQ(page->pageNo, 1) << "the scene's score screen manager chose page 1";
    EXPECT_EQ(PagesShown(), (std::vector<bool>{true, false, false}));
    // Pages 2 and 3 are loaded while page 1 is the one on view: loading fills a page's fields
    // whether or not it is showing.
    for (int p = 1; p <= 3; ++p) {
        Load(p);
        for (const std::string& text : Texts(p)) EXPECT_EQ(text, "0") << "page " << p;
    }
    EXPECT_TRUE(store.All().empty()) << "loading writes nothing";

    ASSERT_TRUE(Tap("PageButton3"));
    EXPECT_EQ(page->pageNo, 3);
    EXPECT_EQ(PagesShown(), (std::vector<bool>{false, false, true}));
    ExpectBound(page->gameObject());
}

// The input layer's "StartGame" button leads from here back to the game scene.
TEST_F(TuningPageTest, TheStartButtonLoadsTheGameScene) {
    engine.input().QueueButtonDown("StartGame");
    // One frame is enough both for the button to be seen and for the scene to change.
    Frames(1);
    EXPECT_EQ(engine.activeScene(), kGameScene);
}

TEST_F(TuningPageTest, StoredValuesTheGameCannotUseLoadAsZeroOrWithinRange) {
    struct Case {
        const char* key;
        StoredValue stored;
        int page;
        const char* shown;
    };
    // NaN, infinities and a value of the wrong type are shown as 0. A finite gameSpeed outside -10
    // to 10 is pulled to the nearer end instead, so 50 shows as 10.
    const Case cases[] = {
        {"forwardSpeedLimit", std::nanf(""), 1, "0"},
        {"coridorTurningSpeed", INFINITY, 2, "0"},
        {"outOfCoridorTurningCoef", -INFINITY, 2, "0"},
        {"coridorTurningSpeedLimit", std::string("7"), 2, "0"},
        {"gameSpeed", 50.0f, 3, "10"},
        {"gameSpeed", -1e30f, 3, "-10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        store.DeleteAll();
        store.Write(c.key, c.stored);
        // Cleared just before the load, so the error looked for below comes from this load. It
        // must name the key in quotes, and clamped values are reported as well as unusable ones.
        log.Clear();
        Load(c.page);
        EXPECT_EQ(Field(c.key).text, c.shown);
        EXPECT_TRUE(log.Contains(log::Level::Error, "\"" + std::string(c.key) + "\""));
    }
}

TEST_F(TuningPageTest, DefaultsFillThePageOnViewAndStoreNothing) {
    // Puts 7.25 under the six keys of page 2, and the next line adds one key of page 1. That makes
    // the 7 stored entries counted further down, where a larger count would mean that the defaults
    // had been saved.
    SetAll(2, 7.25f);
    store.SetFloat("forwardSpeedLimit", 2.5f);
    page->LoadSettings1();
    ASSERT_TRUE(Tap("PageButton2"));
    ASSERT_TRUE(Tap("DefaultsButton"));
    Frames(1);  // the virtual button goes down in the frame after the tap
    EXPECT_EQ(Texts(2), (std::vector<std::string>{"200", "100", "1", "4", "50", "40"}));
    EXPECT_EQ(Field("forwardSpeedLimit").text, "2,5") << "another page is left alone";
    for (const Settings::Entry& e : Settings::PageEntries(2))
        EXPECT_EQ(store.GetFloat(e.key), 7.25f);
    EXPECT_EQ(store.All().size(), 7u);
    // Loading again brings back the stored 7.25, so the defaults lived in the fields alone until a
    // save.
    page->LoadSettings2();
    EXPECT_EQ(Texts(2), std::vector<std::string>(6, "7,25"));

    struct Case {
        int pageNo;
        std::vector<std::string> page1, page2, page3;
    };
    // Page 2 has six fields, pages 1 and 3 one each. The text "x" is a marker that no default
    // produces, so a field still showing it was not touched.
    const std::vector<std::string> untouched(6, "x");
    const Case cases[] = {
        {1, {"3"}, untouched, {"x"}},
        {3, {"x"}, untouched, {"1"}},
        {0, {"x"}, untouched, {"x"}},
        {4, {"x"}, untouched, {"x"}},
    };
    for (const Case& c : cases) {
        for (int p = 1; p <= 3; ++p)
            for (const Settings::Entry& e : Settings::PageEntries(p)) (page->*e.field)->text = "x";
        // Page numbers 0 and 4 are set as well: with no such page, the defaults button has to
        // leave all the fields alone.
        page->PageNo(c.pageNo);
        engine.input().QueueButtonDown("SetDefaults");
        Frames(1);
        EXPECT_EQ(Texts(1), c.page1) << "page " << c.pageNo;
        EXPECT_EQ(Texts(2), c.page2) << "page " << c.pageNo;
        EXPECT_EQ(Texts(3), c.page3) << "page " << c.pageNo;
    }
    EXPECT_EQ(store.All().size(), 7u);
}

TEST_F(TuningPageTest, SavingReadsEitherDecimalPointAndShowsTheComma) {
    struct Case {
        const char* key;
        int page;
        const char* typed;
        float stored;
        const char* shownAfterSave;
        const char* shownAfterLoad;
    };
    // A save swaps dots for commas and otherwise leaves the text as typed; it is the load that
    // rewrites it. So " +2 " stays until the load shows 2, and a gameSpeed of -25 stays on screen
    // although -10 was stored.
    const Case cases[] = {
        {"forwardSpeedLimit", 1, "1.5", 1.5f, "1,5", "1,5"},
        {"forwardSpeedLimit", 1, "1,5", 1.5f, "1,5", "1,5"},
        {"forwardSpeedLimit", 1, "-0.125", -0.125f, "-0,125", "-0,125"},
        {"forwardSpeedLimit", 1, " +2 ", 2.0f, " +2 ", "2"},
        {"forwardSpeedLimit", 1, "2.5e1", 25.0f, "2,5e1", "25"},
        {"forwardSpeedLimit", 1, ",5", 0.5f, ",5", "0,5"},
        {"coridorTurningSpeed", 2, "1,234", 1.234f, "1,234", "1,234"},
        {"gameSpeed", 3, "-25", -10.0f, "-25", "-10"},
        {"gameSpeed", 3, "12", 10.0f, "12", "10"},
        {"gameSpeed", 3, "9.75", 9.75f, "9,75", "9,75"},
    };
    for (const Case& c : cases) {
        // The other fields on the page need a readable number, because a save stops at the first
        // text it cannot read.
        for (const Settings::Entry& e : Settings::PageEntries(c.page)) (page->*e.field)->text = "0";
        Field(c.key).text = c.typed;
        Save(c.page);
        // The fallback of -99 matches none of the expected values, so a key that was not written
        // cannot pass.
        EXPECT_EQ(store.GetFloat(c.key, -99), c.stored) << c.typed;
        EXPECT_EQ(Field(c.key).text, c.shownAfterSave) << c.typed;
        // Emptied first, so the text checked next must have come from the load.
        Field(c.key).text.clear();
        Load(c.page);
        EXPECT_EQ(Field(c.key).text, c.shownAfterLoad) << c.typed;
    }
    EXPECT_FALSE(log.Contains(log::Level::Error, "error")) << "every text was a number";
}

TEST_F(TuningPageTest, TheFieldKeepsEveryKeyTypedAndTheSaveSaysWhatIsWrong) {
    struct Case {
        const char* typed;
        float stored;       // what the save leaves under the key (it held 9)
        const char* shown;  // the field after the save
        const char* says;   // the error, or empty
    };
    const Case cases[] = {
        {"1e3", 1000, "1e3", ""},
        {"-2.5E-1", -0.25f, "-2,5E-1", ""},
        {"1,234.5", 9, "1,234,5", "digit grouping is not accepted"},
        {"1.5.2", 9, "1,5,2", "more than one decimal point"},
        {"+-5", 9, "+-5", "not a number"},
    };
    for (const Case& c : cases) {
        // Stores 9 beforehand; finding 9 after the save shows that a refused text left the old
        // value in place.
        store.SetFloat("forwardSpeedLimit", 9);
        Field("forwardSpeedLimit").text.clear();
        // The input field's object has the same name as its key, so the tap gives it the focus for
        // the typing that follows.
        ASSERT_TRUE(Tap("forwardSpeedLimit"));
        // One key at a time, as a keyboard types.
        for (const char* k = c.typed; *k; ++k) {
            engine.input().QueueText(std::string(1, *k));
            Frames(1);
        }
        // The text still has its dots at this point, since they become commas at the save and not
        // while typing.
        EXPECT_EQ(Field("forwardSpeedLimit").text, c.typed) << "every key stays";
        log.Clear();
        ASSERT_TRUE(Tap("SaveButton1"));
        EXPECT_EQ(store.GetFloat("forwardSpeedLimit"), c.stored) << c.typed;
        EXPECT_EQ(Field("forwardSpeedLimit").text, c.shown) << c.typed;
        // An empty says means the save must log nothing at all. In that branch lines()[0] is read
        // only when the check fails, which is when there is at least one line.
        if (*c.says)
            EXPECT_TRUE(log.Contains(log::Level::Error, c.says)) << c.typed;
        else
            EXPECT_TRUE(log.lines().empty()) << c.typed << ": " << log.lines()[0].text;
    }
}

TEST_F(TuningPageTest, ATextThatIsNoNumberStopsTheSaveAtItsField) {
    struct Case {
        const char* bad;
        const char* says;
    };
    const Case cases[] = {
        {"abc", "not a number"},
        {"", "empty"},
        {"1,234.5", "digit grouping is not accepted"},
        {"1.2.3", "more than one decimal point"},
        {"1 000", "not a number"},
        {"--1", "not a number"},
        {"1e", "exponent has no digits"},
        {"0x10", "not a number"},
        {"inf", "not a number"},
        {"nan", "not a number"},
        {"1e39", "beyond the range"},
    };
    for (const Case& c : cases) {
        SetAll(2, 9);
        // The bad text goes into the third of six fields. The two before it are saved as 1.5 and
        // 2, while the third and the three after it keep the 9 stored above, although the later
        // texts are good numbers.
        const char* typed[] = {"1.5", "2", c.bad, "4.5", "5", "6"};
        int k = 0;
        for (const Settings::Entry& e : Settings::PageEntries(2))
            (page->*e.field)->text = typed[k++];
        log.Clear();
        page->SaveSettings2();

        std::vector<float> stored;
        for (const Settings::Entry& e : Settings::PageEntries(2))
            stored.push_back(store.GetFloat(e.key));
        EXPECT_EQ(stored, (std::vector<float>{1.5f, 2, 9, 9, 9, 9})) << c.bad;
        // Every dot became a comma before the reading began.
        EXPECT_EQ(Texts(2)[0], "1,5");
        // The fourth field was not saved, yet its dot has changed, so the swap covers the whole
        // page before any value is read.
        EXPECT_EQ(Texts(2)[3], "4,5");
        EXPECT_TRUE(
            log.Contains(log::Level::Error, "error: tuning value coridorTurningSpeedConstant"))
            << c.bad;
        EXPECT_TRUE(log.Contains(log::Level::Error, c.says)) << c.bad;
    }
}

// ---- Frame-rate displays --------------------------------------------------------------------

void BuildFrameRateScene(Scene& scene) {
    // The smallest scene that runs both displays. The counter's two texts are linked by hand here,
    // as they must be before the first frame writes to them.
    scene.CreateObject("FPSDisplay").AddComponent<FPSDisplay>();
    GameObject& counter = scene.CreateObject("FpsCounter");
    auto& c = counter.AddComponent<FpsCounterNew>();
    c._fpsText = &scene.CreateObject("FpsText", &counter.transform()).AddComponent<Text>();
    c.recommendationText =
        &scene.CreateObject("Recommendation", &counter.transform()).AddComponent<Text>();
}

class FrameRateTest : public DevToolsTest {
protected:
    void SetUp() override {
        engine.RegisterScene(9, BuildFrameRateScene);
        ASSERT_TRUE(engine.LoadSceneNow(9));
        // The label's expected size follows from this screen: twice 540 is 1080, and 4% of 960 is
        // 38.4, cut to 38 for both the height and the font size.
        engine.ui().SetScreenSize(540, 960);
        display = scene().FindObjectOfType<FPSDisplay>();
        counter = scene().FindObjectOfType<FpsCounterNew>();
    }
    // The immediate-mode label drawn last this frame.
    DrawText Label() {
        // The label is taken to be the last command because it is drawn over the rest. The EXPECT
        // does not stop the helper, so an empty list returns a blank DrawText instead of calling
        // back() on nothing.
        const DrawList& list = engine.ui().BuildDrawList(scene());
        EXPECT_FALSE(list.commands.empty());
        return list.commands.empty() ? DrawText{} : list.commands.back().text;
    }
    FPSDisplay* display = nullptr;
    FpsCounterNew* counter = nullptr;
};

TEST_F(FrameRateTest, TheLabelIsEmptyUntilSwitchedOnAndStaysOn) {
    Frames(3);
    DrawText label = Label();
    EXPECT_EQ(label.text, "");
    EXPECT_EQ(label.rect, (Rect{30, 0, 1080, 38})) << "left 30, twice the width, 4% of the height";
    EXPECT_EQ(label.fontSize, 38);
    EXPECT_EQ(label.align, HAlign::Left);
    EXPECT_EQ(label.valign, VAlign::Top);
    EXPECT_EQ(label.color, (Color{1, 1, 1, 1}));
    EXPECT_EQ(display->deltaTime, 0) << "nothing is averaged while off";

    // Switched twice on purpose: the second call has to leave the display on, so this is not a
    // toggle.
    display->FPSSwitch();
    engine.Frame(0.02);
    display->FPSSwitch();
    EXPECT_TRUE(display->isFPSOn);
    // Each frame moves the average a tenth of the way to its own length.
    EXPECT_NEAR(display->deltaTime, 0.002f, 1e-7f);
    engine.Frame(0.02);
    EXPECT_NEAR(display->deltaTime, 0.0038f, 1e-7f);
    // With these eight, ten frames of 0.02 have passed. Each leaves nine tenths of the remaining
    // gap, so the average is 0.02 * (1 - 0.9^10), about 0.0130.
    for (int k = 0; k < 8; ++k) engine.Frame(0.02);
    EXPECT_NEAR(display->deltaTime, 0.02f * (1 - std::pow(0.9f, 10.0f)), 1e-6f);

    // After 600 frames the earlier 0.02 frames no longer weigh in, and the average has settled at
    // 1/60 s, which is 16.7 ms.
    Frames(600);
    EXPECT_TRUE(display->isFPSOn);
    EXPECT_EQ(display->text, "16.7 ms (60 fps)");
    EXPECT_EQ(Label().text, "16.7 ms (60 fps)");
}

TEST(FPSDisplayFormat, MillisecondsWithOneDecimalAndWholeFrames) {
    // The frame rate comes from the same time as the milliseconds: 0.0211 s is 21.1 ms and 47.4
    // frames a second, shown as 47.
    const std::pair<float, const char*> cases[] = {
        {1.0f / 60, "16.7 ms (60 fps)"},  {0.02f, "20.0 ms (50 fps)"},
        {1.0f / 30, "33.3 ms (30 fps)"},  {0.1f, "100.0 ms (10 fps)"},
        {1.0f / 144, "6.9 ms (144 fps)"}, {0.0211f, "21.1 ms (47 fps)"},
    };
    for (const auto& [dt, shown] : cases) EXPECT_EQ(FPSDisplay::Format(dt), shown) << dt;
}

TEST_F(FrameRateTest, TheCounterSamplesOneFrameASecondAndWarnsUnderFifty) {
    const Color red{1, 0, 0, 1}, cyan{0, 1, 1, 1};
    struct Step {
        double frame;
        const char* shown;
        Color color;
        bool warning;
    };
    // The first frame is sampled at once. The next two bring the time since then to 0.5 and 0.99
    // s, so the text stays; the fourth takes it to 1.01 s and is sampled. After that 0.99 s is
    // again too soon, and the last frame passes the second. What is shown is the length of the
    // sampled frame alone, not an average.
    const Step steps[] = {
        {1.0 / 50, "FPS: 50", cyan, false},  // exactly 50: no warning
        {0.5, "FPS: 50", cyan, false},       // within the second: not sampled
        {0.49, "FPS: 50", cyan, false},
        {1.0 / 49.9, "FPS: 49", red, true},  // 49.9 is cut to 49
        {0.99, "FPS: 49", red, true},
        {1.0 / 60, "FPS: 60", cyan, false},  // a steady 60 reads 60, not 59
    };
    for (const Step& s : steps) {
        engine.Frame(s.frame);
        EXPECT_EQ(counter->_fpsText->text, s.shown) << "after a frame of " << s.frame;
        EXPECT_EQ(counter->_fpsText->color, s.color) << "after a frame of " << s.frame;
        EXPECT_EQ(counter->recommendationText->gameObject().activeSelf(), s.warning)
            << "after a frame of " << s.frame;
    }
}

// ---- The game scene -------------------------------------------------------------------------

class GameSceneTest : public DevToolsTest {
protected:
    // The order matters: the stored values and the developer switch have to be in place before the
    // scene is built, because the scene takes its starting state from them and has no developer
    // menu at all when the switch is off.
    void Load(bool dev, std::initializer_list<std::pair<const char*, StoredValue>> stored = {}) {
        for (const auto& [key, value] : stored) store.Write(key, value);
        engine.config().Set(config_keys::kDevMenu, dev ? "true" : "false");
        RegisterScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
    }
    // These two stored values make the scene open on the main menu; with an empty store it opens
    // on the intro instead.
    void ReturningPlayer(bool dev = false) { Load(dev, {{"IsGameNew", 1}, {"NeonRainbow", 0}}); }

    // Looked up on each call rather than kept, so it is still right after a test loads the scene
    // again.
    CoreButtonHandler& handler() { return *scene().FindObjectOfType<CoreButtonHandler>(true); }
    Top& top() { return *scene().FindObjectOfType<Top>(true); }
    bool Shown(const char* name) {
        // An object that does not exist counts as not shown. Tests that mean absent rather than
        // hidden call Find themselves.
        GameObject* o = scene().Find(name, true);
        return o && o->activeInHierarchy();
    }
    bool IntroShown() { return top().introCanvas->activeInHierarchy(); }
    std::vector<std::string> CoinTexts() {
        std::vector<std::string> out;
        for (CoinCount* c : scene().FindObjectsOfType<CoinCount>(true))
            out.push_back(c->_coinText->text);
        return out;
    }
    void Press(std::initializer_list<Key> keys) {
        // All the keys go down before the same frame, so the game sees them together and their
        // order in the list should not matter.
        for (Key k : keys) engine.input().QueueKeyDown(k);
        engine.Frame(kFrame);
    }
    // A copy of one of the generator's templates where the ball is now.
    void PlaceAtBall(const GameObject* original) {
        ASSERT_TRUE(original);
        // The copy appears on top of the ball, so contact does not depend on what track the
        // generator happened to lay.
        scene().Instantiate(*original, top().transform().position());
    }
};

TEST_F(GameSceneTest, CoinKeysDoNothingForPlayers) {
    ReturningPlayer(false);
    store.SetInt("Coin", 500);
    Press({Key::B});
    Press({Key::N});
    EXPECT_EQ(store.GetInt("Coin", -1), 500);
}

TEST_F(GameSceneTest, KeysNAndBSetTheWalletInTheOrderMNB) {
    ReturningPlayer(true);
    // An empty coins means that the wallet key is missing, which must count as 0: N then gives
    // 100.
    struct Case {
        std::optional<int> coins;
        std::initializer_list<Key> keys;
        int after;
    };
    // With 50 coins, N makes 150 and B then clears it to 0; the other order would end at 100.
    // Close to INT_MAX the sum stops at INT_MAX instead of overflowing.
    const Case cases[] = {
        {std::nullopt, {Key::N}, 100},    {250, {Key::N}, 350},
        {std::nullopt, {Key::B}, 0},      {500, {Key::B}, 0},
        {50, {Key::B, Key::N}, 0},  // N acts before B whatever the order they came in
        {INT_MAX - 5, {Key::N}, INT_MAX},
    };
    for (const Case& c : cases) {
        if (c.coins)
            store.SetInt("Coin", *c.coins);
        else
            store.DeleteKey("Coin");
        Press(c.keys);
        EXPECT_EQ(store.GetInt("Coin", -1), c.after);
        for (const std::string& text : CoinTexts()) EXPECT_EQ(text, std::to_string(c.after));
    }
}

TEST_F(GameSceneTest, KeyMTakesBackTheBoughtBallsAndPutsTheFirstBallOn) {
    Load(true, {{"IsGameNew", 1}, {"PurchasedBalls", std::string("1101")}, {"BallSelection", 3}});
    auto& selection = *scene().FindObjectOfType<BallSelection>(true);
    // Ball 3 must really be on at the start, or ending with ball 0 would prove nothing.
    ASSERT_EQ(selection.ballSelection, 3);
    Press({Key::M});
    EXPECT_FALSE(store.HasKey("PurchasedBalls"));
    EXPECT_EQ(store.GetInt("BallSelection", -1), 0);
    EXPECT_EQ(selection.ballSelection, 0);
    // Besides the stored number, the ball in play must already carry the first ball's mesh,
    // without a reload of the scene.
    EXPECT_EQ(top().gameObject().GetComponent<MeshRenderer>()->mesh,
              selection.balls[0]->GetComponent<MeshRenderer>()->mesh);
}

TEST_F(GameSceneTest, GiveCoinAddsAThousandAndShowsIt) {
    ReturningPlayer();
    store.DeleteKey("Coin");
    // Works with the developer switch off, and a missing wallet counts as 0. The second call shows
    // that it adds to the wallet rather than setting it.
    handler().GiveCoin();
    EXPECT_EQ(store.GetInt("Coin"), 1000);
    handler().GiveCoin();
    EXPECT_EQ(store.GetInt("Coin"), 2000);
    for (const std::string& text : CoinTexts()) EXPECT_EQ(text, "2000");
}

TEST_F(GameSceneTest, ReinstallGameForgetsEverythingAndTheNextStartIsAFirstLaunch) {
    ReturningPlayer();
    store.SetInt("Coin", 40);
    store.SetFloat("gameSpeed", 3);
    ASSERT_FALSE(IntroShown());
    handler().ReinstallGame();
    EXPECT_TRUE(store.All().empty());
    EXPECT_TRUE(Shown("MainMenu")) << "nothing on screen changes";
    // The wiped store takes effect at this load: the running scene keeps its main menu, and the
    // new one starts with the intro.
    ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
    EXPECT_TRUE(IntroShown());
    EXPECT_FALSE(Shown("MainMenu"));
}

TEST_F(GameSceneTest, NoclipLetsTheBallThroughMinesAndCoinsUntilPressedAgain) {
    ReturningPlayer();
    auto& noclip = *scene().FindObjectOfType<Noclip>(true);
    const auto* coins = scene().FindObjectOfType<Coins>(true);
    const auto* track = scene().FindObjectOfType<TrackManager2>(true);
    auto* volume = top().gameObject().GetComponent<SphereCollider>();

    noclip.NoClipSwitch();
    // The field reads false while no-clip is on: it goes with the ball's collider, which is
    // disabled at the same moment, rather than with the mode's name.
    EXPECT_FALSE(noclip.noclip);
    EXPECT_FALSE(volume->enabled);
    handler().StartGameButton();
    // Four seconds of play, so that the ball is well under way before anything is put in its path.
    Frames(240);
    PlaceAtBall(track->coin);
    Frames(5);
    PlaceAtBall(track->mine);
    Frames(60);
    EXPECT_FALSE(top().isDead) << "rolled through the mine";
    EXPECT_EQ(coins->currentCoinCount, 0) << "nothing collected on the way";
    EXPECT_TRUE(top().isGamePlaying);

    // The control half of the test. The same coin and mine templates, placed the same way, now
    // count and kill, so the quiet run above was due to no-clip and not to templates that do
    // nothing.
    noclip.NoClipSwitch();
    EXPECT_TRUE(volume->enabled);
    PlaceAtBall(track->coin);
    Frames(3);
    EXPECT_EQ(coins->currentCoinCount, 1);
    EXPECT_FALSE(top().isDead);
    PlaceAtBall(track->mine);
    Frames(3);
    EXPECT_TRUE(top().isDead);
}

TEST_F(GameSceneTest, WithoutTheDeveloperSwitchThereIsNoMenuToOpen) {
    ReturningPlayer(false);
    EXPECT_FALSE(scene().FindObjectOfType<DevMenu>(true));
    EXPECT_FALSE(scene().Find("DevButton", true));
    EXPECT_FALSE(scene().Find("DevMenu", true));
    // The button press that opens the menu with the switch on must have no effect here, nor create
    // the menu.
    engine.input().QueueButtonDown("DevMenu");
    Frames(2);
    EXPECT_FALSE(scene().Find("DevMenu", true));
    EXPECT_TRUE(Shown("MainMenu"));
    // The switches themselves stay within reach of scripts.
    EXPECT_TRUE(scene().FindObjectOfType<FPSDisplay>(true));
    EXPECT_TRUE(scene().FindObjectOfType<Noclip>(true));
    EXPECT_FALSE(Shown("FpsCounter"));
}

TEST_F(GameSceneTest, TheDeveloperMenuOpensFromTheMenuAndTheChord) {
    ReturningPlayer(true);
    auto& dev = *scene().FindObjectOfType<DevMenu>(true);
    // Checked while the menu is still closed, which works because the walk does not depend on what
    // is shown.
    ExpectBound(*dev.menu);
    EXPECT_FALSE(dev.isOpen());
    ASSERT_TRUE(Shown("DevButton"));

    ASSERT_TRUE(Tap("DevButton"));
    EXPECT_TRUE(dev.isOpen());
    ASSERT_TRUE(Tap("DevGiveCoin"));
    ASSERT_TRUE(Tap("DevNoclip"));
    // One more frame before the status line is compared, so that it can take in both taps.
    Frames(1);
    // The 1000 coins come from the one tap on DevGiveCoin. The TEST figure is a static score that
    // may hold any value here, so the expected text is built from it instead of a fixed number.
    EXPECT_EQ(dev.statusText->text, "COINS 1000   NOCLIP ON\nFPS LABEL OFF   COUNTER OFF   TEST " +
                                        std::to_string(ScoreDeneme::score));
    ASSERT_TRUE(Tap("DevFpsCounter"));
    Frames(2);
    EXPECT_TRUE(Shown("FpsCounter"));
    // The counter's first sample is a frame of 1/60 s, hence exactly 60.
    EXPECT_EQ(scene().FindObjectOfType<FpsCounterNew>()->_fpsText->text, "FPS: 60");

    // Escape closes the menu and does not also leave the game.
    engine.input().QueueKeyDown(Key::Escape);
    Frames(1);
    EXPECT_FALSE(dev.isOpen());
    EXPECT_FALSE(engine.quitRequested());
    EXPECT_TRUE(Shown("MainMenu"));

    // The same virtual button opens the menu and, pressed again, closes it.
    engine.input().QueueButtonDown("DevMenu");
    Frames(1);
    EXPECT_TRUE(dev.isOpen());
    engine.input().QueueButtonDown("DevMenu");
    Frames(1);
    EXPECT_FALSE(dev.isOpen());

    ASSERT_TRUE(Tap("DevButton"));
    // The tap leaves the scene that dev refers to, so dev is not used from here on.
    ASSERT_TRUE(Tap("DevTuningPage"));
    EXPECT_EQ(engine.activeScene(), kTuningScene);
    ASSERT_TRUE(Tap("BackButton"));
    EXPECT_EQ(engine.activeScene(), kGameScene);
    EXPECT_TRUE(Shown("MainMenu"));
}

}  // namespace
}  // namespace rw
