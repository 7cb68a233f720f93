// The ball controller driven through the real game scene: run states and screens, placement on
// the track, the jump, the acceleration ramp, steering settings, the revive countdown, the keys,
// a track that runs out, and the headless runner's view of a run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <limits>
#include <numbers>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "ads/ReviveCountDown.h"
#include "app/Game.h"
#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/physics/Colliders.h"
#include "platform/store/MemoryStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "ui/CounterText.h"
#include "ui/GameRestarter.h"
#include "ui/PrefKeys.h"

namespace rw {
namespace {

namespace sv = scene_values;

constexpr double kFrame = 1.0 / 60;
// Six frames last as long as five fixed steps, so about one frame in six runs no step. Checks of
// exact progress count steps, not frames.
constexpr float kStep = 0.02f;
// Progress per fixed step at the scene's starting speed level: 0.02 × (2 × 0.25 + 0.5).
constexpr float kFullRate = kStep * 1.0f;

// The screen groups by tag, then the intro.
const char* const kGroups[] = {"Menu",        "Settings",     "Shop",         "HighScore",
                               "InGamePause", "CanvasOthers", "SkorVeZıplama"};

Vec3 Pos(const GameObject* o) {
    return o->transform().position();
}

// The game scene, with one change: the ball's trigger volume is off, so no coin, mine or obstacle
// on the generated track touches it and every death in these tests is one the test asked for.
void BuildUntouchableGameScene(Scene& scene) {
    // The scene is built first because the ball has to exist before its volume can be found. A
    // scene without a ball passes here and is reported by Bind.
    BuildGameScene(scene);
    if (Top* top = scene.FindObjectOfType<Top>(true))
        if (auto* volume = top->gameObject().GetComponent<SphereCollider>())
            volume->enabled = false;
}

// The game scene on a memory store with a fixed seed, loaded and set up.
class Game {
public:
    // `before` fills the store before the scene loads.
    explicit Game(const std::function<void(KeyValueStore&)>& before = {}) : engine_(store_, 7) {
        if (before) before(store_);
        RegisterScenes(engine_);
        // Comes after RegisterScenes so that this builder is the one used for the game scene when
        // it loads.
        engine_.RegisterScene(kGameScene, BuildUntouchableGameScene);
        engine_.LoadSceneNow(kGameScene);
        Bind();
    }

    // Loads the game scene again, as the restart and main-menu buttons do.
    void Reload() {
        engine_.LoadSceneNow(kGameScene);
        // The load replaces the scene, so the ball is looked up again. A Top& taken before a
        // Reload must not be used after it.
        Bind();
    }

    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }
    MemoryStore& store() { return store_; }
    Top& top() { return *top_; }
    // Looked up at each call, so unlike top_ it needs no rebinding after a Reload. The scene must
    // hold a Score.
    Score& score() { return *scene().FindObjectOfType<Score>(true); }
    ReviveCountDown& revive() { return *scene().FindObjectOfType<ReviveCountDown>(true); }
    Text& counterText() { return *top_->counterText->gameObject().GetComponent<Text>(); }
    bool counterShown() { return top_->counterText->gameObject().activeInHierarchy(); }
    Vec3 ball() { return top_->transform().position(); }
    Quat spin() { return top_->transform().rotation(); }

    void Frames(int n) {
        for (int k = 0; k < n; ++k) engine_.Frame(kFrame);
    }
    // Rounds to whole frames: 2.95 s is 177 frames and 0.1 s is 6. The tests stop some 50 ms
    // before or after a timer's end, because a frame landing right on it could go either way.
    void Seconds(double s) { Frames(static_cast<int>(std::lround(s * 60))); }
    // Runs frames until n more fixed steps have run (a 1/60 s frame runs at most one).
    void Steps(int n) {
        // Counts steps that ran rather than frames, so Steps(1) may take two frames. It returns in
        // the frame that ran the last step.
        const std::int64_t target = fixedSteps() + n;
        while (fixedSteps() < target) engine_.Frame(kFrame);
    }
    std::int64_t fixedSteps() const {
        // Rounds the quotient, because a time summed from 0.02 s steps may come out just under a
        // whole number and truncating would lose a step.
        return std::llround(engine_.time().fixedTime / engine_.time().fixedDeltaTime);
    }

    // Starts a run and lets the start-up ramp finish.
    void StartRunning() {
        top_->StartGame();
        // The ramp takes 3 s; the extra 0.1 s puts the run past it, at full speed and with the
        // score counting.
        Seconds(3.1);
    }

    // Which groups are showing, in the order of kGroups, then "Intro".
    std::vector<std::string> Shown() {
        std::vector<std::string> out;
        for (const char* tag : kGroups)
            for (GameObject* o : scene().FindGameObjectsWithTag(tag, true))
                if (o->activeInHierarchy()) {
                    // Several objects may carry one tag. The first active one lists it, and the
                    // break keeps the tag from appearing twice.
                    out.push_back(tag);
                    break;
                }
        if (top_->introCanvas->activeInHierarchy()) out.push_back("Intro");
        return out;
    }

private:
    void Bind() {
        top_ = scene().FindObjectOfType<Top>(true);
        // Throws because gtest's ASSERT macros just return from the function they stand in, which
        // would leave a Game whose ball is null.
        if (!top_) throw std::runtime_error("the game scene has no ball");
    }

    // Declared before engine_, whose constructor takes it. Members are built in declaration order,
    // so swapping the two would pass on a store that is not built yet.
    MemoryStore store_;
    Engine engine_;
    Top* top_ = nullptr;
};

// Whatever the key's name suggests, 1 marks a player who is already known: the scene then opens on
// the menu. Without the key it opens on the intro.
void ReturningPlayer(KeyValueStore& store) {
    store.SetInt(prefkeys::kIsGameNew, 1);
}

// A track of our own making handed to the ball in place of the generator's lists: each piece's
// object stands at the piece's start point; `end` closes the last piece.
struct OwnPiece {
    Towards kind;
    // For a turn this is the direction it leaves in: a TurnRight with PosX enters along +z and
    // exits along +x.
    Direction heading;
    Vec3 start;
};

// Owns the lists the ball is given, so it has to outlive the ball's movement on them. Declare it
// after the Game, whose scene holds the piece objects.
class OwnTrack {
public:
    // With an end, n pieces make n + 1 objects, the last one marking where the last piece stops.
    // Without it the last piece has a start but nowhere to lead, which is how the track-end test
    // runs the ball out of track.
    OwnTrack(Game& game, const std::vector<OwnPiece>& pieces, std::optional<Vec3> end) {
        for (const OwnPiece& p : pieces) {
            Add(game, p.start);
            kinds.push_back(p.kind);
            headings.push_back(p.heading);
        }
        if (end) Add(game, *end);
        // No spare capacity, so a read past the end is a heap overflow the sanitizer sees.
        objects.shrink_to_fit();
        kinds.shrink_to_fit();
        headings.shrink_to_fit();
        Top& top = game.top();
        top.GetTrack(objects, kinds, headings);
        // The ball may be some pieces along the generated track by now; its old number and
        // progress would mean nothing on this one.
        top.trackNo = 0;
        top.counter = 0;
    }
    OwnTrack(const OwnTrack&) = delete;
    OwnTrack& operator=(const OwnTrack&) = delete;

