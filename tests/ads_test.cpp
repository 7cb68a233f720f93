// Rewarded videos: the providers by name and how they report, and the real game scene with them:
// the offers' dimming and polling, the revive and the free rainbow run, a video that fails, no
// service at all, the house clip's buttons and countdown, the revive countdown and the free-run
// panel.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ads/DateTimer.h"
#include "ads/FreeTrackAdManager.h"
#include "ads/HouseClip.h"
#include "ads/ReviveCountDown.h"
#include "content/Configuration.h"
#include "content/Scenes.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/physics/Colliders.h"
#include "platform/services/GameServices.h"
#include "platform/services/HouseClip.h"
#include "platform/services/RewardedVideo.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "ui/CounterText.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

// The length of one simulated frame. AdsGame::Seconds multiplies by 60 on the same footing, so the
// two must change together.
constexpr double kFrame = 1.0 / 60;

// Every report a listener got, in order, as one line each.
class Recorder : public RewardedVideoListener {
public:
    std::vector<std::string> got;
    // Optional hook, run during a report. It is handed the recorder so that a test can add or
    // remove that very listener in the middle of the call.
    std::function<void(Recorder&)> onReport;

    void OnAdReady(const std::string& p) override { Add("ready " + p); }
    void OnAdError(const std::string& m) override { Add("error " + m); }
    void OnAdStarted(const std::string& p) override { Add("started " + p); }
    void OnAdFinished(const std::string& p, ShowResult r) override {
        Add("finished " + p +
            (r == ShowResult::Finished  ? " Finished"
             : r == ShowResult::Skipped ? " Skipped"
                                        : " Failed"));
    }
    int Count(const std::string& line) const {
        int n = 0;
        for (const std::string& g : got) n += g == line;
        return n;
    }

private:
    // The line is stored before the hook runs, so a hook that looks at got already sees the report
    // it was called for.
    void Add(std::string line) {
        got.push_back(std::move(line));
        if (onReport) onReport(*this);
    }
};

