// The menu flow, the settings, the intro and the back button on a small scene of screens around a
// ball controller (no track: the ball only has to switch screens and run states), plus the link
// opener, the splash screen and the virtual start button on scenes of their own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <optional>
#include <string>
#include <vector>

#include "content/Audio.h"
#include "content/Scenes.h"
#include "effects/ThemeSongScript.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/audio/AudioSource.h"
#include "platform/backend/headless/HeadlessHost.h"
#include "platform/render/Components.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "shop/BallChoseSettings.h"
#include "shop/CoinCount.h"
#include "ui/ControlButtonsOrganizer.h"
#include "ui/CoreButtonHandler.h"
#include "ui/GameRestarter.h"
#include "ui/GyroSaver.h"
#include "ui/GyroSlider.h"
#include "ui/HyperLink.h"
#include "ui/IntroSettingsScript.h"
#include "ui/JumpButtonScript.h"
#include "ui/MainMenuScript.h"
#include "ui/NavigationBarBackToMainMenu.h"
#include "ui/NavigationBarHighScore.h"
#include "ui/NavigationBarPause.h"
#include "ui/NavigationBarQuit.h"
#include "ui/PrefKeys.h"
#include "ui/SplashScript.h"

namespace rw {
namespace {

// The frame step in seconds. The Seconds helpers of the first two fixtures turn a duration into
// frames by multiplying by 60, so this value and that factor have to change together: Seconds(3.1)
// runs 186 frames. The splash tests use their own step of 1/16 s.
constexpr double kFrame = 1.0 / 60;

// Notes when its object is shown.
class ShownProbe : public Behaviour {
public:
    // Points to a flag outside the scene, so the answer can still be read after the probe's scene
    // has been replaced by another.
    bool* shown = nullptr;
    void OnEnable() override {
        // The pointer is set after AddComponent has returned, so an enable that comes before that
        // finds it null and records nothing.
        if (shown) *shown = true;
    }
};

// Remembers every key deleted, in order.
class RecordingStore final : public KeyValueStore {
public:
    std::optional<StoredValue> Read(std::string_view key) const override { return inner.Read(key); }
    void Write(std::string_view key, const StoredValue& value) override { inner.Write(key, value); }
    void DeleteKey(std::string_view key) override {
        // Noted before the delete is passed on and without asking whether the key exists. The list
        // therefore holds the requests in call order, including those for keys that were not
        // stored.
        deleted.emplace_back(key);
        inner.DeleteKey(key);
    }
    // Passed straight on without an entry in the deleted list, so a wipe of the whole store cannot
    // be seen there.
    void DeleteAll() override { inner.DeleteAll(); }
    std::vector<StoredEntry> All() const override { return inner.All(); }