    // n may equal the number of pieces when the track was given an end: start(3) of a three-piece
    // track is the end of its third piece.
    Vec3 start(int n) const { return Pos(objects[static_cast<size_t>(n)].get()); }

    std::vector<ObjectRef> objects;
    std::vector<Towards> kinds;
    std::vector<Direction> headings;

private:
    void Add(Game& game, Vec3 at) {
        GameObject& o = game.scene().CreateObject("OwnPiece");
        o.transform().SetPosition(at);
        objects.push_back(&o);
    }
};

// Straights of the given kinds heading +z from the origin, each as long as its duration says.
OwnTrack StraightsAlongZ(Game& game, const std::vector<Towards>& kinds) {
    std::vector<OwnPiece> pieces;
    float z = 0;
    for (Towards k : kinds) {
        // z holds the summed lengths of the pieces so far, so each piece starts exactly where the
        // one before it ends.
        pieces.push_back({k, Direction::PosZ, {0, 0, z}});
        float factor = k == Towards::ObstacleBot    ? sv::kObstacleFactor
                       : k == Towards::Lava         ? sv::kLavaFactor
                       : k == Towards::StraightMid  ? sv::kMidFactor
                       : k == Towards::StraightLong ? sv::kLongFactor
                                                    : 1.0f;
        z += factor * sv::kStraightLength;
    }
    // Built straight in the caller's variable, since a returned temporary needs no copy. OwnTrack
    // cannot be copied, and the lists already given to the ball stay where they are.
    return OwnTrack(game, pieces, Vec3{0, 0, z});
}

// The tolerance holds for each axis by itself, not for the distance. A tolerance of 0 asks for
// equal coordinates, as the tests of a ball standing still do.
void ExpectNear(Vec3 a, Vec3 b, float tol, const std::string& what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

// ---- Run states and screens ---------------------------------------------------------------------

struct RunState {
    bool isGamePlaying, isSpeedingUp, isDead, invulnerable;
    // Compared as an ordered list: tags must follow the order of kGroups, with "Intro" last.
    std::vector<std::string> shown;
    // Score.isDead, which is true whenever the score is not counting and not just after a death.
    // Left empty, the score goes unchecked.
    std::optional<bool> scoreStopped = std::nullopt;
};

void ExpectState(Game& g, const RunState& want, const std::string& when) {
    SCOPED_TRACE(when);
    Top& t = g.top();
    EXPECT_EQ(t.isGamePlaying, want.isGamePlaying);
    EXPECT_EQ(t.isSpeedingUp, want.isSpeedingUp);
    EXPECT_EQ(t.isDead, want.isDead);
    EXPECT_EQ(t.invulnerable, want.invulnerable);
    EXPECT_EQ(g.Shown(), want.shown);
    if (want.scoreStopped) {
        EXPECT_EQ(g.score().isDead, *want.scoreStopped) << "Score.isDead";
    }
}

// Of the named states, kRunning alone has the score counting.
const RunState kMenu{false, false, false, false, {"Menu"}, true};
const RunState kStartUp{true, true, false, false, {"CanvasOthers", "SkorVeZıplama"}, true};
const RunState kRunning{true, false, false, false, {"InGamePause", "CanvasOthers", "SkorVeZıplama"},
                        false};
// Pausing raises isDead although the ball lives, so the flags here equal those of kDeathScreen.
// What tells the two apart is the screen.
const RunState kPaused{true, false, true, false, {"Settings"}, true};
// Dead hides only the pause control; the run display stays under the explosion until the death
// screen replaces everything a second later.
const RunState kJustDead{true, false, true, false, {"CanvasOthers", "SkorVeZıplama"}, true};
const RunState kDeathScreen{true, false, true, false, {"HighScore"}, true};
// Same as the start-up, screens included, except that the ball is invulnerable.
const RunState kCooldown{true, true, false, true, {"CanvasOthers", "SkorVeZıplama"}, true};

TEST(TopStates, EveryTransitionSetsItsFlagsAndScreens) {
    Game g(ReturningPlayer);
    struct Step {
        const char* what;
        std::function<void(Game&)> act;
        const RunState& state;
    };
    // The rows share one Game, so each begins in the state the row before left and their order
    // matters. Waits come in pairs around a timer: 2.95 s must still show the old state, and 0.1 s
    // more, 3.05 s in all, the new one.
    const Step walk[] = {
        {"scene load", [](Game&) {}, kMenu},
        {"StartGame", [](Game& g) { g.top().StartGame(); }, kStartUp},
        {"2.95 s into the start-up", [](Game& g) { g.Seconds(2.95); }, kStartUp},
        {"3 s after StartGame", [](Game& g) { g.Seconds(0.1); }, kRunning},
        {"PauseGame", [](Game& g) { g.top().PauseGame(); }, kPaused},
        {"1 s paused", [](Game& g) { g.Seconds(1); }, kPaused},
        {"ContinueGame", [](Game& g) { g.top().ContinueGame(); }, kRunning},
        {"Dead", [](Game& g) { g.top().Dead(); }, kJustDead},
        {"0.95 s after the death", [](Game& g) { g.Seconds(0.95); }, kJustDead},
        {"1 s after the death", [](Game& g) { g.Seconds(0.1); }, kDeathScreen},
        {"Resurrect", [](Game& g) { g.top().Resurrect(); }, kCooldown},
        {"2.95 s into the cooldown", [](Game& g) { g.Seconds(2.95); }, kCooldown},
        {"3 s after Resurrect", [](Game& g) { g.Seconds(0.1); }, kRunning},
    };
    for (const Step& s : walk) {
        s.act(g);
        ExpectState(g, s.state, s.what);
    }
}

TEST(TopStates, FirstSceneLoadShowsTheIntroAndAnyRunStartMarksThePlayerKnown) {
    Game g;  // nothing stored: a new player
    ExpectState(g, {false, false, false, false, {"Intro"}}, "first scene load");
    EXPECT_FALSE(g.store().HasKey(prefkeys::kIsGameNew));
    g.top().StartGame();
    EXPECT_EQ(g.store().GetInt(prefkeys::kIsGameNew), 1);
    ExpectState(g, kStartUp, "StartGame from the intro");
}

TEST(TopStates, ARestartReloadStartsTheRunBeforeTheFirstFrame) {
    Game g(ReturningPlayer);
    g.StartRunning();
    g.top().Dead();
    // With the mark gone the reload could open the intro. The test thus shows that a restart goes
    // straight into a run, and that the run's start writes the mark back.
    g.store().DeleteKey(prefkeys::kIsGameNew);
    // Leaves a restart mark for the next scene load, and the Reload after it plays the part of
    // that load.
    g.scene().FindObjectOfType<GameRestarter>(true)->RestartGame();
    g.Reload();
    ExpectState(g, kStartUp, "restart reload, before any frame");
    EXPECT_EQ(g.top().trackNo, 0);
    EXPECT_EQ(g.store().GetInt(prefkeys::kIsGameNew), 1);
    EXPECT_TRUE(g.score().isDead) << "the score waits for the start-up";
    g.Seconds(3.05);
    ExpectState(g, kRunning, "3 s later");

    // No RestartGame came before this load, so a mark left over from the first one would show as a
    // run instead of the menu.
    g.Reload();
    ExpectState(g, kMenu, "the restart mark is used once");
}

TEST(TopStates, ADeathDuringStartUpEndsTheStartUp) {
    Game g(ReturningPlayer);
    g.top().StartGame();
    g.Seconds(1);
    g.top().Dead();
    ExpectState(g, kJustDead, "dead in the start-up");
    g.Seconds(0.95);
    EXPECT_EQ(g.Shown(), kJustDead.shown) << "the death screen waits a second";
    g.Seconds(0.1);
    ExpectState(g, kDeathScreen, "1 s after the death");
    // About 5 s after StartGame, well past the 3 s at which the start-up would have ended. Had the
    // death not ended it, it would clear the flags or restart the score by now.
    g.Seconds(3);
    ExpectState(g, kDeathScreen, "past the start-up's end");
    EXPECT_TRUE(g.score().isDead) << "the ended start-up never resumes the score";
    EXPECT_EQ(g.top().speedingUpDummyTimer, 0);
}

TEST(TopStates, TheReviveIsOfferedOnceAndWithdrawnAtTheSecondDeath) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    auto* offerButton = t.adsManager->GetComponent<Button>();
    ASSERT_NE(offerButton, nullptr);
    g.StartRunning();

    t.Dead();
    EXPECT_TRUE(t.adsManager->activeSelf());
    EXPECT_FALSE(g.revive().isCountdown) << "nothing is offered before the death screen";
    // The death screen, and the offer with it, comes one second after the death.
    g.Seconds(1.05);
    EXPECT_EQ(t.adBlockImage->color.a, 0) << "first death: the offer is not blocked";
    EXPECT_TRUE(g.revive().isCountdown);
    EXPECT_TRUE(t.adsManager->activeInHierarchy());
    EXPECT_TRUE(offerButton->interactable);

    t.Resurrect();
    EXPECT_TRUE(t.isRewarded);
    // Past the 3 s cooldown, so the second death strikes an ordinary run.
    g.Seconds(3.1);
    t.Dead();
    EXPECT_FALSE(t.adsManager->activeSelf()) << "the used offer goes at once";
    g.Seconds(1.05);
    // Opaque black now covers the offer, where the first death left the image's alpha at 0.
    EXPECT_EQ(t.adBlockImage->color, (Color{0, 0, 0, 1}));
    EXPECT_FALSE(offerButton->interactable);
    EXPECT_FALSE(g.revive().isCountdown);
    EXPECT_EQ(g.Shown(), kDeathScreen.shown);
}

TEST(TopStates, PausingStopsNoSequenceAndResumingSkipsTheRamp) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    t.StartGame();
    g.Seconds(1);
    t.PauseGame();
    g.Seconds(0.5);
    EXPECT_TRUE(t.isSpeedingUp) << "the pause leaves the start-up as it was";
    t.ContinueGame();
    EXPECT_FALSE(t.isSpeedingUp);
    const float before = t.counter;
    g.Steps(1);
    // One second into the ramp a step would add about (1/3)³, or 1/27, of the full rate. A whole
    // kFullRate therefore shows that the ramp was dropped, not taken up again.
    EXPECT_NEAR(t.counter - before, kFullRate, 1e-6) << "full speed at once, no ramp";