// Returns a fresh copy each time, so a test can override a setting without touching the next
// test's.
Config ShippedConfig() {
    Config c;
    SetDefaultConfiguration(c);
    return c;
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failure
// the null pointer is still returned to the caller.
std::unique_ptr<RewardedVideoService> Provider(const std::string& name,
                                               const Config& config = ShippedConfig()) {
    std::string why;
    auto service = MakeRewardedVideoService(name, config, why);
    EXPECT_NE(service, nullptr) << why;
    return service;
}

// ---- The providers ----------------------------------------------------------------------------

class ProvidersTest : public ::testing::Test {
protected:
    void Update() { service->Update(engine, kFrame); }

    MemoryStore store;
    // Built on store, so it has to stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    Engine engine{store};
    std::unique_ptr<RewardedVideoService> service;
};

TEST_F(ProvidersTest, AnUnknownNameIsRefusedWithTheNamesThereAre) {
    std::string why;
    EXPECT_EQ(MakeRewardedVideoService("unity", ShippedConfig(), why), nullptr);
    EXPECT_NE(why.find("\"unity\""), std::string::npos) << why;
    EXPECT_NE(why.find("house, never, fail, instant"), std::string::npos) << why;
    EXPECT_NE(MakeRewardedVideoService("", ShippedConfig(), why), nullptr) << "empty is house";
}

// Walks the three simple providers through initialise, update, show, update, and checks after each
// step what has been reported. A failure produces two reports, the error text and then a finish
// with Failed, so a listener that waits for the finish is released either way.
TEST_F(ProvidersTest, EachProviderReportsOnlyFromUpdate) {
    struct Case {
        const char* name;
        bool ready;
        std::vector<std::string> afterShow;
    };
    const Case cases[] = {
        {"never", false, {"error no video is available", "finished rewardedVideo Failed"}},
        {"fail", true, {"error the video could not be played", "finished rewardedVideo Failed"}},
        {"instant", true, {"started rewardedVideo", "finished rewardedVideo Finished"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        service = Provider(c.name);
        Recorder r;
        service->AddListener(&r);
        EXPECT_FALSE(service->IsReady()) << "nothing is ready before the service is initialised";
        log::Capture log(log::Level::Info);
        service->Initialize("game-7", true);
        EXPECT_TRUE(log.Contains(log::Level::Info, "\"game-7\", test mode on"));
        EXPECT_EQ(service->IsReady(), c.ready);
        Update();
        // Being ready is announced once through a report as well as through IsReady. The provider
        // that never has a video stays silent here and complains only when asked to show one.
        EXPECT_EQ(r.got, c.ready ? std::vector<std::string>{"ready rewardedVideo"}
                                 : std::vector<std::string>{});
        r.got.clear();
        service->Show("rewardedVideo");
        EXPECT_TRUE(r.got.empty()) << "nothing from inside Show";
        Update();
        EXPECT_EQ(r.got, c.afterShow);
    }
}

// Covers a listener that edits the listener list from inside its own callback. The ready report
// goes to first, whose hook removes second before its turn and adds late; neither may get that
// report, and first must not get it twice for having registered again.
TEST_F(ProvidersTest, ListenersMayChangeTheListWhileTheyAreCalled) {
    service = Provider("instant");
    Recorder first, second, late;
    // The first renews itself, as the game's manager does, drops the second and adds a third.
    first.onReport = [&](Recorder& self) {
        service->RemoveListener(&self);
        service->AddListener(&self);
        service->RemoveListener(&second);
        service->AddListener(&late);
    };
    service->AddListener(&first);
    service->AddListener(&second);
    service->Initialize("g", false);
    Update();
    EXPECT_EQ(first.got, std::vector<std::string>{"ready rewardedVideo"});
    EXPECT_TRUE(second.got.empty()) << "removed before its turn";
    EXPECT_TRUE(late.got.empty()) << "added after the report went out";
    // The hook is cleared so that the second round of reports runs over a list that stays still.
    // Otherwise first would register itself and late anew on each report.
    first.onReport = nullptr;
    service->Show("rewardedVideo");
    Update();
    EXPECT_EQ(first.Count("started rewardedVideo"), 1) << "renewed, not doubled";
    EXPECT_EQ(late.got, (std::vector<std::string>{"started rewardedVideo",
                                                  "finished rewardedVideo Finished"}));
}

// Plays the house clip twice: once with no presenter, which must end in Failed, and once with a
// presenter that is withdrawn while the clip runs, which must end in Skipped.
TEST_F(ProvidersTest, TheHouseClipNeedsSomewhereToShowAndEndsWhenItGoes) {
    Config c = ShippedConfig();
    // With no delay the clip is loaded by the first Update, so the test needs no waiting loop.
    c.Set(config_keys::kAdsHouseLoadDelay, "0");
    service = Provider("house", c);
    HouseClipStage* stage = HouseClipStageOf(service.get());
    ASSERT_NE(stage, nullptr);
    // Only the house provider of the two has a stage; for the other the lookup gives null.
    EXPECT_EQ(HouseClipStageOf(Provider("instant").get()), nullptr);
    Recorder r;
    service->AddListener(&r);
    service->Initialize("g", false);
    Update();
    ASSERT_TRUE(service->IsReady());
    service->Show("rewardedVideo");
    Update();
    EXPECT_EQ(r.got, (std::vector<std::string>{"ready rewardedVideo",
                                               "error nothing is there to show the house clip",
                                               "finished rewardedVideo Failed"}));

    // The least a presenter can be: it accepts the calls and draws nothing, which is enough for
    // the clip to start.
    struct Nobody : HouseClipPresenter {
        void Begin(double) override {}
        void Progress(double, bool) override {}
        void End() override {}
    } presenter;
    stage->SetPresenter(&presenter);
    r.got.clear();
    service->Show("rewardedVideo");
    Update();
    ASSERT_TRUE(stage->playing());
    // Taking the presenter away before the reward time counts as skipping, so the listener hears a
    // finish that earns nothing.
    stage->SetPresenter(nullptr);
    Update();
    // With no load delay the next clip is ready at once.
    EXPECT_EQ(r.got,
              (std::vector<std::string>{"started rewardedVideo", "finished rewardedVideo Skipped",
                                        "ready rewardedVideo"}));
}

// ---- The game scene with a provider -----------------------------------------------------------

// The game scene, the ball's trigger volume off so that every death is one the test asks for.
void BuildUntouchableGameScene(Scene& scene) {
    BuildGameScene(scene);
    if (Top* top = scene.FindObjectOfType<Top>(true))
        if (auto* volume = top->gameObject().GetComponent<SphereCollider>())
            volume->enabled = false;
}

// What a test may vary about its game. Giving stored replaces the whole default list, so a test
// that sets another key has to repeat IsGameNew if it still wants it.
struct Options {
    std::string provider = "house";
    double loadDelay = 1;
    double rewardAfter = 5;
    std::vector<std::pair<const char*, int>> stored = {{"IsGameNew", 1}};
};

// A whole game without a window: an in-memory store, an engine, and the game scene loaded with the
// chosen provider. Tests drive it with frames and taps, then read the scene's objects, the store
// and the provider's reports.
class AdsGame {
public:
    // The order matters. Stored values and settings go in before the provider is made and the
    // scene loaded, so both see them from the start, and reports is added before the load so that
    // it misses nothing the scene sets off.
    explicit AdsGame(const Options& setup = {}) : engine_(store_, 7) {
        RegisterGameClasses(Registry::Global());
        for (const auto& [key, value] : setup.stored) store_.SetInt(key, value);
        Config& c = engine_.config();
        SetDefaultConfiguration(c);
        c.Set(config_keys::kAdsHouseLoadDelay, std::to_string(setup.loadDelay));
        c.Set(config_keys::kAdsHouseRewardAfter, std::to_string(setup.rewardAfter));
        // The app always has a game-services client; the offline one stays out of the way.
        std::string why;
        engine_.SetGameServices(MakeGameServicesClient("offline", c, "", why));
        if (!setup.provider.empty()) {
            engine_.SetAds(MakeRewardedVideoService(setup.provider, c, why));
            engine_.ads()->AddListener(&reports);
        }
        RegisterScenes(engine_);
        // Registered after RegisterScenes, so that this build of the game scene takes the place of
        // the ordinary one, also when the game reloads the scene by itself.
        engine_.RegisterScene(kGameScene, BuildUntouchableGameScene);
        engine_.LoadSceneNow(kGameScene);
    }
    ~AdsGame() {
        if (engine_.ads()) engine_.ads()->RemoveListener(&reports);
    }

    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }
    MemoryStore& store() { return store_; }
    // These lookups search the current scene at each call. A reload replaces the objects, so a
    // reference kept from before it must not be used afterwards. A missing object would be a null
    // dereference here, not a test failure.
    FreeTrackAdManager& manager() { return *scene().FindObjectOfType<FreeTrackAdManager>(true); }
    Top& top() { return *scene().FindObjectOfType<Top>(true); }
    DateTimer& panel() { return *scene().FindObjectOfType<DateTimer>(true); }
    HouseClip& clip() { return *scene().FindObjectOfType<HouseClip>(true); }
    GameObject& Obj(const char* name) { return *scene().Find(name, true); }
    Image& Overlay(const char* name) { return *Obj(name).GetComponent<Image>(); }

    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine_.Frame(kFrame);
    }
    // Rounded to whole frames: 3.1 seconds is 186 frames and 0.55 seconds is 33. Plain truncation
    // could lose a frame to floating-point error.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }

    // A finger down and up on the middle of a shown element.
    void Tap(const char* name) {
        // Goes through the real pointer input at the element's place on screen, so whatever lies
        // on top gets the tap instead. The assertion leaves only this function; the calling test
        // carries on.
        Rect r;
        ASSERT_TRUE(engine_.ui().ScreenRect(Obj(name), r)) << name << " is not shown";
        TapAt(r.center());
    }
    // Down and up are given a frame each, so every tap moves the game on by two frames.
    void TapAt(Vec2 pixels) {
        engine_.input().QueuePointer(1, PointerPhase::Down, pixels);
        Frames(1);
        engine_.input().QueuePointer(1, PointerPhase::Up, pixels);
        Frames(1);
    }
    // For tests that note where an element is while it is uncovered and tap the same spot later,
    // when the clip lies over it.
    Vec2 CentreOf(const char* name) {
        Rect r;
        EXPECT_TRUE(engine_.ui().ScreenRect(Obj(name), r)) << name;
        return r.center();
    }

    // A run that has died and whose death screen shows.
    void DeathScreen() {
        // Takes 4.2 seconds of game time in all. With the default load delay of 1 second a house
        // video is therefore ready, and the offers have been polled, by the time the death screen
        // shows.
        top().StartGame();
        Seconds(3.1);
        top().Dead();
        Seconds(1.1);
        ASSERT_TRUE(Obj("HighScore").activeInHierarchy());
    }

    // Declared before engine_, so it is destroyed after the engine and the service the engine
    // holds.
    Recorder reports;

private:
    MemoryStore store_;
    Engine engine_;
};

// The overlay on an offer, as a player sees it: how dark, and whether it keeps taps from it.
struct Dimming {
    float alpha;
    bool catches;
    // Lets EXPECT_EQ compare both values at once, while the stream operator below makes a mismatch
    // readable in the test output.
    bool operator==(const Dimming&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Dimming& d) {
    return os << "{alpha " << d.alpha << (d.catches ? ", catches taps}" : ", lets taps through}");
}
Dimming Of(const Image& overlay) {
    return {overlay.color.a, overlay.raycastTarget};
}
// Exact comparison of the alpha works because 0.5 and 0 have exact float forms.
constexpr Dimming kDimmed{0.5f, true};
constexpr Dimming kClear{0.0f, false};

// Counts the polls of the service it wraps, with the game time of each.
class PollCounter : public RewardedVideoService {
public:
    // Keeps only a pointer to the engine, which must outlive it. In the test below the engine owns
    // this object, so that holds.
    PollCounter(std::unique_ptr<RewardedVideoService> inner, const Engine& engine)
        : inner_(std::move(inner)), engine_(&engine) {}
    std::vector<double> polls;

    void Initialize(const std::string& id, bool test) override { inner_->Initialize(id, test); }
    void AddListener(RewardedVideoListener* l) override { inner_->AddListener(l); }
    void RemoveListener(RewardedVideoListener* l) override { inner_->RemoveListener(l); }
    // The one call that is not merely passed on: the game time is noted first, then the wrapped
    // service answers.
    bool IsReady() override {
        polls.push_back(engine_->time().time);
        return inner_->IsReady();
    }
    void Show(const std::string& p) override { inner_->Show(p); }
    void Update(Engine& e, double dt) override { inner_->Update(e, dt); }

private:
    std::unique_ptr<RewardedVideoService> inner_;
    const Engine* engine_;
};

TEST(AdsOffers, WithNoVideoTheOffersAreDimmedBlockedAndPolledEveryHalfSecond) {
    MemoryStore store;
    store.SetInt(prefkeys::kIsGameNew, 1);
    store.SetInt(prefkeys::kNeonRainbow, 0);
    Engine engine(store, 7);
    RegisterGameClasses(Registry::Global());
    SetDefaultConfiguration(engine.config());
    auto counter = std::make_unique<PollCounter>(Provider("never"), engine);
    // Taken before the pointer is moved into the engine. The object itself stays where it is, so
    // the reference remains good while the engine keeps the service.
    PollCounter& polls = *counter;
    engine.SetAds(std::move(counter));
    RegisterScenes(engine);
    engine.LoadSceneNow(kGameScene);
    // 170 frames are about 2.83 seconds: one poll at set-up and five more at half-second steps up
    // to 2.5, which makes six. A seventh would be due at about 3 seconds.
    for (int k = 0; k < 170; ++k) engine.Frame(kFrame);

    auto* manager = engine.scene().FindObjectOfType<FreeTrackAdManager>(true);
    EXPECT_FALSE(manager->adCanBeShown);
    EXPECT_EQ(Of(*manager->adImages), kDimmed);
    EXPECT_EQ(Of(*engine.scene().Find("ReviveOfferOverlay", true)->GetComponent<Image>()), kDimmed);
    ASSERT_EQ(polls.polls.size(), 6u) << "at set-up, then every half second";
    // A poll can only fall on a frame, so a gap may differ from half a second by up to one frame.
    for (std::size_t k = 1; k < polls.polls.size(); ++k)
        EXPECT_NEAR(polls.polls[k] - polls.polls[k - 1], 0.5, kFrame + 1e-9) << "poll " << k;

    // The watch button is under the overlay: the tap stops there.
    Rect r;
    ASSERT_TRUE(engine.ui().ScreenRect(*engine.scene().Find("WatchButton"), r));
    engine.input().QueuePointer(1, PointerPhase::Down, r.center());
    engine.Frame(kFrame);
    engine.input().QueuePointer(1, PointerPhase::Up, r.center());
    engine.Frame(kFrame);
    EXPECT_EQ(manager->rewardType, "");
    // Pressed all the same, the offer only notes which reward it was for.
    manager->CheckDummyFreeTrack();
    engine.Frame(kFrame);
    EXPECT_EQ(manager->rewardType, "FreeTrack");
    EXPECT_FALSE(manager->adIsPlaying);
}

TEST(AdsOffers, TheOffersClearWithinHalfASecondOfAVideoLoading) {
    AdsGame g({.loadDelay = 2});
    auto now = [&] { return g.engine().time().time; };
    // The limit of 3 seconds ends the loop if the video never loads, so the checks below fail
    // instead of the test hanging.
    while (!g.engine().ads()->IsReady() && now() < 3) {
        EXPECT_EQ(Of(g.Overlay("Overlay")), kDimmed);
        EXPECT_EQ(Of(g.Overlay("ReviveOfferOverlay")), kDimmed);
        g.Frames(1);
    }
    const double loaded = now();
    EXPECT_NEAR(loaded, 2, 2 * kFrame);
    while (!g.manager().adCanBeShown && now() < 3) g.Frames(1);
    // The worst case is a video that loads just after a poll: it is noticed half a second later,
    // give or take a frame.
    EXPECT_LE(now() - loaded, 0.5 + kFrame + 1e-9);
    // The flag is seen first; one more frame is allowed for the overlays to follow it.
    g.Frames(1);
    EXPECT_EQ(Of(g.Overlay("Overlay")), kClear);
    EXPECT_EQ(Of(g.Overlay("ReviveOfferOverlay")), kClear);
    EXPECT_EQ(g.reports.Count("ready rewardedVideo"), 1);
}

// Runs the same revive offer twice, leaving the clip by its close button after the reward time or
// by its skip button at once. Only the first may bring the run back; both must use up the video.
TEST(AdsRevive, AWatchedVideoRevivesAndASkippedOneDoesNot) {
    struct Case {
        const char* leaveBy;
        bool revived;
    };
    for (const Case c : {Case{"CloseButton", true}, Case{"SkipButton", false}}) {
        SCOPED_TRACE(c.leaveBy);
        AdsGame g;
        g.DeathScreen();
        ASSERT_EQ(Of(g.Overlay("ReviveOfferOverlay")), kClear);
        // Noted now, because the clip will cover the offer when this point is tapped again.
        const Vec2 offer = g.CentreOf("ReviveOffer");
        g.Tap("ReviveOffer");
        EXPECT_EQ(g.manager().rewardType, "Revive");
        EXPECT_TRUE(g.clip().showing);
        // A second press, under the clip and straight at the manager, shows nothing more.
        g.TapAt(offer);
        g.manager().CheckDummyRevive();
        g.Frames(2);
        EXPECT_EQ(g.reports.Count("started rewardedVideo"), 1);
        EXPECT_EQ(g.reports.got.back(), "started rewardedVideo") << "no error, no second show";

        // Just over the 5 seconds that Options sets for the reward, since the close button appears
        // only then. The skip case leaves straight away.
        if (c.revived) g.Seconds(5.1);
        g.Tap(c.leaveBy);
        EXPECT_FALSE(g.clip().showing);
        EXPECT_EQ(g.reports.got.back(),
                  std::string("finished rewardedVideo ") + (c.revived ? "Finished" : "Skipped"));
        EXPECT_EQ(g.top().isDead, !c.revived);
        EXPECT_EQ(g.top().isRewarded, c.revived);
        EXPECT_EQ(g.top().counterText->gameObject().activeInHierarchy(), c.revived);
        EXPECT_EQ(g.Obj("HighScore").activeInHierarchy(), !c.revived);
        // Either way the next offer waits for the next video.
        EXPECT_FALSE(g.manager().adCanBeShown);
        EXPECT_EQ(Of(g.Overlay("ReviveOfferOverlay")), kDimmed);
        EXPECT_EQ(Of(g.Overlay("Overlay")), kDimmed);
        // Enough for the next video to load, 1 second, and for a poll to notice it, at most 0.5
        // more, with a little to spare.
        g.Seconds(1.7);
        EXPECT_EQ(Of(g.Overlay("ReviveOfferOverlay")), kClear);
    }
}

TEST(AdsFreeRun, AWatchedVideoStoresTheRainbowAndReloadsTheMenu) {
    AdsGame g({.stored = {{"IsGameNew", 1}, {"NeonRainbow", 0}}});
    // A marker that the scene's own builder does not create. If it is gone later, the scene must
    // have been built anew.
    g.scene().CreateObject("GoneAfterAReload");
    // Covers the 1 second of loading and the half second until the next poll, so the watch button
    // is uncovered when tapped.
    g.Seconds(2);
    ASSERT_TRUE(g.panel()._button->interactable);
    ASSERT_EQ(g.panel().text->text, "");
    g.Tap("WatchButton");
    ASSERT_TRUE(g.clip().showing);
    g.Seconds(5.1);
    g.Tap("CloseButton");
    EXPECT_EQ(g.store().GetInt(prefkeys::kNeonRainbow, -1), 1);
    EXPECT_EQ(g.scene().Find("GoneAfterAReload", true), nullptr) << "the scene was loaded again";
    // Gives the newly loaded panel a frame to take up the stored value before it is read.
    g.Frames(1);
    EXPECT_TRUE(g.panel().isRainbowOn);
    EXPECT_EQ(g.panel().text->text, "ACTIVE");
    EXPECT_FALSE(g.panel()._button->interactable);
    EXPECT_TRUE(g.Obj("MainMenu").activeInHierarchy());
}

// This provider says it is ready, so the offer can be tapped, and fails only at the showing. The
// player must stay dead on the death screen, and the manager must not go on believing that a video
// is playing.
TEST(AdsFailures, AVideoThatFailsIsLoggedAndGrantsNothing) {
    AdsGame g({.provider = "fail"});
    g.DeathScreen();
    log::Capture log(log::Level::Error);
    g.Tap("ReviveOffer");
    EXPECT_TRUE(log.Contains(log::Level::Error, "the video could not be played"));
    EXPECT_TRUE(g.top().isDead);
    EXPECT_FALSE(g.top().isRewarded);
    EXPECT_FALSE(g.manager().adIsPlaying);
    EXPECT_TRUE(g.Obj("HighScore").activeInHierarchy());
}

// An empty provider name here means that no service is set at all, unlike
// MakeRewardedVideoService, which takes an empty name as house.
TEST(AdsFailures, WithoutAServiceTheOffersStayDimmedAndNothingBreaks) {
    // Opened before the game is built, so that an error logged while the scene loads is counted
    // too.
    log::Capture log(log::Level::Error);
    AdsGame g({.provider = "", .stored = {{"IsGameNew", 1}, {"NeonRainbow", 0}}});
    g.Seconds(2);
    EXPECT_EQ(Of(g.Overlay("Overlay")), kDimmed);
    g.manager().CheckDummyFreeTrack();
    g.DeathScreen();
    g.manager().CheckDummyRevive();
    g.Seconds(8);
    EXPECT_EQ(Of(g.Overlay("ReviveOfferOverlay")), kDimmed);
    EXPECT_TRUE(g.top().isDead);
    EXPECT_FALSE(g.clip().showing);
    // One line for the whole session, although both offers are pressed and many seconds pass: the
    // missing service is not reported again at each attempt.
    EXPECT_EQ(log.lines().size(), 1u);
    EXPECT_TRUE(log.Contains(log::Level::Error, "no rewarded-video service"));
}

// ---- The house clip ---------------------------------------------------------------------------

TEST(HouseClipTest, TheCountdownRunsToTheRewardAndOnlyThenCanTheClipBeClosed) {
    AdsGame g({.stored = {{"IsGameNew", 1}, {"NeonRainbow", 0}}});
    g.Seconds(2);
    g.Tap("WatchButton");
    HouseClip& clip = g.clip();
    ASSERT_TRUE(clip.showing);
    ASSERT_TRUE(g.Obj("HouseClip").activeInHierarchy());
    // The wait is counted from the step before, so the checks fall at about 0, 1.2, 4.5 and 5.05
    // seconds. The text rounds the time left upwards: 3.8 seconds left reads 4, and half a second
    // left reads 1.
    struct Step {
        double after;
        const char* text;
        bool skip, close;
    };
    const Step steps[] = {
        {0, "Reward in 5", true, false},
        {1.2, "Reward in 4", true, false},
        {3.3, "Reward in 1", true, false},
        {0.55, "REWARD EARNED ✓", false, true},
    };
    for (const Step& s : steps) {
        g.Seconds(s.after);
        SCOPED_TRACE(s.text);
        EXPECT_EQ(clip.countdownText->text, s.text);
        EXPECT_EQ(clip.skipButton->activeInHierarchy(), s.skip);
        EXPECT_EQ(clip.closeButton->activeInHierarchy(), s.close);
        if (!s.close) {
            // Called directly, past the hidden button, to show that Close itself refuses before
            // the reward.
            clip.Close();
            EXPECT_TRUE(clip.showing) << "no closing before the reward";
        }
    }
    g.Tap("CloseButton");
    EXPECT_EQ(g.reports.got.back(), "finished rewardedVideo Finished");
}

TEST(HouseClipTest, NothingUnderTheClipReactsAndTheBackKeySkipsIt) {
    AdsGame g({.stored = {{"IsGameNew", 1}, {"NeonRainbow", 0}}});
    g.Seconds(2);
    // Measured before the clip opens, for the tap that should land on the clip and not on the
    // button beneath.
    const Vec2 play = g.CentreOf("StartButton");
    g.Tap("WatchButton");
    ASSERT_TRUE(g.clip().showing);
    g.TapAt(play);
    g.Seconds(1);
    EXPECT_FALSE(g.top().isGamePlaying) << "PLAY is under the clip";
    EXPECT_TRUE(g.clip().showing);
    // Escape on the menu quits the game; over the clip it is the skip button.
    g.engine().input().QueueKeyDown(Key::Escape);
    g.Frames(2);
    EXPECT_FALSE(g.engine().quitRequested());
    EXPECT_FALSE(g.clip().showing);
    EXPECT_EQ(g.reports.got.back(), "finished rewardedVideo Skipped");
    // Skipping leaves the stored mode as it was, so no free run was granted.
    EXPECT_EQ(g.store().GetInt(prefkeys::kNeonRainbow, -1), 0);
    EXPECT_TRUE(g.Obj("MainMenu").activeInHierarchy());

    // Nor does a button that had the keyboard's focus before the clip came up take Enter.
    g.Seconds(2);
    g.engine().ui().SetFocus(&g.Obj("StartButton"));
    // Opened by a direct call and not by a tap, so nothing touches the focus set on the line
    // before.
    g.manager().CheckDummyFreeTrack();
    g.Frames(1);
    ASSERT_TRUE(g.clip().showing);
    g.engine().input().QueueUiKey(UiKey::Submit);
    g.Frames(2);
    EXPECT_FALSE(g.top().isGamePlaying);
    EXPECT_TRUE(g.clip().showing);
}

// ---- The revive countdown and the free-run panel ----------------------------------------------

TEST(ReviveCountDownTest, TheRingFillsOverCountTimeThenEverythingHides) {
    AdsGame g;
    g.DeathScreen();
    auto& countdown = *g.scene().FindObjectOfType<ReviveCountDown>(true);
    // Reads each element's own switch, not whether its parents are shown, because the countdown
    // turns these four on and off together.
    auto shown = [&] {
        return std::vector<bool>{countdown.countdownImage->gameObject().activeSelf(),
                                 countdown.blockImages[0]->gameObject().activeSelf(),
                                 countdown.blockImages[1]->gameObject().activeSelf(),
                                 countdown.againText->activeSelf()};
    };
    const std::vector<bool> none(4, false), all(4, true);
    EXPECT_TRUE(countdown.isCountdown) << "the first death screen counts down";
    EXPECT_EQ(shown(), all);
    countdown.StopCountdown();
    EXPECT_EQ(shown(), none);
    EXPECT_FALSE(countdown.isCountdown);
    countdown.StopCountdown();
    EXPECT_EQ(shown(), none) << "stopping what is not running changes nothing";

    // Set by hand so that the numbers are known: after 2.5 of 5 seconds the ring must be half
    // full.
    countdown.countTime = 5;
    countdown.StartCountdown();
    EXPECT_EQ(shown(), all);
    g.Seconds(2.5);
    EXPECT_NEAR(countdown.countdownImage->fillAmount, 0.5f, 1e-3f);
    // Brings the total to 4.95 seconds, three frames short of the end, so the loop below can watch
    // the last frames one at a time.
    g.Seconds(2.45);
    ASSERT_TRUE(countdown.isCountdown);
    // It stops on the frame at which 5 seconds have passed, and not before.
    float before = countdown.counter;
    // At most six frames, so a countdown that never stops fails the next check and does not loop
    // forever.
    for (int k = 0; k < 6 && countdown.isCountdown; ++k) {
        before = countdown.counter;
        g.Frames(1);
    }
    EXPECT_FALSE(countdown.isCountdown);
    EXPECT_LT(before, 5.0f);
    // Adding one frame to the last running value must reach 5. Together with the check above, this
    // pins the stop to the very frame that crosses the limit.
    EXPECT_GE(before + g.engine().time().deltaTime, 5.0f);
    EXPECT_EQ(shown(), none);
}

// A missing value counts as on and is stored as 1. Values 1 and 0 mean on and off; a 3 is treated
// as off, logged, and left in the store unchanged.
TEST(DateTimerTest, TheStoredModeDecidesThePanel) {
    struct Case {
        std::optional<int> stored;
        bool on;
        int storedAfter;
        bool logsError;
    };
    const Case cases[] = {
        {std::nullopt, true, 1, false},
        {1, true, 1, false},
        {0, false, 0, false},
        {3, false, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? std::to_string(*c.stored) : "missing");
        Options setup;
        // Appended to the default list, so IsGameNew stays set. The missing case adds nothing at
        // all.
        if (c.stored) setup.stored.emplace_back("NeonRainbow", *c.stored);
        log::Capture log(log::Level::Info);
        AdsGame g(setup);
        g.Frames(1);
        DateTimer& d = g.panel();
        EXPECT_EQ(d.isRainbowOn, c.on);
        EXPECT_EQ(d.text->text, c.on ? "ACTIVE" : "");
        EXPECT_EQ(d._button->interactable, !c.on);
        // The animation, the button and both watch images belong to the offer, so they are live
        // exactly when the rainbow is off.
        EXPECT_EQ(d._animation->enabled(), !c.on);
        EXPECT_EQ(d.watchAdImages[0]->gameObject().activeInHierarchy(), !c.on);
        EXPECT_EQ(d.watchAdImages[1]->gameObject().activeInHierarchy(), !c.on);
        EXPECT_EQ(g.store().GetInt(prefkeys::kNeonRainbow, -1), c.storedAfter);
        EXPECT_EQ(log.Count(log::Level::Info, "error"), c.logsError ? 1 : 0);
    }
}

}  // namespace
}  // namespace rw