    MemoryStore inner;
    std::vector<std::string> deleted;
};

// A null parent makes a root object, and a null tag leaves the object's tag alone. The screens are
// built with both a name and a tag, which often differ: RunDisplay carries the tag CanvasOthers.
GameObject& Make(Scene& scene, const char* name, GameObject* parent = nullptr,
                 const char* tag = nullptr) {
    GameObject& o = scene.CreateObject(name, parent ? &parent->transform() : nullptr);
    if (tag) o.SetTag(tag);
    return o;
}

// Every screen the ball switches between, the settings rows, the intro's pages, the in-run
// controls, a shop, coin displays, the music player, the back-button handlers and the ball.
void BuildScreens(Scene& scene) {
    GameObject& menu = Make(scene, "Menu", nullptr, "Menu");
    GameObject& settings = Make(scene, "Settings", nullptr, "Settings");
    GameObject& shop = Make(scene, "Shop", nullptr, "Shop");
    GameObject& highScore = Make(scene, "HighScore", nullptr, "HighScore");
    GameObject& pause = Make(scene, "InGamePause", nullptr, "InGamePause");
    GameObject& others = Make(scene, "RunDisplay", nullptr, "CanvasOthers");
    Make(scene, "ScoreAndJump", nullptr, "SkorVeZıplama");
    // Unlike the screens above, the intro gets no tag. The ball is handed it directly through
    // introCanvas further down.
    GameObject& intro = Make(scene, "Intro");

    auto& pages = intro.AddComponent<IntroSettingsScript>();
    pages.introSettings = {&Make(scene, "Page0", &intro), &Make(scene, "Page1", &intro)};
    // The intro opens on its first page. NextButton is what swaps the two, so starting with both
    // active would show them on top of each other.
    pages.introSettings[1]->SetActive(false);
    // The order matters: the first block belongs to the buttons choice and the second to tilt.
    // ChooseButtons leaves ButtonsBlock on and TiltBlock off, and ChooseGyro the reverse.
    pages.blackBlocks = {&Make(scene, "ButtonsBlock", pages.introSettings[1]),
                         &Make(scene, "TiltBlock", pages.introSettings[1])};

    // The three controls depend on the steering in use. With tilt on, just the big jump button is
    // active; with tilt off, the small jump button and the steering slider replace it.
    auto& controls = others.AddComponent<ControlButtonsOrganizer>();
    controls._slider = &Make(scene, "SteeringSlider", &others);
    controls.buttonSmall = &Make(scene, "JumpSmall", &others);
    controls.buttonBig = &Make(scene, "JumpBig", &others);

    GameObject& sensitivity = Make(scene, "Sensitivity", &settings);
    auto& slider = sensitivity.AddComponent<Slider>();
    // The slider holds an exponent, not the sensitivity itself: the factor is 4 to the power of
    // the value. So -1 gives 0.25, 0 gives 1, 0.5 gives 2 and 1 gives 4, and the neutral factor
    // sits in the middle of the range.
    slider.minValue = -1;
    slider.maxValue = 1;
    sensitivity.AddComponent<GyroSlider>().gyroSlider = &slider;
    // The saver is the part that writes the sensitivity to the store. Moving the slider changes
    // the factor in use but leaves the stored one as it was.
    sensitivity.AddComponent<GyroSaver>();

    GameObject& shopBall = Make(scene, "ShopBall");
    auto& balls = shop.AddComponent<BallChoseSettings>();
    balls.balls = {&shopBall};
    // Prices go with the balls by position, so both lists need the same length. The single ball
    // costs nothing.
    balls.ballPrices = {0};
    // One coin display on each of two screens. The fresh-install test expects the button handler
    // to have found exactly these two, so another display here changes that count.
    for (GameObject* screen : {&menu, &shop}) {
        GameObject& coins = Make(scene, "Coins", screen);
        coins.AddComponent<Text>();
        coins.AddComponent<CoinCount>();
    }

    // The pause key is made before the settings screen's: in one frame it runs first, so a key
    // that both took would pause and resume at once.
    Make(scene, "PauseKey", &pause).AddComponent<NavigationBarPause>();
    Make(scene, "ResumeKey", &settings).AddComponent<NavigationBarBackToMainMenu>();
    Make(scene, "DeathKey", &highScore).AddComponent<NavigationBarHighScore>();
    Make(scene, "QuitKey", &menu).AddComponent<NavigationBarQuit>();

    GameObject& middle = Make(scene, "middle");
    GameObject& ball = Make(scene, "Ball", nullptr, "Player");
    ball.AddComponent<AudioSource>();
    ball.AddComponent<MeshRenderer>();
    Top& top = ball.AddComponent<Top>();
    top.middle = &middle;
    top.left = &Make(scene, "left", &middle);
    top.right = &Make(scene, "right", &middle);
    // Completes the ball's links to the scene. They are set while the scene is still being built,
    // before the tests run any frame.
    top.introCanvas = &intro;

    // The music player comes from the game's own content code rather than being put together here.
    // The tests find it by its Music tag and read the playing song from its AudioSource.
    BuildMusicPlayer(scene);

    auto& handler = Make(scene, "CoreButtonHandler").AddComponent<CoreButtonHandler>();
    // In each of these pairs the first object is the mark for on and the second the mark for off.
    // Swapping them would make the settings show the opposite of what is stored.
    handler.musicTick = {&Make(scene, "MusicOn", &settings), &Make(scene, "MusicOff", &settings)};
    handler.gameSoundsTick = {&Make(scene, "SoundOn", &settings),
                              &Make(scene, "SoundOff", &settings)};
    handler.gyroText = {&Make(scene, "TiltOn", &settings), &Make(scene, "TiltOff", &settings)};
    // Covers the sensitivity row while tilt is off, when the sensitivity has no use.
    handler.sensitivityBlockImage =
        &Make(scene, "SensitivityBlock", &settings).AddComponent<Image>();
    handler.resetDataWarning = &Make(scene, "ResetDialog", &settings);
    handler.resetDataWarning->SetActive(false);
    // Built again on every load of the scene, yet the restart test expects to find exactly one
    // after a reload.
    Make(scene, "GameRestarter").AddComponent<GameRestarter>();
}

// Object names, not tags. Shown() reports in this order, so an expected list with several screens
// has to follow it: InGamePause comes before RunDisplay, and RunDisplay before ScoreAndJump.
const char* const kScreens[] = {"Menu",        "Settings",   "Shop",         "HighScore",
                                "InGamePause", "RunDisplay", "ScoreAndJump", "Intro"};

// Runs the hand-built scene on a recording store. Loading is left to each test instead of a SetUp,
// because the stored values have to be in place before the scene starts and reads them. After that
// a test presses buttons through the handler, steps frames and compares the shown screens, the
// song and the store.
class ScreensTest : public ::testing::Test {
protected:
    void Load(std::initializer_list<std::pair<const char*, StoredValue>> stored = {}) {
        // Has to come before the load: the music, the ball's volume and the choice between intro
        // and menu are settled from the store as the scene starts.
        for (const auto& [key, value] : stored) store.Write(key, value);
        // Registered as a builder, so a restart or a second LoadSceneNow(1) makes a new set of
        // objects while the store keeps its contents.
        engine.RegisterScene(1, BuildScreens);
        ASSERT_TRUE(engine.LoadSceneNow(1));
    }
    void ReturningPlayer() { Load({{"IsGameNew", 1}}); }

    // The helpers below look their object up on every call. A restart replaces the whole scene,
    // and a reference kept from before it would point at an object that is gone.
    Scene& scene() { return engine.scene(); }
    // Searches hidden objects too and dereferences the result at once, so the name must exist in
    // the scene.
    GameObject& Obj(const char* name) { return *scene().Find(name, true); }
    // Reads the object's own switch, whatever its parents do. That lets a test check the marks in
    // the settings, or the in-run controls, while their screen is hidden. Shown() asks the other
    // question, whether the object can really be seen.
    bool On(const char* name) { return Obj(name).activeSelf(); }
    CoreButtonHandler& handler() { return *scene().FindObjectOfType<CoreButtonHandler>(true); }
    Top& top() { return *scene().FindObjectOfType<Top>(true); }
    GyroSlider& sensitivity() { return *scene().FindObjectOfType<GyroSlider>(true); }
    Slider& slider() { return *sensitivity().gyroSlider; }
    GameObject& music() { return *scene().FindWithTag("Music", true); }
    std::string Song() { return music().GetComponent<AudioSource>()->clip; }
    float BallVolume() { return Obj("Ball").GetComponent<AudioSource>()->volume; }

    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const char* name : kScreens)
            if (Obj(name).activeInHierarchy()) out.emplace_back(name);
        return out;
    }
    using Screens = std::vector<std::string>;

    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine.Frame(kFrame);
    }
    // Rounded rather than cut off, so a product that lands just under a whole number does not lose
    // a frame.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }
    void Escape() {
        // The key is queued first and taken by the frame that follows, so one call is one press
        // seen in one frame.
        engine.input().QueueKeyDown(Key::Escape);
        engine.Frame(kFrame);
    }
    // A started run past its 3-second start-up.
    void Running() {
        handler().StartGameButton();
        // A tenth of a second, or 6 frames, beyond the start-up.
        Seconds(3.1);
    }
    // The fallback is a number no test stores, so a missing key cannot pass for a stored 0 or 1.
    int Int(const char* key) { return store.GetInt(key, -99); }

    // The ball, with no track or score here, says so at every load.
    log::Capture quiet{log::Level::Error};
    RecordingStore store;
    // Declared after the store because it is built on a reference to it. Members are destroyed in
    // reverse order, so the engine goes first and the store outlives it.
    Engine engine{store};
};