    // A revive's countdown and cooldown run on through a pause.
    t.Dead();
    g.Seconds(1.1);
    t.Resurrect();
    g.Seconds(0.2);
    t.PauseGame();
    // Now 1.2 s after Resurrect, and the counter changes to 2 at 1 s. The next 2 s of the same
    // pause pass the 3 s mark.
    g.Seconds(1);
    EXPECT_EQ(g.counterText().text, "2");
    g.Seconds(2);
    EXPECT_FALSE(t.invulnerable) << "the cooldown ended during the pause";
    EXPECT_EQ(g.counterText().text, "");
}

TEST(TopStates, ContinueGameRereadsTheControlSettings) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    g.StartRunning();
    EXPECT_TRUE(t.isGyroEnabled);
    // The stored value plus 0.5: nothing was stored, so the default of 1 gives 1.5, and the 4
    // stored below gives 4.5.
    EXPECT_EQ(t.gyroSensitivity, 1.5f);
    t.PauseGame();
    g.store().SetInt(prefkeys::kGyroEnabled, 0);
    g.store().SetFloat(prefkeys::kGyroSensitivity, 4.0f);
    t.ContinueGame();
    EXPECT_FALSE(t.isGyroEnabled);
    EXPECT_EQ(t.gyroSensitivity, 4.5f);
    // The reduced smoothing is for low settings; at 4 it stays at its full value of 1.
    EXPECT_EQ(t.gyroLowerSensitivity, 1.0f);
}

TEST(TopStates, InMenuSceneStandsTheBallAtTheStartOfItsPiece) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    const Vec3 piece0 = Pos((*t.tracks)[0].get());
    ExpectNear(Pos(t.middle), piece0, 1e-5f, "middle after the scene load");
    ExpectNear(g.ball(), piece0 + Vec3{0, sv::dummy, 0}, 1e-5f, "ball after the scene load");
    // Entering the menu turns the ball by 15 degrees, here from no rotation at all and below from
    // whatever spin the run left.
    EXPECT_NEAR(AngleBetween(g.spin(), Quat::Identity()), 15, 1e-3);

    g.StartRunning();
    g.Seconds(4);
    const int piece = t.trackNo;
    // The ball must have left piece 0, or a menu that resets the piece number would look the same
    // as one that keeps it.
    ASSERT_GT(piece, 0);
    const Quat spun = g.spin();
    t.InMenuScene();
    ExpectState(g, kMenu, "back in the menu");
    EXPECT_EQ(t.trackNo, piece);
    // The ball goes back to the start of the piece it is on, not to the start of the track.
    EXPECT_EQ(t.counter, 0);
    EXPECT_TRUE(g.score().isDead);
    const Vec3 start = Pos((*t.tracks)[static_cast<size_t>(piece)].get());
    ExpectNear(Pos(t.middle), start, 1e-4f, "middle at its piece's start");
    ExpectNear(g.ball(), start + Vec3{0, sv::dummy, 0}, 1e-4f, "ball on middle");
    EXPECT_NEAR(AngleBetween(spun, g.spin()), 15, 1e-2);
    const Vec3 resting = g.ball();
    g.Seconds(1);
    ExpectNear(g.ball(), resting, 0, "the ball stands still in the menu");

    t.StartGame();
    EXPECT_EQ(t.trackNo, piece) << "a run starts where the ball stands";
    EXPECT_EQ(t.counter, 0);
}

// ---- Placement on the track ---------------------------------------------------------------------

TEST(TopPlacement, TheLaneIsAQuarterEllipseBetweenMiddleAndTheEdgeMarkers) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    OwnTrack track = StraightsAlongZ(g, {Towards::Straight, Towards::Straight});
    struct Case {
        float gyroInput;
        GameObject* edge;
        float across, up;  // fractions of the way to the edge marker
    };
    // The input is a fraction of a quarter turn: across is its sine and up is 1 minus its cosine.
    // 0.5 is 45 degrees, giving 0.7071 and 0.2929; 0.95 is 85.5 degrees, giving 0.9969 and 0.9215.
    const Case cases[] = {{0.95f, t.right, 0.9969f, 0.9215f},
                          {-0.95f, t.left, 0.9969f, 0.9215f},
                          {0.5f, t.right, 0.7071f, 0.2929f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gyroInput);
        t.counter = 0.4f;
        t.gyroInput = c.gyroInput;
        // Called by hand with no engine frame between, so the placement comes from exactly the
        // counter and input set above.
        t.Movement();
        const Vec3 m = Pos(t.middle), e = Pos(c.edge), b = g.ball();
        ExpectNear(Pos(c.edge), t.target, 1e-6f, "target is the edge marker");
        EXPECT_NEAR((b.x - m.x) / (e.x - m.x), c.across, 1e-4);
        EXPECT_NEAR((b.z - m.z) / (e.z - m.z), c.across, 1e-4);
        // The ball rides sv::dummy above middle, so that is taken off before comparing heights.
        EXPECT_NEAR((b.y - sv::dummy - m.y) / (e.y - m.y), c.up, 1e-3);
    }

    // In the middle of the lane the ball sits on middle, raised by dummy and the jump.
    t.gyroInput = 0;
    t.altitude = 1.25f;
    t.Movement();
    // An input of 0 belongs to neither side and picks the left marker. That does not move the
    // ball, as the fraction of the way there is 0.
    ExpectNear(t.target, Pos(t.left), 1e-6f, "the left marker is the target at 0");
    ExpectNear(g.ball(), Pos(t.middle) + Vec3{0, sv::dummy + 1.25f, 0}, 1e-5f, "ball on middle");
    ExpectNear(Pos(t.middle), track.start(0) + (track.start(1) - track.start(0)) * 0.4f, 1e-4f,
               "middle 40 % along the straight");
}

TEST(TopPlacement, ACounterEqualToThePieceDurationLeavesThePieceWithNoExcess) {
    const Towards kinds[] = {Towards::Straight, Towards::ObstacleBot, Towards::Lava,
                             Towards::StraightLong, Towards::TurnRight};
    for (Towards kind : kinds) {
        SCOPED_TRACE(static_cast<int>(kind));
        Game g(ReturningPlayer);
        Top& t = g.top();
        // The second piece starts away from the origin on both axes, so finding middle there
        // cannot be confused with the first piece's start. Just the hand-over is checked, so it
        // does not matter that a straight here runs diagonally.
        OwnTrack track(
            g,
            {{kind, Direction::PosX, {0, 0, 0}}, {Towards::Straight, Direction::PosX, {12, 0, 12}}},
            Vec3{32, 0, 12});
        const float duration = kind == Towards::TurnRight      ? t.virajHizi
                               : kind == Towards::ObstacleBot  ? 0.0998f
                               : kind == Towards::Lava         ? 0.1996f
                               : kind == Towards::StraightLong ? 3.0f
                                                               : 1.0f;
        // The largest float below the duration. Together with the duration itself it pins the
        // comparison down: a piece is left at its duration, not beyond it.
        t.counter = std::nextafter(duration, 0.0f);
        t.Movement();
        EXPECT_EQ(t.trackNo, 0) << "just short of the duration stays";
        t.counter = duration;
        t.Movement();
        EXPECT_EQ(t.trackNo, 1);
        // Compared exactly, since the excess is the duration minus itself. An equality check here
        // would catch a duration that is off by one rounding.
        EXPECT_EQ(t.counter, 0.0f);
        ExpectNear(Pos(t.middle), track.start(1), 1e-5f, "middle at the next piece's start");
    }
}

TEST(TopPlacement, ARightTurnFromPosZToPosXSweepsZFirstThenX) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    const float r = sv::kTurnRadius;
    OwnTrack track(g,
                   {{Towards::TurnRight, Direction::PosX, {0, 0, 0}},
                    {Towards::Straight, Direction::PosX, {r, 0, r}}},
                   Vec3{r + 20, 0, r});
    const float duration = t.virajHizi / t.speedCoef;
    Vec3 previous = track.start(0);
    for (int k = 0; k <= 10; ++k) {
        const float s = k / 10.0f;
        SCOPED_TRACE(s);
        // The last sample would equal the duration, and Movement would then go on to the next
        // piece; capping it one float lower keeps it on the turn.
        t.counter = std::min(s * duration, std::nextafter(duration, 0.0f));
        t.Movement();
        ASSERT_EQ(t.trackNo, 0);
        const float a = s * std::numbers::pi_v<float> / 2;
        const Vec3 m = Pos(t.middle);
        // The circle's centre is (r, 0, 0). Halfway, at 45 degrees, middle is at about (0.293r, 0,
        // 0.707r), and at the end at (r, 0, r).
        ExpectNear(m, {r * (1 - std::cos(a)), 0, r * std::sin(a)}, 1e-3f, "on the quarter circle");
        EXPECT_LT(AngleBetween(t.middle->transform().rotation(), Quat::Euler(10, 90 * s, 0)), 0.05f)
            << "yaw 0 -> 90, pitched 10";
        if (k == 1) {
            // The first sample is at 9 degrees: z has grown by 0.156r and x by just 0.012r, a
            // ratio near 13. Turning about the wrong centre would swap the two.
            EXPECT_GT(m.z - previous.z, 5 * (m.x - previous.x)) << "leaves along z";
        }
        if (k == 10) {
            EXPECT_GT(m.x - previous.x, 5 * (m.z - previous.z)) << "arrives along x";
        }
        previous = m;
    }
}