TEST_F(ScreensTest, TheFirstRunFlagDecidesBetweenIntroAndMenu) {
    struct Case {
        std::optional<int> isGameNew;
        Screens shown;
        const char* song;
    };
    // The flag is not a plain zero or non-zero check: 2 still opens the intro, while 5 opens the
    // menu just as 1 does. With the intro no song has been picked, so the clip is empty.
    const Case cases[] = {
        {std::nullopt, {"Intro"}, ""},
        {2, {"Intro"}, ""},
        {1, {"Menu"}, "Menusong"},
        {5, {"Menu"}, "Menusong"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.isGameNew ? std::to_string(*c.isGameNew) : "missing");
        // Each case has its own store and engine. The scene start writes settings, and in a shared
        // store the next case would no longer be a fresh install.
        RecordingStore fresh;
        if (c.isGameNew) fresh.SetInt("IsGameNew", *c.isGameNew);
        Engine e{fresh};
        e.RegisterScene(1, BuildScreens);
        ASSERT_TRUE(e.LoadSceneNow(1));
        // Repeats the loop of Shown(), which reads the fixture's engine and not the one made for
        // this case.
        std::vector<std::string> shown;
        for (const char* name : kScreens)
            if (e.scene().Find(name, true)->activeInHierarchy()) shown.emplace_back(name);
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(e.scene().FindWithTag("Music", true)->GetComponent<AudioSource>()->clip, c.song);
        // Whatever opens, the scene start has written the settings of a fresh install.
        for (const char* key : {"MusicOn", "GameSoundOn", "GyroEnabled"})
            EXPECT_EQ(fresh.GetInt(key, -1), 1) << key;
        // The fallback of -1 tells a written 0 from a key that was not written.
        EXPECT_EQ(fresh.GetInt("Coin", -1), 0);
    }
}

TEST_F(ScreensTest, AFreshInstallShowsEverySettingOn) {
    ReturningPlayer();
    EXPECT_EQ(handler().coinCount.size(), 2u) << "found while every screen still showed";
    handler().GoToSettingsButton();
    EXPECT_EQ(Shown(), Screens{"Settings"});
    EXPECT_TRUE(On("MusicOn") && !On("MusicOff"));
    EXPECT_TRUE(On("SoundOn") && !On("SoundOff"));
    EXPECT_TRUE(On("TiltOn") && !On("TiltOff"));
    EXPECT_FALSE(On("SensitivityBlock"));
    EXPECT_EQ(BallVolume(), 1);
    EXPECT_EQ(slider().value(), 0);
    EXPECT_EQ(sensitivity().GetGyroSensitivity(), 1.0f);
}

TEST_F(ScreensTest, PauseAndResumeKeepTheRunMusic) {
    ReturningPlayer();
    Running();
    EXPECT_EQ(Song(), "Gamesong");
    handler().InGamePause();
    EXPECT_EQ(Shown(), Screens{"Settings"});
    EXPECT_TRUE(handler().isGamePaused);
    // A paused run has isDead set as well, so that flag alone does not tell a pause from a death.
    // Code that needs the difference has to look at isGamePaused too.
    EXPECT_TRUE(top().isDead);
    EXPECT_EQ(Song(), "Gamesong");

    handler().BackToMainMenu();
    EXPECT_FALSE(handler().isGamePaused);
    EXPECT_FALSE(top().isDead);
    EXPECT_TRUE(top().isGamePlaying);
    // These three together are what a run shows once its start-up is over.
    EXPECT_EQ(Shown(), (Screens{"InGamePause", "RunDisplay", "ScoreAndJump"}));
    EXPECT_EQ(Song(), "Gamesong");
}

TEST_F(ScreensTest, SettingsFromTheMenuReturnToTheMenuAndTheShopLeavesTheMusic) {
    ReturningPlayer();
    handler().GoToSettingsButton();
    EXPECT_EQ(Song(), "Menusong");
    handler().BackToMainMenu();
    EXPECT_EQ(Shown(), Screens{"Menu"});
    EXPECT_EQ(Song(), "Menusong");
    EXPECT_FALSE(top().isGamePlaying);

    // The game song is put on first on purpose. With the menu song playing, a shop that picked the
    // menu song would look the same as one that leaves the music alone.
    music().GetComponent<ThemeSongScript>()->PickSong("GameMusic");
    handler().GoToShopping();
    EXPECT_EQ(Shown(), Screens{"Shop"});
    EXPECT_EQ(Song(), "Gamesong") << "the shop picks no song";
}

TEST_F(ScreensTest, ARestartStartsTheNextRunOnceAndOnlyOnce) {
    ReturningPlayer();
    Running();
    top().Dead();
    // Both presses fall before the frame's end, so they meet the same pending load. The second
    // must neither start another run nor leave a request behind for a later load.
    handler().RestartButton();
    handler().RestartButton();
    Frames(1);  // the load comes at the frame's end
    EXPECT_TRUE(top().isGamePlaying) << "the new scene's run started without the menu";
    // InGamePause is missing because the new run is one frame old and still in its start-up, when
    // the pause control stays hidden.
    EXPECT_EQ(Shown(), (Screens{"RunDisplay", "ScoreAndJump"}));
    EXPECT_EQ(Song(), "Gamesong");
    EXPECT_EQ(scene().FindObjectsOfType<GameRestarter>(true).size(), 1u);

    // Loads the scene again with no button pressed. A restart request left over from the double
    // press would start a run here instead of showing the menu.
    ASSERT_TRUE(engine.LoadSceneNow(1));
    EXPECT_FALSE(top().isGamePlaying) << "two presses answer once";
    EXPECT_EQ(Shown(), Screens{"Menu"});

    Running();
    // Leaving a run by this button reloads the scene as well, but without asking for a new run, so
    // the menu stays up.
    handler().LoadMainMenu();
    Frames(1);
    EXPECT_FALSE(top().isGamePlaying);
    EXPECT_EQ(Shown(), Screens{"Menu"});
    EXPECT_EQ(Song(), "Menusong");
}