TEST(TopPlacement, AnExcessBeyondAShortPieceSkipsIt) {
    struct Case {
        Towards skipped;
        bool middlePlaced;  // only a skipped ObstacleBot places middle on the piece after it
    };
    for (Case c : {Case{Towards::ObstacleBot, true}, Case{Towards::Lava, false}}) {
        SCOPED_TRACE(static_cast<int>(c.skipped));
        Game g(ReturningPlayer);
        Top& t = g.top();
        OwnTrack track = StraightsAlongZ(g, {Towards::Straight, c.skipped, Towards::Straight});
        const float skippedDuration = c.skipped == Towards::ObstacleBot ? 0.0998f : 0.1996f;
        t.counter = 0.5f;
        t.Movement();
        // Puts middle at a known place first. Skipping Lava leaves it there, while skipping
        // ObstacleBot moves it onto the third piece.
        const Vec3 halfway = Pos(t.middle);
        // Starts after the Movement above, so that call's log line is not counted.
        log::Capture capture(log::Level::Info);
        // For ObstacleBot this is 1.3498: piece 0 takes 1 and leaves 0.3498, piece 1 takes 0.0998
        // and leaves 0.25 for piece 2, all within one call.
        t.counter = 1.0f + skippedDuration + 0.25f;
        t.Movement();
        EXPECT_EQ(t.trackNo, 2);
        EXPECT_NEAR(t.counter, 0.25f, 1e-5);
        const Vec3 onThird = track.start(2) + (track.start(3) - track.start(2)) * 0.25f;
        ExpectNear(Pos(t.middle), c.middlePlaced ? onThird : halfway, 1e-3f, "middle");
        ExpectNear(g.ball(), Pos(t.middle) + Vec3{0, sv::dummy, 0}, 1e-5f, "ball on middle");
        EXPECT_EQ(capture.lines().size(), 1u) << "one log line for the one Movement call";
        EXPECT_EQ(capture.Count(log::Level::Info, "0"), 1) << "the piece the step began on";
    }
}

TEST(TopPlacement, EveryMovementLogsThePieceNumberOnce) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    OwnTrack track = StraightsAlongZ(g, {Towards::Straight, Towards::Straight, Towards::Straight,
                                         Towards::Straight, Towards::Straight});
    t.trackNo = 3;
    log::Capture capture(log::Level::Info);
    t.Movement();
    t.Movement();
    t.counter = 1.5f;  // leaves piece 3 for piece 4
    t.Movement();
    EXPECT_EQ(t.trackNo, 4);
    t.Movement();
    std::vector<std::string> lines;
    for (const auto& l : capture.lines()) lines.push_back(l.text);
    // The number is logged before the piece is left, so the third call still logs 3 though it ends
    // on piece 4.
    EXPECT_EQ(lines, (std::vector<std::string>{"3", "3", "3", "4"}));
}

TEST(TopPlacement, SetSpeedChangesTheRateAndSpinButNotTheDurations) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    g.StartRunning();
    OwnTrack track = StraightsAlongZ(g, {Towards::Straight, Towards::Straight, Towards::Straight});
    // The three steps add 0.06 in all, so the ball stays on this piece and no change of piece
    // upsets the differences.
    t.counter = 0.5f;
    struct Case {
        // perStep is 0.02 × (level × 0.25 + 0.5): level 4 gives 0.02 × 1.5 = 0.03, and level 0
        // still moves at 0.01.
        float level, spin, perStep;
    };
    for (Case c : {Case{2, 15, 0.02f}, Case{4, 20, 0.03f}, Case{0, 25, 0.01f}}) {
        SCOPED_TRACE(c.level);
        t.SetSpeed(c.level, c.spin);
        const float before = t.counter;
        const Quat spun = g.spin();
        g.Steps(1);
        EXPECT_NEAR(t.counter - before, c.perStep, 1e-6);
        EXPECT_NEAR(AngleBetween(spun, g.spin()), c.spin, 1e-2);
    }
    EXPECT_EQ(t.speedCoef, 1);
    // A straight still lasts exactly 1 at level 4: 0.96 + 0.03 stays, the next step leaves.
    t.SetSpeed(4, 20);
    t.trackNo = 0;
    t.counter = 0.96f;
    g.Steps(1);
    EXPECT_EQ(t.trackNo, 0);
    g.Steps(1);
    EXPECT_EQ(t.trackNo, 1);
    // 0.96 plus two steps of 0.03 is 1.02; leaving takes off 1 and carries 0.02 into the next
    // piece.
    EXPECT_NEAR(t.counter, 0.02f, 1e-5);
}

// ---- The jump -----------------------------------------------------------------------------------

TEST(TopJump, SpaceLaunchesAJumpThatBouncesFourTimes) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    g.StartRunning();
    g.engine().input().QueueKeyDown(Key::Space);
    g.Frames(42);
    // 42 frames are 0.7 s. A launch at 10 under a pull of 10 is then at 7 - 2.45 = 4.55, close to
    // its top.
    EXPECT_GT(t.altitude, 4) << "42 frames after the key";

    // Follow the whole jump from the step that launched it.
    Game h(ReturningPlayer);
    Top& b = h.top();
    h.StartRunning();
    h.engine().input().QueueKeyDown(Key::Space);
    std::vector<float> heights;
    int steps = 0;
    // The whole jump takes about 230 steps; the limit of 1000 ends the loop if it never lands.
    do {
        h.Steps(1);
        ++steps;
        heights.push_back(b.altitude);
        // The placement shows the height the step before left.
        const float lift = Pos(b.middle).y + sv::dummy;
        if (steps > 1 && b.isJumping) {
            EXPECT_NEAR(h.ball().y - lift, heights[heights.size() - 2], 1e-3);
        }
    } while (b.isJumping && steps < 1000);
    std::vector<float> apexes;
    // A height above the one before and not below the one after is a top. When two equal samples
    // share a top, the first alone counts.
    for (size_t k = 1; k + 1 < heights.size(); ++k)
        if (heights[k] > heights[k - 1] && heights[k] >= heights[k + 1])
            apexes.push_back(heights[k]);
    // The arcs of the launches at 10 and 6 end exactly on the lane; seen a step late (a rounding
    // error above 0), the landing would sink the ball too deep for the next bounce to climb out.
    const float expected[] = {5, 1.8f, 0.648f, 0.233f, 0.084f};
    // Each bounce launches at 0.6 of the speed before: 10, 6, 3.6, 2.16 and 1.296. The top is v² /
    // 20, so 5, 1.8, 0.648 and so on. The tolerance below leaves room for heights being sampled
    // once a step.
    ASSERT_EQ(apexes.size(), std::size(expected)) << ::testing::PrintToString(apexes);
    for (size_t k = 0; k < apexes.size(); ++k)
        EXPECT_NEAR(apexes[k], expected[k], 0.1f * expected[k]);
    // An arc lasts 2v / 10 seconds, so the five take 2 + 1.2 + 0.72 + 0.43 + 0.26, about 4.6 s.
    EXPECT_NEAR(steps * kStep, 4.6, 0.25);
    EXPECT_EQ(b.altitude, 0);
    EXPECT_EQ(b.jumpVelocity, b.maxJumpVelocity);
}

TEST(TopJump, SpacePlaysNoSoundSoTheButtonStillCan) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    auto* audio = t.gameObject().GetComponent<AudioSource>();
    g.StartRunning();
    g.engine().input().QueueKeyDown(Key::Space);
    g.Seconds(0.5);
    ASSERT_GT(t.altitude, 1);
    EXPECT_TRUE(audio->oneShots().empty());
    EXPECT_TRUE(t.isJumpSoundOn);

    // Press in the air on a later bounce: it sounds, once, and does not relaunch.
    while (t.isJumping && (t.jumpVelocity == t.maxJumpVelocity || t.altitude < 0.05f)) g.Steps(1);
    ASSERT_TRUE(t.isJumping);
    EXPECT_TRUE(t.isJumpSoundOn);
    // This is the launch speed of the current bounce, which does not change in flight. A relaunch
    // would therefore show as another value after the next step.
    const float bounce = t.jumpVelocity;
    t.JumpButtonPressed();
    // The first press clears isJumpSoundOn, so this one adds no second sound.
    t.JumpButtonPressed();
    ASSERT_EQ(audio->oneShots().size(), 1u);
    EXPECT_EQ(audio->oneShots()[0].clip, sv::jumpSFX);
    EXPECT_FALSE(t.isJumpSoundOn);
    g.Steps(1);
    EXPECT_EQ(t.jumpVelocity, bounce);

    // Longer than a whole jump of about 4.6 s, so whatever was left of it is over.
    g.Seconds(6);
    EXPECT_FALSE(t.isJumping);
    EXPECT_TRUE(t.isJumpSoundOn) << "the jump's end re-arms the sound";
}

TEST(TopJump, SpaceInTheMenuWaitsForTheRun) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    g.engine().input().QueueKeyDown(Key::Space);
    g.Seconds(1);
    // The key takes effect in the menu, but the height changes with the run's steps alone, so the
    // ball waits on the ground with the jump pending.
    EXPECT_TRUE(t.isJumping);
    EXPECT_EQ(t.altitude, 0);
    t.StartGame();
    g.Steps(1);
    EXPECT_NEAR(t.altitude, t.maxJumpVelocity * kStep, 1e-6) << "launched on the first step";
}

// ---- The acceleration ramp ----------------------------------------------------------------------

TEST(TopRamp, StartUpAcceleratesAlongTheCubeAndCapsTheSpin) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    // Above 15 on purpose: with a spin at or under the cap, the test could not tell a capped ramp
    // from an uncapped one.
    g.score().rotationStart = 21;  // the run's spin, above the ramp's cap
    t.StartGame();
    float expectedCounter = 0;
    float largest = 0;
    int rampSteps = 0;
    // Frame by frame: the start-up may end in a frame without a fixed step, so a step ramps when
    // the flag was up as its frame began.
    while (t.isSpeedingUp) {
        const Quat before = g.spin();
        const std::int64_t steps = g.fixedSteps();
        g.Frames(1);
        // A frame without a fixed step changes neither spin nor counter and must not count as a
        // ramp step.
        if (g.fixedSteps() == steps) continue;
        ++rampSteps;
        // The spin follows the time before the step and the progress the time after it, so their
        // formulas differ by one step.
        const float elapsedBefore = (rampSteps - 1) * kStep;
        const float spin = AngleBetween(before, g.spin());
        largest = std::max(largest, spin);
        EXPECT_LE(spin, 15 + 1e-3) << "step " << rampSteps;
        // The spin reaches its cap after 1 s, not 3: at 0.5 s it is 15 × 0.125 = 1.875 degrees a
        // step.
        EXPECT_NEAR(spin, 15 * std::min(1.0f, elapsedBefore * elapsedBefore * elapsedBefore), 0.01)
            << "step " << rampSteps;
        // Progress ramps over the full 3 s: step 75 is halfway, so it adds an eighth of the full
        // rate, 0.0025.
        const float f = rampSteps * kStep / 3;
        expectedCounter += kFullRate * f * f * f;
        EXPECT_NEAR(t.counter, expectedCounter, 1e-5) << "step " << rampSteps;
        ASSERT_LT(rampSteps, 200);
    }
    // 3 s of 0.02 s steps, with one step of slack for where the ramp's end falls among the frames.
    EXPECT_NEAR(rampSteps, 150, 1);
    EXPECT_NEAR(largest, 15, 1e-3);
    // The cube averages a quarter over the ramp: 150 steps × 0.02 × 1/4 is 0.75 of a piece that
    // lasts 1.
    EXPECT_EQ(t.trackNo, 0) << "the ramp covers about three quarters of the start piece";

    for (int k = 0; k < 3; ++k) {
        const Quat before = g.spin();
        const float counter = t.counter;
        g.Steps(1);
        // Once the ramp is over the cap no longer applies, and the spin goes to the run's own 21
        // degrees at once.
        EXPECT_NEAR(AngleBetween(before, g.spin()), 21, 1e-2);
        EXPECT_NEAR(t.counter - counter, kFullRate, 1e-6);
    }
}