TEST_F(ScreensTest, TheDataResetDeletesItsSixKeysInOrderAndRedraws) {
    // The sound flags start at 0 so that their return to 1 proves the reset reached them.
    // GyroEnabled starts at 0 for the opposite reason: it must still be 0 afterwards. The coins
    // and the purchases also have to survive.
    Load({{"IsGameNew", 1},
          {"MusicOn", 0},
          {"GameSoundOn", 0},
          {"GyroEnabled", 0},
          {"gyroSensitivity", 4.0f},
          {"BallSelection", 0},
          {"highScorePS", 900},
          {"currentScorePS", 5},
          {"Coin", 50},
          {"PurchasedBalls", std::string("1")},
          {"NeonRainbow", 1}});
    EXPECT_FALSE(music().activeSelf());
    Running();
    handler().InGamePause();
    // The stored factor 4 is the slider's upper end, since 4 to the power of 1 is 4. After the
    // reset the same slider must stand at 0.
    EXPECT_EQ(slider().value(), 1);
    EXPECT_FALSE(On("MusicOn"));

    handler().ResetDataButton();
    EXPECT_TRUE(On("ResetDialog"));
    handler().DeclineResetData();
    EXPECT_FALSE(On("ResetDialog"));
    // Opening the dialog and declining it must not have asked for a single delete.
    EXPECT_TRUE(store.deleted.empty());

    handler().ResetDataButton();
    handler().AcceptResetData();
    // Compares order as well as content. GyroEnabled and Coin are absent from the list, which is
    // why both keep their values further down.
    EXPECT_EQ(store.deleted,
              (std::vector<std::string>{"BallSelection", "currentScorePS", "highScorePS",
                                        "gyroSensitivity", "MusicOn", "GameSoundOn"}));
    EXPECT_FALSE(On("ResetDialog"));
    // The redraw writes the sound settings again, on.
    EXPECT_EQ(Int("MusicOn"), 1);
    EXPECT_EQ(Int("GameSoundOn"), 1);
    EXPECT_TRUE(music().activeSelf());
    EXPECT_TRUE(On("MusicOn") && On("SoundOn"));
    EXPECT_EQ(BallVolume(), 1);
    EXPECT_EQ(slider().value(), 0);
    EXPECT_EQ(sensitivity().GetGyroSensitivity(), 1.0f);
    EXPECT_FALSE(store.HasKey("gyroSensitivity")) << "the slider stores only through the saver";
    // What a reset keeps.
    EXPECT_EQ(Int("Coin"), 50);
    EXPECT_EQ(store.GetString("PurchasedBalls"), "1");
    EXPECT_EQ(Int("IsGameNew"), 1);
    EXPECT_EQ(Int("GyroEnabled"), 0);
    EXPECT_TRUE(On("TiltOff") && On("SensitivityBlock"));
    EXPECT_EQ(Int("NeonRainbow"), 0) << "written by the run's start, not touched by the reset";
    // Made from the pause screen: the settings with the menu song, and back still resumes.
    EXPECT_EQ(Shown(), Screens{"Settings"});
    EXPECT_EQ(Song(), "Menusong");
    handler().BackToMainMenu();
    EXPECT_FALSE(top().isDead);
    EXPECT_EQ(Song(), "Gamesong");
}

TEST_F(ScreensTest, StoredSoundSettingsApplyFromSceneStartAndTheSwitchesFlipThem) {
    Load({{"IsGameNew", 1}, {"MusicOn", 0}, {"GameSoundOn", 0}});
    EXPECT_EQ(BallVolume(), 0) << "silent before the settings are ever opened";
    EXPECT_FALSE(music().activeSelf());
    // The marks are already right while the settings screen is still hidden, because On reads
    // their own switch.
    EXPECT_TRUE(!On("SoundOn") && On("SoundOff"));

    handler().GoToSettingsButton();
    handler().GameSoundsSwitch();
    EXPECT_EQ(Int("GameSoundOn"), 1);
    EXPECT_EQ(BallVolume(), 1);
    EXPECT_TRUE(On("SoundOn") && !On("SoundOff"));
    handler().MusicSwitch();
    EXPECT_EQ(Int("MusicOn"), 1);
    // Music is turned on and off by activating the player object, while the game sounds go through
    // the ball's volume.
    EXPECT_TRUE(music().activeSelf());
    EXPECT_TRUE(On("MusicOn") && !On("MusicOff"));
    handler().MusicSwitch();
    EXPECT_EQ(Int("MusicOn"), 0);
    EXPECT_FALSE(music().activeSelf());
}

TEST_F(ScreensTest, SwitchingTiltOffDuringAPauseFlipsTheInRunControls) {
    ReturningPlayer();
    Running();
    EXPECT_TRUE(top().isGyroEnabled);
    EXPECT_TRUE(On("JumpBig") && !On("JumpSmall") && !On("SteeringSlider"));
    handler().InGamePause();
    EXPECT_TRUE(handler().isGyro);
    handler().GyroSwitch();
    EXPECT_EQ(Int("GyroEnabled"), 0);
    EXPECT_TRUE(On("SensitivityBlock"));
    EXPECT_TRUE(!On("TiltOn") && On("TiltOff"));
    // The controls change over at once, although the run display that holds them is hidden by the
    // pause. They are ready when the run resumes.
    EXPECT_TRUE(!On("JumpBig") && On("JumpSmall") && On("SteeringSlider"));
    handler().BackToMainMenu();
    EXPECT_FALSE(top().isGyroEnabled) << "the run resumes steered by the slider";
}

TEST_F(ScreensTest, TheSensitivityIsStoredOnlyWhenSaved) {
    Load({{"IsGameNew", 1}, {"gyroSensitivity", 4.0f}});
    // Opens and closes the settings five times. If opening added a listener each time, the count
    // after the loop would be 6 instead of 1.
    for (int k = 0; k < 5; ++k) {
        handler().GoToSettingsButton();
        handler().BackToMainMenu();
    }
    handler().GoToSettingsButton();
    EXPECT_EQ(slider().onValueChanged.size(), 1u) << "one listener however often it opens";
    EXPECT_FLOAT_EQ(slider().value(), 1);
    EXPECT_FLOAT_EQ(sensitivity().GetGyroSensitivity(), 4);

    // The lower end gives a factor of 0.25 at once, while the store still holds 4. Closing without
    // saving therefore drops the change.
    slider().SetValue(-1);
    EXPECT_FLOAT_EQ(sensitivity().GetGyroSensitivity(), 0.25f);
    handler().BackToMainMenu();
    EXPECT_EQ(store.GetFloat("gyroSensitivity"), 4.0f);
    handler().GoToSettingsButton();
    EXPECT_FLOAT_EQ(slider().value(), 1) << "reopening puts the slider back";

    // Half way up is 4 to the power of 0.5, which is 2, and this time the saver is called to store
    // it.
    slider().SetValue(0.5f);
    scene().FindObjectOfType<GyroSaver>(true)->SaveGyroSettings();
    EXPECT_FLOAT_EQ(store.GetFloat("gyroSensitivity"), 2);
}

TEST_F(ScreensTest, AnUnusableStoredSensitivityShowsTheNeutralFactor) {
    // The slider can only stand for a finite factor above zero, which rules out the first four.
    // The last is a whole number stored as an integer, where a float is expected.
    const StoredValue bad[] = {std::numeric_limits<float>::quiet_NaN(),
                               std::numeric_limits<float>::infinity(), 0.0f, -2.0f, 3};
    ReturningPlayer();
    for (const StoredValue& value : bad) {
        // Written with the scene already running. Opening the settings reads the store afresh, so
        // no reload is needed between the values.
        store.Write("gyroSensitivity", value);
        // A new capture for each value, so the message about one value cannot satisfy the check
        // for the next.
        log::Capture log(log::Level::Error);
        handler().GoToSettingsButton();
        EXPECT_EQ(slider().value(), 0);
        EXPECT_EQ(sensitivity().GetGyroSensitivity(), 1.0f);
        EXPECT_EQ(store.GetFloat("gyroSensitivity"), 1.0f) << "stored as the ball stores it";
        EXPECT_TRUE(log.Contains(log::Level::Error, "gyroSensitivity"));
    }
}

TEST_F(ScreensTest, TheIntroStoresEachChoiceAtOnceAndEndsOnTheMenu) {
    Load();
    // Stays valid through the choices because they all happen in one scene. The reload at the end
    // replaces that scene, and the reference is not used after it.
    auto& intro = *scene().FindObjectOfType<IntroSettingsScript>(true);
    intro.NextButton();
    EXPECT_TRUE(!On("Page0") && On("Page1"));

    intro.ChooseButtons();
    EXPECT_EQ(Int("GyroEnabled"), 0);
    EXPECT_TRUE(On("ButtonsBlock") && !On("TiltBlock"));
    EXPECT_TRUE(!On("JumpBig") && On("JumpSmall") && On("SteeringSlider"));
    intro.ChooseGyro();
    EXPECT_EQ(Int("GyroEnabled"), 1);
    EXPECT_TRUE(!On("ButtonsBlock") && On("TiltBlock"));
    EXPECT_TRUE(On("JumpBig") && !On("JumpSmall") && !On("SteeringSlider"));
    EXPECT_FALSE(store.HasKey("IsGameNew")) << "leaving now would bring the intro back";

    intro.IntroFinished();
    EXPECT_EQ(Int("IsGameNew"), 1);
    EXPECT_EQ(Shown(), Screens{"Menu"});
    EXPECT_EQ(Song(), "Menusong");
    // Loads once more to prove that the stored flag, and not just the current state of the
    // screens, keeps the intro away.
    ASSERT_TRUE(engine.LoadSceneNow(1));
    EXPECT_EQ(Shown(), Screens{"Menu"});
}

TEST_F(ScreensTest, FinishingTheIntroWithoutAChoiceLeavesTiltOn) {
    Load();
    EXPECT_EQ(Int("GyroEnabled"), 1) << "written by the first layout of the controls";
    // The scene start has already written a 1 here. Without this delete the check below would pass
    // on that old value even if finishing the intro stored nothing.
    store.DeleteKey("GyroEnabled");
    scene().FindObjectOfType<IntroSettingsScript>(true)->IntroFinished();
    EXPECT_EQ(Int("GyroEnabled"), 1);
    Running();
    EXPECT_TRUE(top().isGyroEnabled);
}

TEST_F(ScreensTest, TheBackButtonActsOnlyOnTheScreenThatShows) {
    ReturningPlayer();
    handler().StartGameButton();
    Seconds(1);
    Escape();  // during the start-up the pause control is hidden
    EXPECT_FALSE(handler().isGamePaused);
    // With the first second and the frame of the key press this makes 193 frames, or about 3.2 s,
    // just past the 3-second start-up.
    Seconds(2.2);

    // Goes round twice, so that anything the first pause and resume leave behind shows up in the
    // second.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Escape();
        EXPECT_TRUE(handler().isGamePaused) << "one press pauses, and does not resume too";
        EXPECT_EQ(Shown(), Screens{"Settings"});
        Escape();
        EXPECT_FALSE(handler().isGamePaused);
        EXPECT_FALSE(top().isDead);
    }

    top().Dead();
    // The high score screen comes up some time after the death, so the test waits before it looks.
    Seconds(1.1);
    EXPECT_EQ(Shown(), Screens{"HighScore"});
    Escape();
    EXPECT_FALSE(top().isDead) << "a new game scene";
    EXPECT_EQ(Shown(), Screens{"Menu"});
    // The new scene opens on the menu, which has a back-button handler of its own. The press that
    // left the death screen must not quit the game as well.
    EXPECT_FALSE(engine.quitRequested());

    Escape();
    EXPECT_TRUE(engine.quitRequested());
}

// ---- The game's own screens, laid out on the reference screen ---------------------------------

class GameScreensTest : public ::testing::Test {
protected:
    // Runs once for the whole suite, before its first test, because the registry is shared by the
    // process while the fixture is made anew for each test.
    static void SetUpTestSuite() { RegisterGameClasses(Registry::Global()); }
    void SetUp() override {
        // Stored before the load so that each test starts on the menu and not in the intro.
        store.SetInt("IsGameNew", 1);
        // With the window at the reference size, a measured pixel is the same as a unit of the
        // layout, so rectangles can be compared with the reference width and height directly.
        engine.ui().SetScreenSize(static_cast<int>(kReferenceWidth),
                                  static_cast<int>(kReferenceHeight));
        RegisterScenes(engine);
        ASSERT_TRUE(engine.LoadSceneNow(kGameScene));
    }