TEST(TopRamp, NothingMovesWhileNotPlayingOrFrozen) {
    struct Case {
        const char* state;
        std::function<void(Game&)> enter;
    };
    const Case cases[] = {
        {"menu", [](Game&) {}},
        {"paused",
         [](Game& g) {
             g.StartRunning();
             g.top().PauseGame();
         }},
        {"dead",
         [](Game& g) {
             g.StartRunning();
             g.top().Dead();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Game g(ReturningPlayer);
        Top& t = g.top();
        c.enter(g);
        // Tilted after the state is entered, so steering that still ran would pull gyroInput away
        // from the value saved below.
        g.engine().input().SetAcceleration({0.5f, -1, 0});
        const float counter = t.counter, steer = t.gyroInput;
        const int piece = t.trackNo;
        const Vec3 ball = g.ball();
        const Quat spin = g.spin();
        g.Seconds(1);
        EXPECT_EQ(t.counter, counter);
        EXPECT_EQ(t.trackNo, piece);
        EXPECT_EQ(t.gyroInput, steer) << "no steering either";
        ExpectNear(g.ball(), ball, 0, "the ball stands");
        EXPECT_EQ(AngleBetween(spin, g.spin()), 0);
    }
}

// ---- Steering settings --------------------------------------------------------------------------

TEST(TopSteering, TheStoredSensitivitySetsTheGainAndTheSmoothing) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* what;
        std::optional<StoredValue> stored;
        float gain;       // steering value per unit of sideways gravity
        float smoothing;  // fraction of the gap closed per fixed step
        bool damaged;
    };
    const float full = 5 * kStep;  // smoothSpeed × Δ
    // The setting plus 0.5 scales the gain of 1.2, but never below 1; under 1 it slows the
    // smoothing instead. 0.25 gives 0.75, so the gain stays 1.2 and smoothing drops to 0.75 of
    // full; 4 gives 4.5 × 1.2 = 5.4.
    const Case cases[] = {
        {"0.25", StoredValue{0.25f}, 1.2f, 0.75f * full, false},
        {"0.5", StoredValue{0.5f}, 1.2f, full, false},
        {"1", StoredValue{1.0f}, 1.8f, full, false},
        {"4", StoredValue{4.0f}, 5.4f, full, false},
        {"absent", std::nullopt, 1.8f, full, false},
        {"NaN", StoredValue{nan}, 1.8f, full, true},
        {"0", StoredValue{0.0f}, 1.8f, full, true},
        {"-1", StoredValue{-1.0f}, 1.8f, full, true},
        {"text", StoredValue{std::string("1.5")}, 1.8f, full, true},
    };
    const float tilt = 0.1f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g([&](KeyValueStore& s) {
            ReturningPlayer(s);
            // Write takes a value of any stored type, which is how the text and the NaN get in.
            if (c.stored) s.Write(prefkeys::kGyroSensitivity, *c.stored);
        });
        Top& t = g.top();
        g.engine().input().SetAcceleration({tilt, -1, 0});
        {
            // Covers StartGame alone, where the settings are read. An error logged while loading
            // the scene would not count.
            log::Capture errors(log::Level::Error);
            t.StartGame();
            EXPECT_EQ(!errors.lines().empty(), c.damaged);
        }
        EXPECT_TRUE(t.isGyroEnabled);
        EXPECT_EQ(g.store().Read(prefkeys::kGyroEnabled), StoredValue{1});
        // An absent setting and a damaged one are both replaced by 1, but just the damaged one is
        // reported as an error.
        const bool replaced = !c.stored || c.damaged;
        if (replaced) {
            EXPECT_EQ(g.store().Read(prefkeys::kGyroSensitivity), StoredValue{1.0f});
        }
        g.Steps(1);
        // Starting from 0, a step closes one part of the gap: for a setting of 1 that is 0.1 × 1.8
        // × 0.1 = 0.018, on the way to 0.18. Steering already has its full effect during the
        // start-up ramp.
        EXPECT_NEAR(t.gyroInput, c.smoothing * c.gain * tilt, 1e-6) << "first step";
        // Each step leaves at most 0.925 of the gap, so after 300 nothing measurable remains.
        g.Steps(300);
        EXPECT_NEAR(t.gyroInput, c.gain * tilt, 1e-5) << "settled";
    }
}

TEST(TopSteering, TiltStaysWithinTheLimitAndTheSliderFollowsItsRange) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    g.StartRunning();
    for (float tilt : {3.0f, -3.0f}) {
        g.engine().input().SetAcceleration({tilt, -1, 0});
        float furthest = 0;
        for (int k = 0; k < 200; ++k) {
            g.Steps(1);
            ASSERT_LE(std::abs(t.gyroInput), 0.95f) << tilt << " step " << k;
            furthest = std::max(furthest, std::abs(t.gyroInput));
        }
        // A tilt of 3 asks for 3 × 1.8 = 5.4. Together with the check in the loop, this shows the
        // value settling at the limit of 0.95 rather than somewhere short of it.
        EXPECT_GT(furthest, 0.949f);
        EXPECT_EQ(t.gyroInput > 0, tilt > 0) << "a positive tilt steers right";
    }
    // The loop's last tilt was negative. The side is judged along middle's own right, because the
    // track may face any way by now.
    EXPECT_LT(Dot(g.ball() - Pos(t.middle), t.middle->transform().right()), 0) << "steered left";

    t.PauseGame();
    // The setting is read when the run continues, so it is changed during the pause.
    g.store().SetInt(prefkeys::kGyroEnabled, 0);
    t.ContinueGame();
    g.engine().input().SetAcceleration({1, -1, 0});  // ignored now
    g.engine().input().SetSliderValue(-1);
    const float start = t.gyroInput;
    g.Steps(1);
    // The slider has a smoothing of its own: one step closes yumusatma × 0.02 of the gap to -1.
    EXPECT_NEAR(t.gyroInput, start + (-1 - start) * sv::yumusatma * kStep, 1e-5);
    g.Steps(100);
    EXPECT_LT(t.gyroInput, -0.999f) << "the slider reaches past the tilt limit";
    g.engine().input().SetSliderValue(0.4f);
    g.Steps(100);
    EXPECT_NEAR(t.gyroInput, 0.4f, 1e-4);
}

// ---- The revive countdown -----------------------------------------------------------------------

TEST(TopCountdown, AReviveCountsThreeTwoOneThenHides) {
    Game g(ReturningPlayer);
    g.StartRunning();
    g.top().Dead();
    g.Seconds(1.1);
    g.top().Resurrect();
    struct Mark {
        double at;  // seconds after Resurrect
        const char* text;
        bool shown;
    };
    double now = 0;
    for (Mark m : {Mark{0, "3", true}, Mark{0.95, "3", true}, Mark{1.05, "2", true},
                   Mark{1.95, "2", true}, Mark{2.05, "1", true}, Mark{2.95, "1", true},
                   Mark{3.05, "", false}, Mark{5, "", false}}) {
        // The marks count from Resurrect, so just the difference from the last one is run; the
        // first runs no frame and reads the text as Resurrect set it.
        g.Seconds(m.at - now);
        now = m.at;
        SCOPED_TRACE(m.at);
        EXPECT_EQ(g.counterText().text, m.text);
        EXPECT_EQ(g.counterShown(), m.shown);
    }
}

TEST(TopCountdown, ADeathStopsTheCountdown) {
    Game g(ReturningPlayer);
    g.StartRunning();
    g.top().Dead();
    g.Seconds(1.1);
    g.top().Resurrect();
    g.Seconds(1.5);
    ASSERT_EQ(g.counterText().text, "2");
    g.top().Dead();
    g.Seconds(3);
    // The text is neither counted down nor cleared by the death. A countdown still running would
    // have reached 1 and then gone blank in these 3 s.
    EXPECT_EQ(g.counterText().text, "2") << "the countdown went no further";
    EXPECT_TRUE(g.top().isDead);
    EXPECT_EQ(g.Shown(), kDeathScreen.shown);
}

// ---- Keys and the magnet volume -----------------------------------------------------------------