    Scene& scene() { return engine.scene(); }
    Top& top() { return *scene().FindObjectOfType<Top>(true); }
    CoreButtonHandler& handler() { return *scene().FindObjectOfType<CoreButtonHandler>(true); }
    void Seconds(double s) {
        for (long k = std::lround(s * 60); k > 0; --k) engine.Frame(kFrame);
    }
    // A shown object (or with hidden, any) by its path of names from a root, "Screen/Child".
    GameObject* At(const std::string& path, bool hidden = false) {
        GameObject* o = nullptr;
        std::size_t from = 0;
        // Takes one name per round. For "Settings/Panel" the first round reads up to the slash at
        // 8 and goes on from 9; the second finds no slash, so the path's length of 14 ends the
        // name, and 15 ends the loop.
        while (from <= path.size()) {
            const std::size_t to = std::min(path.find('/', from), path.size());
            const std::string name = path.substr(from, to - from);
            GameObject* next = nullptr;
            if (!o) {
                next = scene().Find(name, hidden);
            } else {
                // The loop does not stop at a match, so of several children with the same name the
                // last one wins.
                for (Transform* c : o->transform().children())
                    if (c->gameObject().name() == name &&
                        (hidden || c->gameObject().activeInHierarchy()))
                        next = &c->gameObject();
            }
            if (!next) return nullptr;
            o = next;
            from = to + 1;
        }
        return o;
    }
    // Where a shown element is, in pixels of the reference-sized window.
    Rect Place(const std::string& path) {
        Rect r;
        const GameObject* o = At(path);
        // An EXPECT, because an ASSERT can be used just in functions that return nothing. When the
        // element is not shown, the test is marked as failed and goes on with a default rectangle.
        EXPECT_TRUE(o && engine.ui().ScreenRect(*o, r)) << path << " is not shown";
        return r;
    }
    // The shapes drawn this frame that can be seen and lie inside the area, the screen-wide dim
    // layers aside.
    int VisibleShapesIn(const Rect& area) {
        int n = 0;
        for (const DrawCommand& c : engine.ui().BuildDrawList(scene()).commands) {
            if (c.kind != DrawCommand::Kind::Shape || c.shape.rect.w >= kReferenceWidth) continue;
            // A shape counts as seen by its fill or by its outline, so a box with a clear fill but
            // a drawn border is still found.
            const bool seen = c.shape.color.a > 0.01f ||
                              (c.shape.outlineWidth > 0 && c.shape.outlineColor.a > 0.01f);
            // The centre decides, not an overlap: a large card that merely reaches into the area
            // is not counted.
            if (seen && area.Contains(c.shape.rect.center())) ++n;
        }
        return n;
    }

    log::Capture quiet{log::Level::Error};
    MemoryStore store;
    Engine engine{store, 3};
};

TEST_F(GameScreensTest, TheDeathScreenAfterARevivePutsNothingWhereTheOfferWas) {
    handler().StartGameButton();
    Seconds(4);
    top().Dead();
    Seconds(1.1);
    // Measured now, while the offer is on the screen. The second death screen has no offer to ask
    // for its place.
    const Rect slot = Place("HighScore/ReviveOffer");
    // Also shows that the counter finds shapes here at all, without which the zero further down
    // would mean little.
    EXPECT_GT(VisibleShapesIn(slot), 0) << "the first death screen shows the offer";

    top().Resurrect();
    Seconds(4);
    top().Dead();
    Seconds(1.1);
    ASSERT_NE(At("HighScore"), nullptr);
    EXPECT_EQ(At("HighScore/ReviveOffer"), nullptr);
    EXPECT_EQ(VisibleShapesIn(slot), 0) << "no box, black or dim, stands in the offer's place";
    // Called for its built-in check that the button is shown; the rectangle is not needed.
    Place("HighScore/RestartButton");
}

TEST_F(GameScreensTest, TheSettingsSayPausedOnlyWhileARunIsPausedAndBackResumesIt) {
    handler().GoToSettingsButton();
    engine.Frame(kFrame);
    ASSERT_NE(At("Settings"), nullptr);
    EXPECT_EQ(At("Settings/PausedTitle"), nullptr) << "opened from the menu";
    handler().BackToMainMenu();

    handler().StartGameButton();
    Seconds(4);
    handler().InGamePause();
    engine.Frame(kFrame);
    ASSERT_NE(At("Settings/PausedTitle"), nullptr);
    const Rect title = Place("Settings/PausedTitle");
    const Rect panel = Place("Settings/Panel");
    // Heights count downwards from the top of the window, so the title's lower edge is y + h, and
    // it has to end at or above the panel's top.
    EXPECT_LE(title.y + title.h, panel.y) << "the title stands clear of the settings panel";
    EXPECT_GE(title.y, 0);

    handler().BackToMainMenu();
    engine.Frame(kFrame);
    EXPECT_FALSE(top().isDead) << "BACK resumes the run";
    EXPECT_EQ(At("Settings"), nullptr);
}

TEST_F(GameScreensTest, TheJumpKeysPressTheJumpButtonWhileItShowsAndSpaceJumpsSilently) {
    // True sends the space bar, which makes the ball jump directly. False sends the virtual button
    // that the jump button listens to, which works as if it had been pressed on the screen.
    auto press = [&](bool space) {
        if (space)
            engine.input().QueueKeyDown(Key::Space);
        else
            engine.input().QueueButtonDown(JumpButtonScript::kKeyButton);
        engine.Frame(kFrame);
    };
    press(false);
    EXPECT_FALSE(top().isJumping) << "on the menu there is no jump button to press";

    handler().StartGameButton();
    Seconds(3.5);
    ASSERT_TRUE(top().isGamePlaying);
    press(true);
    EXPECT_TRUE(top().isJumping);
    // The flag reads the other way round from what its name suggests: it is still true after a
    // silent jump and turns false when the button has played the sound. It is what tells the two
    // ways of jumping apart.
    EXPECT_TRUE(top().isJumpSoundOn) << "the space bar's jump makes no sound";
    press(false);
    EXPECT_TRUE(top().isJumping);
    EXPECT_FALSE(top().isJumpSoundOn) << "the key pressed the button, which played the sound";
}

// This is a desktop build: its hints name the jump keys.
TEST_F(GameScreensTest, TheDesktopHintsNameTheKeys) {
    for (const char* path :
         {"Intro/IntroPage1/KeysHint", "ScoreAndJump/JumpButtons/JumpButtonBig/Hint"}) {
        SCOPED_TRACE(path);
        // Looks among hidden objects too, because the game starts on the menu, where neither hint
        // is on show.
        const GameObject* o = At(path, true);
        ASSERT_NE(o, nullptr);
        const std::string& text = o->GetComponent<Text>()->text;
        EXPECT_NE(text.find("UP"), std::string::npos);
        // The spaces around the letter keep a W inside some other word from counting.
        EXPECT_NE(text.find(" W "), std::string::npos);
    }
}