TEST(TopKeys, PForgetsThatTheIntroWasSeen) {
    Game g(ReturningPlayer);
    g.engine().input().QueueKeyDown(Key::P);
    g.Frames(3);
    EXPECT_FALSE(g.store().HasKey(prefkeys::kIsGameNew));
}

TEST(TopKeys, TheMagnetVolumeIsParkedWhileTheMagnetIsOff) {
    Game g(ReturningPlayer);
    Top& t = g.top();
    const Vec3 parking{100, 100, 100};
    EXPECT_EQ(Pos(t.coinMagnet), parking);
    struct Case {
        const char* state;
        std::function<void(Game&)> enter;
    };
    // These rows also share one Game and build on each other: 1 s of start-up and 2.5 s more reach
    // the running state, and the last row resumes from the pause before dying.
    const Case cases[] = {
        {"menu", [](Game&) {}},
        {"start-up",
         [](Game& g) {
             g.top().StartGame();
             g.Seconds(1);
         }},
        {"running", [](Game& g) { g.Seconds(2.5); }},
        {"paused", [](Game& g) { g.top().PauseGame(); }},
        {"dead",
         [](Game& g) {
             g.top().ContinueGame();
             g.top().Dead();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        c.enter(g);
        // Moved away by hand first, so finding it parked shows that this state's step put it back,
        // not that it had never left.
        t.coinMagnet->transform().SetPosition({1, 2, 3});
        g.Steps(1);
        EXPECT_EQ(Pos(t.coinMagnet), parking);
    }
    // With the magnet on it rides on the ball.
    t.Resurrect();
    t.isMagnetOn = true;
    for (int k = 0; k < 5; ++k) {
        const Vec3 ball = g.ball();
        g.Steps(1);
        ExpectNear(Pos(t.coinMagnet), ball, 1e-5f, "with the ball as the step began");
    }
}

// ---- A track that runs out ----------------------------------------------------------------------

TEST(TopTrackEnd, AShortTrackIsReportedAndTheBallHoldsItsPlace) {
    struct Case {
        const char* what;
        int trackNo;
        float counter;
    };
    const Case cases[] = {
        {"standing on the last piece start", 1, 0},
        {"running off the end of the only piece", 0, 0.99f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Game g(ReturningPlayer);
        Top& t = g.top();
        g.StartRunning();
        // Two piece objects: piece 0 is complete, piece 1 has no end.
        OwnTrack track(g,
                       {{Towards::Straight, Direction::PosZ, {0, 0, 0}},
                        {Towards::Straight, Direction::PosZ, {0, 0, 20}}},
                       std::nullopt);
        t.trackNo = c.trackNo;
        // From 0.99 the next full-rate step of 0.02 gives 1.01 and leaves piece 0 for a piece that
        // has no end.
        t.counter = c.counter;
        // Places the ball on this track before its position is saved. The other case starts on the
        // piece without an end, where no placement is possible, so the ball keeps the place it had
        // in the run.
        if (c.trackNo == 0) t.Movement();
        const Vec3 ball = g.ball();
        // Begins after the setup, so the errors counted come from the ten steps.
        log::Capture errors(log::Level::Error);
        g.Steps(10);
        EXPECT_FALSE(errors.lines().empty());
        EXPECT_EQ(t.trackNo, 1);
        ExpectNear(g.ball(), ball, 1e-5f, "the ball holds its place");
    }
}

// ---- The headless runner ------------------------------------------------------------------------

// The numbers that follow "key": in the JSON text, from `from` on: one, or the three of an array.
std::vector<double> NumbersAt(const std::string& json, const std::string& key, size_t from,
                              int count) {
    std::vector<double> out;
    size_t at = json.find("\"" + key + "\":", from);
    if (at == std::string::npos) return out;
    // The 3 covers the key's two quotes and the colon. The value must follow at once, as in
    // compact JSON, or the test for '[' below fails.
    const char* p = json.c_str() + at + key.size() + 3;
    if (count > 1 && *p++ != '[') return out;
    for (int k = 0; k < count; ++k) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        // Something other than a number stands here. The result is empty rather than partial, so
        // callers never see half a vector.
        if (end == p) return {};
        out.push_back(v);
        p = end + 1;  // past the comma
    }
    return out;
}

std::optional<double> Number(const std::string& json, const std::string& key, size_t from) {
    auto v = NumbersAt(json, key, from, 1);
    // Absent and unreadable look the same to the caller, whose value_or picks a fallback that
    // fails its check: 0 where more than 5 is wanted, 99 where about 0.54 is.
    return v.empty() ? std::nullopt : std::optional<double>(v[0]);
}

std::optional<Vec3> Vector(const std::string& json, const std::string& key, size_t from) {
    auto v = NumbersAt(json, key, from, 3);
    if (v.size() != 3) return std::nullopt;
    return Vec3{static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
}

TEST(TopRunner, AScriptedTiltedRunSteersRight) {
    // 600 frames are 10 s: 3 s of ramp, worth about 0.75 of progress, then 7 s at full rate, worth
    // about 7 at the starting speed. The fixed seed keeps the track the same from run to run.
    std::istringstream in("call Top.StartGame\ntilt 0.3\nframes 600\ndump\n");
    std::ostringstream out, err;
    ASSERT_EQ(RunGame({"--headless", "--seed", "7", "--no-save"}, {in, out, err, false}), 0)
        << err.str();
    const std::string json = out.str();
    // Other components may use the same field names, so the searches below start at the ball's own
    // object.
    const size_t top = json.find("\"Top\":{");
    ASSERT_NE(top, std::string::npos) << json.substr(0, 200);
    const std::string fields = json.substr(top, 2000);
    EXPECT_NE(fields.find("\"isGamePlaying\":true"), std::string::npos);
    EXPECT_NE(fields.find("\"isSpeedingUp\":false"), std::string::npos);
    EXPECT_GT(Number(json, "trackNo", top).value_or(0), 5);
    // The default setting of 1 gives a factor of 1.5, so 0.3 × 1.2 × 1.5 = 0.54, inside the limit.
    const float settled = std::clamp(0.3f * 1.2f * 1.5f, -0.95f, 0.95f);
    EXPECT_NEAR(Number(json, "gyroInput", top).value_or(99), settled, 0.01);

    const auto at = Vector(json, "ball", top), middle = Vector(json, "middle", top),
               euler = Vector(json, "middleEuler", top);
    ASSERT_TRUE(at && middle && euler);
    // Rebuilds middle's rotation from the dumped angles, because which way is right depends on
    // where the track is heading after 10 s.
    const Vec3 right = Quat::Euler(*euler) * Vec3::Right();
    EXPECT_GT(Dot(*at - *middle, right), 0.5f) << "the ball rides right of the centre line";
}

}  // namespace
}  // namespace rw