TEST_F(GameScreensTest, TheIntroAndTheSettingsNameTheSteeringAlike) {
    auto word = [&](const std::string& path) {
        const GameObject* o = At(path, true);
        const Text* t = o ? o->GetComponent<Text>() : nullptr;
        // Reported here because two missing texts would both come back empty and compare as equal.
        EXPECT_NE(t, nullptr) << path;
        return t ? t->text : std::string();
    };
    // Buttons steering is the off side of the tilt switch and tilt the on side, so each card title
    // is compared with the mark of the same choice.
    EXPECT_EQ(word("Intro/IntroPage1/ButtonsCard/Title"),
              word("Settings/Panel/GyroSwitch/OffMark"));
    EXPECT_EQ(word("Intro/IntroPage1/TiltCard/Title"), word("Settings/Panel/GyroSwitch/OnMark"));
}

// The shop's ball is drawn by the shop's camera, its ring by the interface: the two must agree on
// where the ball is on the screen.
TEST_F(GameScreensTest, TheShopBallSitsInTheMiddleOfItsRing) {
    handler().GoToShopping();
    engine.Frame(kFrame);
    const BallChoseSettings& shop = *scene().FindObjectOfType<BallChoseSettings>(true);
    const GameObject* ball = shop.balls.at(shop.ballChosen);
    const GameObject* lens = scene().Find("ShopCamera");
    ASSERT_TRUE(ball && lens);
    // The vector from the camera to the ball. Using it without turning it first relies on the
    // camera looking straight along +z.
    const Vec3 d = ball->transform().position() - lens->transform().position();
    ASSERT_GT(d.z, 0) << "the camera looks along +z at the ball";
    const float halfHeight = kReferenceHeight / 2;
    const float fov = lens->GetComponent<Camera>()->fieldOfView * std::numbers::pi_v<float> / 180;
    // Projects the ball by hand. d.y / d.z is the slope of the line of sight, and dividing by the
    // tangent of half the vertical view angle gives a share of half the screen height. At 60
    // degrees, a ball 1 up and 10 away is 0.1 / 0.577, about 0.17 of that half, above the middle.
    // It is subtracted because pixels count downwards.
    const float ballY = halfHeight - d.y / d.z / std::tan(fov / 2) * halfHeight;
    const Rect ring = Place("Shop/Stage");
    EXPECT_NEAR(ballY, ring.center().y, 3);
    // The sideways offset is scaled by half the height too, not half the width: the view angle is
    // the vertical one and pixels are square.
    EXPECT_NEAR(kReferenceWidth / 2 + d.x / d.z / std::tan(fov / 2) * halfHeight, ring.center().x,
                3);
}

// Where one element must sit against another, on the screen that shows them both.
TEST_F(GameScreensTest, ElementsStayInsideTheirCardsAndClearOfEachOther) {
    // Each case reads as a sentence: the first element must overlap, stay apart from or lie inside
    // the second.
    enum class Must { Overlap, StayApart, LieInside };
    struct Case {
        const char* a;
        Must must;
        const char* b;
    };
    // These hold with tilt off, when the block is shown. It has to cover the slider, while its
    // explanation keeps clear of the slider and of both buttons.
    const Case withSlider[] = {
        {"Settings/Panel/SensitivityBlockImage/Why", Must::StayApart,
         "Settings/Panel/SensitivityRow/GyroSlider"},
        {"Settings/Panel/SensitivityBlockImage/Why", Must::StayApart,
         "Settings/Panel/SensitivityRow/SaveButton"},
        {"Settings/Panel/SensitivityBlockImage/Why", Must::StayApart,
         "Settings/Panel/ResetDataButton"},
        {"Settings/Panel/SensitivityBlockImage", Must::Overlap,
         "Settings/Panel/SensitivityRow/GyroSlider"},
    };
    auto check = [&](const Case& c) {
        SCOPED_TRACE(std::string(c.a) + " against " + c.b);
        const Rect a = Place(c.a), b = Place(c.b);
        // One free direction is enough. Edges that just touch count as apart: a box from 0 to 10
        // and one from 10 to 20 do not overlap.
        const bool apart =
            a.x + a.w <= b.x || b.x + b.w <= a.x || a.y + a.h <= b.y || b.y + b.h <= a.y;
        // Shared edges are allowed, so an element that fills its card exactly still lies inside
        // it.
        const bool inside =
            a.x >= b.x && a.y >= b.y && a.x + a.w <= b.x + b.w && a.y + a.h <= b.y + b.h;
        switch (c.must) {
            case Must::Overlap:
                EXPECT_FALSE(apart);
                break;
            case Must::StayApart:
                EXPECT_TRUE(apart);
                break;
            case Must::LieInside:
                EXPECT_TRUE(inside);
                break;
        }
    };
    const Case onTheIntro[] = {
        {"Intro/IntroPage1/KeysHint", Must::LieInside, "Intro"},
        {"Intro/IntroPage1/KeysHint", Must::StayApart, "Intro/IntroPage1/Hint"},
        {"Intro/IntroPage1/KeysHint", Must::StayApart, "Intro/IntroPage1/IntroFinished"},
    };
    const Case onTheMenu[] = {
        {"MenuFreeRunPanel/Card/ActiveText", Must::LieInside, "MenuFreeRunPanel/Card"},
        {"MenuFreeRunPanel/Card/ActiveText", Must::StayApart, "MenuFreeRunPanel/Card/WatchButton"},
        {"MenuFreeRunPanel/Card/WatchButton", Must::LieInside, "MenuFreeRunPanel/Card"},
    };
    engine.Frame(kFrame);
    // Makes sure the text being measured is this word, since the size of a text depends on what it
    // says.
    ASSERT_EQ(At("MenuFreeRunPanel/Card/ActiveText")->GetComponent<Text>()->text, "ACTIVE");
    for (const Case& c : onTheMenu) check(c);

    handler().GoToSettingsButton();
    // Tilt is on in a fresh store, so one press turns it off and brings up the block that the next
    // cases measure.
    handler().GyroSwitch();
    engine.Frame(kFrame);
    for (const Case& c : withSlider) check(c);

    // Brings up the intro in the running scene without a reload. The elements to check are on its
    // second page, hence the press of Next.
    top().InIntroScene();
    scene().FindObjectOfType<IntroSettingsScript>(true)->NextButton();
    engine.Frame(kFrame);
    for (const Case& c : onTheIntro) check(c);
}

// ---- The link opener ---------------------------------------------------------------------------

TEST(HyperLinkTest, OnlyPlainWebAddressesReachTheBrowser) {
    struct Case {
        std::string url;
        bool opens;
    };
    // The scheme is matched without regard to letter case, and an address with a space or a
    // control character in it is turned down. The one with a zero byte needs its length of 22
    // spelled out, or the string would end at that byte and look like an ordinary address.
    const Case cases[] = {
        {"https://example.com/channel", true},
        {"HTTP://EXAMPLE.COM", true},
        {"Https://example.com/a?b=c#d", true},
        {"javascript:alert(1)", false},
        {"file:///etc/passwd", false},
        {"https://x y", false},
        {"", false},
        {"https://example.com/\n", false},
        {std::string("https://example.com/\0x", 22), false},
        {"https://example.com/\x7f", false},
        {"https://example.com/\xc2\x85", false},
        {"httpx://example.com", false},
        {" https://example.com", false},
    };
    MemoryStore store;
    Engine engine{store};
    auto& link = engine.scene().CreateObject("Link").AddComponent<HyperLink>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        // A new host for each address, so the list of requests holds nothing from earlier cases.
        HeadlessHost host;
        engine.SetHost(&host);
        log::Capture log(log::Level::Error);
        link.OpenChannel(c.url);
        // Taken away before the local host is destroyed at the end of the round, or the engine
        // would keep a pointer to it.
        engine.SetHost(nullptr);
        // An accepted address must arrive exactly as it was given, capitals included.
        EXPECT_EQ(host.urlsAsked(),
                  c.opens ? std::vector<std::string>{c.url} : std::vector<std::string>{});
        EXPECT_EQ(log.Contains(log::Level::Error, "refusing to open"), !c.opens);
        // The refused address with a line break in it must not split the message in two.
        for (const auto& line : log.lines())
            EXPECT_EQ(line.text.find('\n'), std::string::npos) << "a line stays one line";
    }
}

// ---- The splash screen and the virtual start button -------------------------------------------

class SplashTest : public ::testing::Test {
protected:
    // Scene 0 holds the splash; scene 1 only says that it was loaded.
    void Load(float counterTime) {
        // The builder runs later, at the load, so it holds its own copy of counterTime. It also
        // fills in the fixture's image and loading pointers.
        engine.RegisterScene(0, [this, counterTime](Scene& s) {
            GameObject& splash = s.CreateObject("Splash");
            image = &s.CreateObject("Logo").AddComponent<Image>();
            loading = &s.CreateObject("Loading");
            // Hidden before the probe is added, so that loadingShown turns true when the script
            // shows the text and not while the scene is being built.
            loading->SetActive(false);
            loading->AddComponent<ShownProbe>().shown = &loadingShown;
            auto& script = splash.AddComponent<SplashScript>();
            script.counterTime = counterTime;
            script.textImage = image;
            script.loadingText = loading;
            // Answers the virtual start button, independently of the splash's own countdown.
            s.CreateObject("Menu").AddComponent<MainMenuScript>();
        });
        engine.RegisterScene(1, [](Scene& s) { s.CreateObject("GameScene"); });
        ASSERT_TRUE(engine.LoadSceneNow(0));
    }
    // Frames of 1/16 s, which add up exactly.
    void Seconds(double s) {
        // A sixteenth is an exact binary fraction, so the cast loses nothing for multiples of it:
        // 0.9375 s is exactly 15 frames.
        for (int k = 0; k < static_cast<int>(s * 16); ++k) {
            engine.Frame(1.0 / 16);
            // The image belongs to scene 0 and goes away with it. Once the game scene is active,
            // the last alpha read is kept and the pointer is left alone.
            if (engine.activeScene() == 0) alpha = image->color.a;
        }
    }

    MemoryStore store;
    Engine engine{store};
    Image* image = nullptr;
    GameObject* loading = nullptr;
    // Starts at a value no image would have, so a check made before any frame has run fails.
    float alpha = -1;
    bool loadingShown = false;
};

TEST_F(SplashTest, TheImageHoldsASecondThenFadesAndTheGameSceneLoads) {
    Load(3);
    EXPECT_EQ(engine.display().vSyncCount, 0);
    EXPECT_EQ(engine.display().targetFrameRate, 60);
    Seconds(0.5);
    EXPECT_EQ(alpha, 1);
    Seconds(0.5);
    EXPECT_EQ(alpha, 1) << "at one second";
    // Two seconds in. The fade runs from 1 s to counterTime, so (3 - 2) / (3 - 1) leaves half the
    // alpha.
    Seconds(1);
    EXPECT_FLOAT_EQ(alpha, 0.5f) << "halfway through the fade";
    // Brings the total to 2.9375 s, one frame short of counterTime, to show that the load does not
    // come early.
    Seconds(0.9375);
    EXPECT_EQ(engine.activeScene(), 0);
    EXPECT_FALSE(loadingShown);
    Seconds(1.0 / 16);
    EXPECT_EQ(engine.activeScene(), 1) << "loaded at counterTime";
    EXPECT_TRUE(loadingShown);
    EXPECT_NE(engine.scene().Find("GameScene"), nullptr);
}

TEST_F(SplashTest, ACounterTimeWithNoRoomToFadeKeepsTheImageOpaque) {
    // The fade would last counterTime minus 1 s, which is 0 for the first value and below 0 for
    // the second. Both have to skip the fade instead of dividing by that length.
    for (float counterTime : {1.0f, 0.5f}) {
        SCOPED_TRACE(counterTime);
        log::Capture log(log::Level::Error);
        Load(counterTime);
        // Stops one frame before the end: 15 frames for 1 s and 7 for half a second.
        Seconds(counterTime - 1.0 / 16);
        EXPECT_EQ(alpha, 1);
        EXPECT_EQ(engine.activeScene(), 0);
        Seconds(1.0 / 16);
        EXPECT_EQ(engine.activeScene(), 1);
        EXPECT_TRUE(log.Contains(log::Level::Error, "no time to fade"));
    }
}

TEST_F(SplashTest, TheVirtualStartButtonLoadsTheGameScene) {
    // The countdown is far too long to run out here, so a change of scene can come from nothing
    // but the button.
    Load(100);
    // A frame without the button first, to show that the scene stays when nothing is pressed.
    engine.Frame(1.0 / 16);
    EXPECT_EQ(engine.activeScene(), 0);
    engine.input().QueueButtonDown("StartGame");
    engine.Frame(1.0 / 16);
    EXPECT_EQ(engine.activeScene(), 1);
}

}  // namespace
}  // namespace rw
