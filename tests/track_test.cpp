// The track generator: the build at set-up, the extensions, the selection rule's shares, the
// geometry of the chain, the hazard templates, and what the headless runner shows of it all.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "app/Game.h"
#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "content/TrackTemplates.h"
#include "platform/Engine.h"
#include "platform/Scene.h"
#include "platform/physics/Colliders.h"
#include "platform/store/MemoryStore.h"
#include "run/Top.h"
#include "track/TrackManager2.h"

namespace rw {
namespace {

namespace sv = scene_values;
using Source = TrackManager2::Source;

// The generator's `straights` holds 39 entries and `easyStraights` 38, so index 38 exists in
// `straights` alone.
constexpr int kClearStraight = 38;  // entry of `straights` without hazards
constexpr int kLastMined = 37;      // entries 0-37 of either array carry hazards
constexpr int kTweakedScene = 99;

// Changes the generator's scene values before its set-up runs.
using Tweak = std::function<void(TrackManager2&)>;

// The game scene on a memory store with a fixed seed; with a tweak, the same scene with some of
// the generator's values changed.
class TrackWorld {
public:
    // Without a tweak the scene comes from `RegisterScenes`, just as the game registers it. With
    // one, a private scene id is used: the lambda builds the same scene and edits the generator
    // before the scene's set-up runs, so the first build already sees the changed values.
    explicit TrackWorld(std::uint64_t seed, Tweak tweak = {}) : engine_(store_, seed) {
        if (tweak) {
            // The tweak is captured by copy because the engine keeps this builder beyond the
            // constructor. A tweak that itself captures by reference, as some tests pass, needs
            // those variables to outlive the load, which happens in this constructor.
            engine_.RegisterScene(kTweakedScene, [tweak](Scene& scene) {
                BuildGameScene(scene);
                tweak(*scene.FindObjectOfType<TrackManager2>());
            });
            engine_.LoadSceneNow(kTweakedScene);
        } else {
            RegisterScenes(engine_);
            engine_.LoadSceneNow(kGameScene);
        }
        // Looked up after loading, since the generator belongs to the loaded scene. The pointer is
        // not owned here and holds as long as that scene stays loaded.
        gen_ = engine_.scene().FindObjectOfType<TrackManager2>();
        if (!gen_) throw std::runtime_error("the scene has no TrackManager2");
    }

    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }
    TrackManager2& gen() { return *gen_; }
    std::size_t size() const { return gen_->trackPiecesList.size(); }

    // Extensions as the ball asks for them; what they destroy is freed as at the end of a frame.
    void Extend(int times = 1) {
        for (int n = 0; n < times; ++n) {
            gen_->ExtandTrack();
            // Flushed after every single extension, not once at the end, so each one starts from a
            // scene in which the previous one's destroyed pieces are really gone.
            scene().FlushDestroyed();
        }
    }

private:
    // Members are built in declaration order and destroyed in reverse. The engine is constructed
    // from the store, so the store has to stay declared above it.
    MemoryStore store_;
    Engine engine_;
    TrackManager2* gen_ = nullptr;
};

// Captures both counts by value, so the returned tweak may outlive this call. It can also be
// called directly on a generator, as the ratio test does inside a larger tweak.
Tweak Counts(int trackCount, int continueTrackCount) {
    return [=](TrackManager2& g) {
        g.trackCount = trackCount;
        g.continueTrackCount = continueTrackCount;
    };
}

bool IsTurn(Towards t) {
    return t == Towards::TurnLeft || t == Towards::TurnRight;
}
bool IsStraightKind(Towards t) {
    return t == Towards::Straight || t == Towards::StraightMid || t == Towards::StraightLong;
}
bool FromStraightArrays(TrackManager2::PieceSource s) {
    return s.source == Source::Straights || s.source == Source::EasyStraights;
}
// One bound serves both arrays: 0-37 are the hazard entries of each, and the clear entry 38 falls
// outside. An easy straight therefore counts as mined too.
bool IsMinedStraight(const TrackManager2& g, std::size_t k) {
    auto s = g.pieceSources()[k];
    return FromStraightArrays(s) && s.index <= kLastMined;
}
// The source is checked along with the index, because an index alone says nothing about which
// template array it refers to.
bool IsClearStraight(const TrackManager2& g, std::size_t k) {
    auto s = g.pieceSources()[k];
    return g.towardsList[k] == Towards::Straight && s.source == Source::Straights &&
           s.index == kClearStraight;
}

// Every piece tagged with the part of the selection step that built it, recovered from the lists
// alone: the step structure follows from the kinds (a hazard forces a clear straight at the start
// of the next step), so this needs no access to the generator's random draws.
enum class Role { Start, RunUp, Forced, Choice };
// Result of `ReplaySteps`. The three vectors run parallel to the generator's lists; the scalars
// are the state after the last step, to be compared with the generator's own fields.
struct Replay {
    std::vector<Role> role;
    // For random choices: an obstacle could have been chosen; the step began with a forced
    // straight.
    std::vector<bool> obstacleAllowed, afterForced;
    // The ratio bookkeeping the steps imply, from the scene's starting ratio.
    int trackPassed = 0;
    int ratio = 0;
    // Counts how often a forced straight took the last index of a build or extension. Tests sum it
    // to prove that this edge was really reached.
    int forcedAtLoopEnd = 0;
    // The generator's flags once the last step is done.
    bool mined = false, obstacleOn = true;
};

// Walks the finished lists once, repeating the generator's steps: each step may open with a forced
// clear straight and then holds one choice, whose kind sets the flags for the next step.
// `startRatio` must be the value the scene began with, since the generator's field has already
// dropped by then. The counts must be those the track was built with, as they tell where one build
// ended and the next extension began.
Replay ReplaySteps(const TrackManager2& g, int startRatio) {
    std::size_t n = g.towardsList.size();
    Replay r;
    r.role.assign(n, Role::RunUp);
    r.obstacleAllowed.assign(n, false);
    r.afterForced.assign(n, false);
    r.role[0] = Role::Start;
    r.ratio = startRatio;
    bool mined = false, obstacleOn = true, inCreate = true;
    std::size_t loopEnd = static_cast<std::size_t>(g.trackCount);
    // Piece 0 is the start and 1-3 the run-up, none of them made by a selection step, so the first
    // step begins at 4.
    std::size_t k = 4;
    while (k < n) {
        // A new extension starts where the last loop ended. With counts 12 and 5 the set-up build
        // ends at 12, then the loops end at 17, 22 and so on. From the first extension on, the
        // set-up's index bound no longer applies.
        if (k >= loopEnd) {
            loopEnd = k + static_cast<std::size_t>(g.continueTrackCount);
            inCreate = false;
        }
        // The eleventh count triggers a drop: 10 becomes 11, then 1, and the ratio loses 5. A
        // forced straight adds one below without this check, so the counter can stand at 11
        // between steps; the next step makes it 12, then 2. One subtraction is thus always enough.
        if (++r.trackPassed > 10) {
            r.trackPassed -= 10;
            r.ratio -= 5;
        }
        // Applied on every step, not just after a drop, so a starting ratio below the floor is
        // lifted by the very first step.
        r.ratio = std::max(r.ratio, g.emptyStraightTrackRatioLimit);
        bool forced = mined;
        if (forced) {
            r.role[k++] = Role::Forced;
            ++r.trackPassed;
            // The forced straight filled the loop's last index, so the step ends without a choice.
            // `mined` stays set, and the next extension therefore opens with a second clear
            // straight, counted once more for its step and once for itself.
            if (k >= loopEnd) {
                ++r.forcedAtLoopEnd;
                continue;
            }
            if (k >= n) break;
        }
        r.role[k] = Role::Choice;
        // A pending hazard bars the obstacle as well, so no choice right after a forced straight
        // can be one. Index 60 is barred in the set-up build but open to an extension.
        r.obstacleAllowed[k] = obstacleOn && !mined && (!inCreate || k >= 61);
        r.afterForced[k] = forced;
        Towards t = g.towardsList[k];
        // A turn leaves `mined` as it was. After a hazard at 70 and its clear straight at 71, a
        // turn at 72 still has the flag set, so 73 is forced to be clear again.
        if (IsTurn(t)) {
            obstacleOn = true;
        } else if (t == Towards::ObstacleBot) {
            // An obstacle sets both flags: the next step must begin with a clear straight, and
            // obstacles stay off until a turn or a straight has been chosen.
            obstacleOn = false;
            mined = true;
        } else {
            obstacleOn = true;
            // A straight chosen right after a forced one clears the flag, which ends the pause
            // after the hazard. Otherwise the flag follows the piece itself: set for entries 0-37,
            // unset for the clear one.
            mined = !forced && IsMinedStraight(g, k);
        }
        ++k;
    }
    r.mined = mined;
    r.obstacleOn = obstacleOn;
    return r;
}

// A share of n independent draws lies within four standard errors of p.
void ExpectShare(const char* what, int hits, int n, double p) {
    ASSERT_GT(n, 0) << what;
    double sigma = std::sqrt(p * (1 - p) / n);
    EXPECT_NEAR(static_cast<double>(hits) / n, p, 4 * sigma) << what << ": " << hits << " of " << n;
}

// ---- Set-up build ----

TEST(TrackSetUp, BuildsExactlyTrackCountPiecesAfterAClearRunUp) {
    // Small counts make a forced straight land on the last index for some seeds.
    int forcedAtEnd = 0;
    // 5 is the smallest build with a choice, made at index 4. With 6, a hazard at 4 puts the
    // forced straight on the last index, 5. 62 and 63 do the same around the obstacle bound: an
    // obstacle at 61 is the last piece of the first and is followed by a forced last piece in the
    // second.
    for (int trackCount : {sv::trackCount, 5, 6, 7, 8, 62, 63}) {
        for (std::uint64_t seed = 1; seed <= (trackCount == sv::trackCount ? 5u : 25u); ++seed) {
            SCOPED_TRACE("trackCount " + std::to_string(trackCount) + ", seed " +
                         std::to_string(seed));
            // For the scene's own count the tweak is left empty, so those runs go through the
            // ordinary scene registration with no value touched.
            TrackWorld w(seed, trackCount == sv::trackCount ? Tweak{} : Counts(trackCount, 50));
            TrackManager2& g = w.gen();
            auto n = static_cast<std::size_t>(trackCount);
            ASSERT_EQ(g.trackPiecesList.size(), n);
            ASSERT_EQ(g.towardsList.size(), n);
            ASSERT_EQ(g.directionList.size(), n);
            ASSERT_EQ(g.pieceSources().size(), n);
            // `i` equals the list size after a build, that is, the index the next piece will take.
            // `trackCycle` counts extensions and so is still 0.
            EXPECT_EQ(g.i, trackCount);
            EXPECT_EQ(g.trackCycle, 0);

            EXPECT_EQ(g.towardsList[0], Towards::Straight);
            EXPECT_EQ(g.directionList[0], Direction::PosZ);
            EXPECT_EQ(g.pieceSources()[0].source, Source::Start);
            EXPECT_EQ(g.trackPiecesList[0].get(), w.scene().Find("StartPiece"));
            for (std::size_t k = 1; k <= 3; ++k) {
                EXPECT_TRUE(IsClearStraight(g, k)) << "run-up piece " << k;
                EXPECT_EQ(g.directionList[k], Direction::PosZ) << "run-up piece " << k;
            }
            for (std::size_t k = 0; k < n; ++k) EXPECT_TRUE(g.trackPiecesList[k]) << k;

            // The ball holds the generator's own lists, not copies.
            Top* ball = w.scene().FindObjectOfType<Top>();
            ASSERT_NE(ball, nullptr);
            EXPECT_EQ(ball->tracks, &g.trackPiecesList);
            EXPECT_EQ(ball->towards, &g.towardsList);
            EXPECT_EQ(ball->direction, &g.directionList);

            // The seeds are fixed, but which of them end on a forced straight depends on the
            // draws. The sum is checked after the loops so the test cannot pass without having met
            // that case.
            forcedAtEnd += ReplaySteps(g, sv::emptyStraightTrackRatio).forcedAtLoopEnd;
        }
    }
    EXPECT_GT(forcedAtEnd, 0) << "no build ended on a forced straight; the edge went untested";
}

TEST(TrackSetUp, ObstaclesBeginAtIndex61OnlyInTheSetUpBuild) {
    int setUpObstacles = 0, earlyExtensionObstacles = 0, obstaclesAt61 = 0;
    for (std::uint64_t seed = 1; seed <= 20; ++seed) {
        TrackWorld w(seed);
        const TrackManager2& g = w.gen();
        for (std::size_t k = 0; k < w.size(); ++k) {
            if (g.towardsList[k] != Towards::ObstacleBot) continue;
            EXPECT_GE(k, 61u) << "seed " << seed;
            ++setUpObstacles;
        }
        // With every allowed choice an obstacle, the first one comes as early as the bound lets.
        TrackWorld eager(seed, [](TrackManager2& gen) { gen.ratiosForTrackParts = {1, 101}; });
        // Summed over the seeds and not required of each one: a hazard straight at index 60 forces
        // a clear straight onto 61, and the first obstacle then comes later.
        obstaclesAt61 += eager.gen().towardsList[61] == Towards::ObstacleBot;
        for (std::size_t k = 0; k < 61; ++k)
            EXPECT_NE(eager.gen().towardsList[k], Towards::ObstacleBot) << "seed " << seed;
        // With a short set-up build, the first extension covers indices below 61 too.
        TrackWorld shortBuild(seed, Counts(10, 50));
        shortBuild.Extend();
        for (std::size_t k = 10; k < 61; ++k)
            earlyExtensionObstacles += shortBuild.gen().towardsList[k] == Towards::ObstacleBot;
    }
    EXPECT_GT(setUpObstacles, 0);
    EXPECT_GT(obstaclesAt61, 0) << "index 61 is the first that may hold an obstacle";
    EXPECT_GT(earlyExtensionObstacles, 0) << "extensions must not keep the set-up's index bound";
}

// ---- Rules that hold piece by piece ----

// The kind a piece must have, given the template it was copied from.
std::optional<Towards> KindOf(TrackManager2::PieceSource s) {
    switch (s.source) {
        case Source::Start:
            return Towards::Straight;
        case Source::Straights:
        case Source::EasyStraights:
            if (s.index < 13) return Towards::StraightLong;
            if (s.index < 26) return Towards::StraightMid;
            return Towards::Straight;
        case Source::Obstacles:
            return Towards::ObstacleBot;
        case Source::Lava:
            return Towards::Lava;
        case Source::RightTurning:
            return Towards::TurnRight;
        case Source::LeftTurning:
            return Towards::TurnLeft;
    }
    // Reached only by a source value outside the cases. An empty optional equals no kind, so the
    // comparison in the caller fails and names the piece.
    return std::nullopt;
}

TEST(TrackRules, EveryHazardIsFollowedByAClearStraight) {
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TrackWorld w(seed);
        w.Extend(20);
        const TrackManager2& g = w.gen();
        ASSERT_EQ(g.pieceSources().size(), w.size());
        for (std::size_t k = 0; k < w.size(); ++k) {
            auto s = g.pieceSources()[k];
            Towards t = g.towardsList[k];
            // Kind and template are kept in separate lists, so a piece could be recorded as one
            // kind and copied from a template of another. Comparing them catches the lists
            // drifting apart.
            EXPECT_EQ(KindOf(s), t) << "piece " << k << " from " << TrackManager2::SourceName(s);
            EXPECT_EQ(s.source == Source::Start, k == 0) << k;
            EXPECT_NE(t, Towards::Lava) << "the selection never builds lava, piece " << k;
            EXPECT_NE(t, Towards::ObstacleTop) << k;
            if (s.source == Source::EasyStraights) {
                EXPECT_LE(s.index, kLastMined) << k;
            }
            // The last piece has no follower yet. If it is a hazard, its clear straight is the
            // first piece of the next extension.
            if (k + 1 == w.size()) continue;
            if (t == Towards::ObstacleBot || IsMinedStraight(g, k)) {
                EXPECT_TRUE(IsClearStraight(g, k + 1))
                    << "piece " << k << " (" << TrackManager2::SourceName(s) << ") is followed by "
                    << TrackManager2::SourceName(g.pieceSources()[k + 1]);
            }
            if (t == Towards::ObstacleBot) {
                EXPECT_NE(g.towardsList[k + 1], Towards::ObstacleBot) << k;
            }
        }
    }
}

// ---- Extensions ----

int SubtreeSize(const Transform& t) {
    int n = 1;
    for (const Transform* c : t.children()) n += SubtreeSize(*c);
    return n;
}

// Destroyed pieces keep their slot in the list as an empty reference; they are skipped, both
// because they have no transform to walk and because they should add nothing to the count.
int AlivePieceObjects(const TrackManager2& g) {
    int n = 0;
    for (const ObjectRef& piece : g.trackPiecesList)
        if (piece) n += SubtreeSize(piece->transform());
    return n;
}

TEST(TrackExtension, AddsContinueCountPiecesAndFreesThePiecesBehind) {
    struct Case {
        int trackCount, continueTrackCount, extensions;
    };
    // Beyond the scene's own counts, 12/5 ends extensions often, and 6/1 adds a single piece each
    // time, so a forced straight alone can make up a whole extension.
    const Case cases[] = {{sv::trackCount, sv::continueTrackCount, 30}, {12, 5, 40}, {6, 1, 60}};
    int forcedAtEnd = 0;
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 8; ++seed) {
            SCOPED_TRACE("counts " + std::to_string(c.trackCount) + "/" +
                         std::to_string(c.continueTrackCount) + ", seed " + std::to_string(seed));
            TrackWorld w(seed, Counts(c.trackCount, c.continueTrackCount));
            TrackManager2& g = w.gen();
            // Objects that are not track pieces: the generator, the ball.
            auto others = static_cast<int>(w.scene().objectCount()) - AlivePieceObjects(g);
            Top* ball = w.scene().FindObjectOfType<Top>();
            ASSERT_NE(ball, nullptr);
            for (int n = 1; n <= c.extensions; ++n) {
                ball->tracks = nullptr;  // to see that each extension hands the lists over
                w.Extend();
                // The lists only grow. With counts 12 and 5, two extensions make 12 + 2 * 5 = 22
                // entries.
                auto size = static_cast<std::size_t>(c.trackCount + n * c.continueTrackCount);
                ASSERT_EQ(w.size(), size) << "after extension " << n;
                ASSERT_EQ(g.towardsList.size(), size);
                ASSERT_EQ(g.directionList.size(), size);
                ASSERT_EQ(g.i, static_cast<int>(size));
                EXPECT_EQ(g.trackCycle, n);
                // After extension n, pieces 0 to n * continueTrackCount are gone, that last index
                // included. With 12/5 and n = 2, pieces 0-10 are empty and 11-21 live, so
                // trackCount - 1 pieces remain after each extension.
                auto lastGone = static_cast<std::size_t>(n * c.continueTrackCount);
                for (std::size_t k = 0; k < size; ++k) {
                    const ObjectRef& piece = g.trackPiecesList[k];
                    if (k <= lastGone) {
                        EXPECT_FALSE(piece) << "piece " << k << " after extension " << n;
                        // An empty reference alone could mean an object that is merely marked for
                        // destruction. This accessor sees such objects too, so null here shows
                        // that the flush released the piece.
                        EXPECT_EQ(piece.getEvenIfDestroying(), nullptr)
                            << "piece " << k << " was destroyed but never freed";
                    } else {
                        EXPECT_TRUE(piece) << "piece " << k << " after extension " << n;
                    }
                }
                // Whole pieces leave the scene, children included, and nothing else piles up.
                EXPECT_EQ(static_cast<int>(w.scene().objectCount()), others + AlivePieceObjects(g))
                    << "after extension " << n;
                EXPECT_EQ(ball->tracks, &g.trackPiecesList) << "after extension " << n;
            }
            forcedAtEnd += ReplaySteps(g, sv::emptyStraightTrackRatio).forcedAtLoopEnd;
        }
    }
    EXPECT_GT(forcedAtEnd, 0) << "no extension ended on a forced straight; the edge went untested";
}

TEST(TrackExtension, TheBallAsksOnItsFirstStepOnPiece54AndEvery50PiecesOn) {
    TrackWorld w(3);
    Engine& engine = w.engine();
    Top* ball = w.scene().FindObjectOfType<Top>();
    ASSERT_NE(ball, nullptr);
    // Nothing on the track may end the run: the ball only has to travel.
    ball->gameObject().GetComponent<SphereCollider>()->enabled = false;
    ball->StartGame();
    for (int k = 0; k < 200; ++k) engine.Frame(1.0 / 60);  // past the start-up
    for (int n = 1; n <= 3; ++n) {
        SCOPED_TRACE("extension " + std::to_string(n));
        // The pieces where extensions are due are 54, 104 and 154.
        const int due = n * sv::continueTrackCount + 4;
        // Puts the ball's progress two pieces ahead of the due one instead of letting it ride all
        // the way. It still has to cross onto the due piece by its own steps.
        ball->trackNo = due - 2;
        ball->counter = 0;
        // Where each step that extended the track began: the piece, and how many steps on it came
        // before.
        std::vector<std::pair<int, int>> asked;
        int piece = ball->trackNo, stepsOnPiece = 0;
        // Runs until the ball has left the piece after the due one, so a second request on either
        // piece would also be recorded. The frame limit turns a stuck ball into a failure instead
        // of an endless loop.
        for (int frames = 0; ball->trackNo <= due + 1; ++frames) {
            ASSERT_LT(frames, 5000) << "the ball stopped on piece " << ball->trackNo;
            // Time, size and piece are all read before the frame, so that a growth seen afterwards
            // is credited to the piece on which the step began, even if the ball moved on during
            // it.
            const double fixedTime = engine.time().fixedTime;
            const std::size_t size = w.size();
            if (ball->trackNo != piece) {
                piece = ball->trackNo;
                stepsOnPiece = 0;
            }
            engine.Frame(1.0 / 60);
            // Frames and fixed steps have separate clocks. Counting a frame without a step would
            // make the first real step on a piece look like a later one.
            if (engine.time().fixedTime == fixedTime) continue;  // a frame without a fixed step
            if (w.size() != size) asked.emplace_back(piece, stepsOnPiece);
            ++stepsOnPiece;
            ASSERT_FALSE(ball->isDead);
        }
        // Exactly one request, on the due piece, with no earlier step on it. An extra, late or
        // early request changes the list and shows up in the failure message.
        EXPECT_EQ(asked, (std::vector<std::pair<int, int>>{{due, 0}}));
        EXPECT_EQ(w.size(), static_cast<std::size_t>(sv::trackCount + n * sv::continueTrackCount));
    }
}

// ---- Ratio of clear straights ----

TEST(TrackRatio, DropsWithPassedPiecesAndNeverBelowItsFloor) {
    struct Case {
        int trackCount, continueTrackCount, ratio, limit;
    };
    // The high floor is reached after two drops: 100, 95, 90. The last row needs eleven drops of 5
    // to get from 55 to 0, which takes 111 counts; its 30 + 30 * 3 = 120 pieces give at least 116,
    // as every piece past the run-up counts.
    const Case cases[] = {
        {sv::trackCount, sv::continueTrackCount, sv::emptyStraightTrackRatio,
         sv::emptyStraightTrackRatioLimit},
        {5, 1, 0, 20},     // the scene starts below the floor: lifted by the first step
        {5, 1, -40, 20},   // far below
        {40, 7, 100, 90},  // a high floor, reached early
        {30, 3, 55, 0},    // down to no clear straights at all
    };
    for (const Case& c : cases) {
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            SCOPED_TRACE("ratio " + std::to_string(c.ratio) + ", floor " + std::to_string(c.limit) +
                         ", seed " + std::to_string(seed));
            TrackWorld w(seed, [&](TrackManager2& g) {
                Counts(c.trackCount, c.continueTrackCount)(g);
                g.emptyStraightTrackRatio = c.ratio;
                g.emptyStraightTrackRatioLimit = c.limit;
            });
            TrackManager2& g = w.gen();
            // Round 0 checks the set-up build alone; each later round adds one extension.
            for (int n = 0; n <= 30; ++n) {
                if (n > 0) w.Extend();
                EXPECT_GE(g.emptyStraightTrackRatio, c.limit) << "after extension " << n;
                // Replayed from the first piece every round, with the ratio the scene started
                // from, since the result depends on the whole history and not on the latest
                // extension alone.
                Replay r = ReplaySteps(g, c.ratio);
                EXPECT_EQ(g.emptyStraightTrackRatio, r.ratio) << "after extension " << n;
                EXPECT_EQ(g.trackPassed, r.trackPassed) << "after extension " << n;
                // The flags carry over into the next extension.
                EXPECT_EQ(g.isMined, r.mined) << "after extension " << n;
                EXPECT_EQ(g.isObstacleOn, r.obstacleOn) << "after extension " << n;
            }
        }
    }
}

// ---- Thresholds ----

TEST(TrackThresholds, SwitchTurnsAndObstaclesOff) {
    struct Case {
        int t0, t1;
        bool turns, obstacles, chosenStraights;
    };
    // Turns get (t0 - 1)%, obstacles (t1 - t0)% and straights the rest. So 1, 26 means 0, 25 and
    // 75; 16, 16 means 15, 0 and 85. With t1 below t0, as in 16, 10, the obstacle range is empty
    // too.
    const Case cases[] = {
        {sv::ratiosForTrackParts[0], sv::ratiosForTrackParts[1], true, true, true},
        {1, 26, false, true, true},
        {0, 26, false, true, true},
        {16, 16, true, false, true},
        {16, 10, true, false, true},
        {1, 1, false, false, true},
        {101, 101, true, false, false},  // every choice a turn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("thresholds " + std::to_string(c.t0) + ", " + std::to_string(c.t1));
        int turns = 0, obstacles = 0, chosenStraights = 0;
        for (std::uint64_t seed = 1; seed <= 3; ++seed) {
            TrackWorld w(seed, [&](TrackManager2& g) { g.ratiosForTrackParts = {c.t0, c.t1}; });
            w.Extend(6);
            const TrackManager2& g = w.gen();
            Replay r = ReplaySteps(g, sv::emptyStraightTrackRatio);
            for (std::size_t k = 0; k < w.size(); ++k) {
                turns += IsTurn(g.towardsList[k]);
                obstacles += g.towardsList[k] == Towards::ObstacleBot;
                // The start and run-up pieces are straights whatever the thresholds say, and
                // forced ones do not come from the choice either. Without the role filter, the row
                // in which every choice is a turn would still count straights.
                chosenStraights += r.role[k] == Role::Choice && IsStraightKind(g.towardsList[k]);
            }
        }
        EXPECT_EQ(turns > 0, c.turns) << turns << " turns";
        EXPECT_EQ(obstacles > 0, c.obstacles) << obstacles << " obstacles";
        EXPECT_EQ(chosenStraights > 0, c.chosenStraights) << chosenStraights << " straights";
    }
}

// ---- Easy straights ----

TEST(TrackEasy, EasyStraightsFadeOutOverTheFirst100Pieces) {
    int easy = 0;
    double expected = 0, variance = 0;
    for (std::uint64_t seed = 1; seed <= 40; ++seed) {
        TrackWorld w(seed);
        w.Extend(2);
        const TrackManager2& g = w.gen();
        for (std::size_t k = 0; k < w.size(); ++k) {
            auto s = g.pieceSources()[k];
            if (s.source == Source::EasyStraights) {
                EXPECT_LT(k, 100u) << "seed " << seed;
                ++easy;
            }
            // A hazard straight at index k is easy with chance (100 - k) / 100.
            if (IsMinedStraight(g, k) && k < 100) {
                double p = (100.0 - static_cast<double>(k)) / 100.0;
                expected += p;
                variance += p * (1 - p);
            }
        }
    }
    // Makes sure the sample is large enough for the tolerance to mean something; with hardly any
    // hazard straights the check below would pass without showing much.
    ASSERT_GT(expected, 100);
    EXPECT_NEAR(easy, expected, 4 * std::sqrt(variance));
}

// ---- Geometry ----

Vec3 HeadingVector(Direction d) {
    switch (d) {
        case Direction::PosX:
            return {1, 0, 0};
        case Direction::PosZ:
            return {0, 0, 1};
        case Direction::NegX:
            return {-1, 0, 0};
        case Direction::NegZ:
            return {0, 0, -1};
    }
    ADD_FAILURE() << "no heading " << static_cast<int>(d);
    return {};
}
// Seen from above, +x lies to the right of +z.
Vec3 RightOf(Vec3 h) {
    return {h.z, 0, -h.x};
}
Vec3 LeftOf(Vec3 h) {
    return {-h.z, 0, h.x};
}

::testing::AssertionResult Near(Vec3 actual, Vec3 expected, float tolerance) {
    if (Distance(actual, expected) <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") instead of ("
           << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

// Pieces k in [from, to): attached at the previous piece's end, turned and tipped as their heading
// says.
void CheckChain(const TrackManager2& g, std::size_t from, std::size_t to, int& rights, int& lefts) {
    const float sin10 = std::sin(10 * kDegToRad), cos10 = std::cos(10 * kDegToRad);
    const float r = sv::kTurnRadius;
    for (std::size_t k = from; k < to; ++k) {
        SCOPED_TRACE("piece " + std::to_string(k));
        GameObject* piece = g.trackPiecesList[k].get();
        GameObject* before = g.trackPiecesList[k - 1].get();
        ASSERT_TRUE(piece && before);
        Vec3 was = HeadingVector(g.directionList[k - 1]);
        Vec3 h = HeadingVector(g.directionList[k]);
        Towards t = g.towardsList[k];
        const Transform& tf = piece->transform();
        // The first child of a piece marks its end. Its world position is where the next piece has
        // to start.
        Transform* end = tf.GetChild(0);
        ASSERT_NE(end, nullptr);

        EXPECT_TRUE(Near(tf.position(), before->transform().GetChild(0)->position(), 1e-3f));
        // The descent turns a piece about its own right axis, so that axis stays level for slopes
        // and turns alike. One check therefore covers heading and roll for both.
        EXPECT_TRUE(Near(tf.right(), RightOf(h), 1e-4f)) << "rolled or turned the wrong way";
        if (IsTurn(t)) {
            bool right = t == Towards::TurnRight;
            (right ? rights : lefts)++;
            // The recorded heading of a turn is the one it leaves with, so it is compared with the
            // previous piece's heading turned by a quarter.
            EXPECT_TRUE(Near(h, right ? RightOf(was) : LeftOf(was), 0)) << "turn heading";
            EXPECT_TRUE(Near(tf.forward(), h, 1e-4f)) << "a turn lies flat along its new heading";
            EXPECT_TRUE(Near(tf.up(), Vec3::Up(), 1e-4f));
            // A quarter circle: one radius on along the old heading, one along the new.
            EXPECT_TRUE(Near(end->position() - tf.position(), was * r + h * r, 1e-2f));
        } else {
            EXPECT_TRUE(Near(h, was, 0)) << "a straight-type piece keeps the heading";
            // For heading +z this is (0, -sin 10, cos 10), about (0, -0.17, 0.98): mostly forward,
            // slightly down.
            EXPECT_TRUE(Near(tf.forward(), {h.x * cos10, -sin10, h.z * cos10}, 1e-4f))
                << "straight-type pieces descend 10 degrees along their heading";
        }
    }
}

TEST(TrackGeometry, PiecesChainEndToEndAlongTheirHeadings) {
    int rights = 0, lefts = 0;
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        TrackWorld w(seed);
        const TrackManager2& g = w.gen();
        const Transform& start = g.trackPiecesList[0]->transform();
        const float sin10 = std::sin(10 * kDegToRad), cos10 = std::cos(10 * kDegToRad);
        // Checked on its own because the start piece has no predecessor for `CheckChain` to
        // compare it with.
        EXPECT_TRUE(Near(start.forward(), {0, -sin10, cos10}, 1e-4f));
        CheckChain(g, 1, w.size(), rights, lefts);
        for (int n = 0; n < 4; ++n) {
            // Only the pieces from the old size on are new. The check begins there because many
            // earlier ones are destroyed by the extension, while the last old piece is still alive
            // and is needed for the first joint.
            std::size_t built = w.size();
            w.Extend();
            CheckChain(g, built, w.size(), rights, lefts);
        }
    }
    EXPECT_GT(rights, 0);
    EXPECT_GT(lefts, 0);
}

// ---- Shares of the selection rule ----

TEST(TrackSelection, SharesFollowTheThresholdsAndTheStraightDraw) {
    const int t0 = sv::ratiosForTrackParts[0], t1 = sv::ratiosForTrackParts[1];
    const int floor = sv::emptyStraightTrackRatioLimit;
    int choices = 0, turns = 0, rights = 0;
    int allowed = 0, obstacles = 0, straightsWhenAllowed = 0;
    int barred = 0, obstaclesWhenBarred = 0, straightsWhenBarred = 0;
    int freeDraws = 0, longs = 0, mids = 0, standards = 0, clears = 0;
    for (std::uint64_t seed = 1; seed <= 10; ++seed) {
        TrackWorld w(seed);
        TrackManager2& g = w.gen();
        // The straight draw is counted once the ratio rests on its floor.
        w.Extend(2);
        // The expected shares of the straight draw below are worked out from the floor, so they
        // would be wrong if the ratio were still falling. Once there it stays, as it only ever
        // drops and is held at the floor.
        ASSERT_EQ(g.emptyStraightTrackRatio, floor) << "seed " << seed;
        std::size_t counted = w.size();
        w.Extend(40);
        // The replay needs the whole track from the set-up on, even though the straight draw is
        // counted from `counted` only.
        Replay r = ReplaySteps(g, sv::emptyStraightTrackRatio);
        for (std::size_t k = 4; k < w.size(); ++k) {
            if (r.role[k] != Role::Choice) continue;
            Towards t = g.towardsList[k];
            ++choices;
            turns += IsTurn(t);
            rights += t == Towards::TurnRight;
            // Split in two groups because barring obstacles changes the expected shares; a mixed
            // count would fit neither formula. Turns have the same share in both and are counted
            // together.
            if (r.obstacleAllowed[k]) {
                ++allowed;
                obstacles += t == Towards::ObstacleBot;
                straightsWhenAllowed += IsStraightKind(t);
            } else {
                ++barred;
                obstaclesWhenBarred += t == Towards::ObstacleBot;
                straightsWhenBarred += IsStraightKind(t);
            }
            // Leaves out draws made before the ratio settled, and straights that follow a forced
            // one, since these do not come from the weighted draw.
            if (k < counted || !IsStraightKind(t) || r.afterForced[k]) continue;
            ++freeDraws;
            int index = g.pieceSources()[k].index;
            longs += index <= 12;
            mids += index >= 13 && index <= 25;
            standards += index >= 26 && index <= kLastMined;
            clears += index == kClearStraight;
        }
    }
    ExpectShare("turns among choices", turns, choices, (t0 - 1) / 100.0);
    ExpectShare("right turns among turns", rights, turns, 0.5);
    ExpectShare("obstacles where allowed", obstacles, allowed, (t1 - t0) / 100.0);
    ExpectShare("straights where obstacles are allowed", straightsWhenAllowed, allowed,
                (101 - t1) / 100.0);
    // Right after a hazard (or before index 61 of the set-up build) the obstacle's share goes to
    // the straights.
    ExpectShare("obstacles where barred", obstaclesWhenBarred, barred, 0);
    // The straights take over the obstacle's range: (101 - t1) + (t1 - t0) = 101 - t0.
    ExpectShare("straights where obstacles are barred", straightsWhenBarred, barred,
                (101 - t0) / 100.0);
    // Each of the 38 hazard straights weighs 1 and the clear one weighs the ratio. With a ratio of
    // 20, for example, the weights sum to 58, and the 13 long straights get 13/58, about 22%.
    const double weights = floor + 38.0;
    ExpectShare("long straights in the free draw", longs, freeDraws, 13 / weights);
    ExpectShare("mid straights in the free draw", mids, freeDraws, 13 / weights);
    ExpectShare("standard mined straights in the free draw", standards, freeDraws, 12 / weights);
    ExpectShare("clear straights in the free draw", clears, freeDraws, floor / weights);
}

// Without clear weight the free draw runs over exactly the 38 hazard straights.
TEST(TrackSelection, WithoutClearWeightTheFreeDrawCoversEveryHazardStraight) {
    // One slot per index 0-38. The slot for the clear straight is kept so that a wrong draw is
    // counted and reported instead of writing past the end.
    std::array<int, kLastMined + 2> drawn{};
    for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        TrackWorld w(seed, [](TrackManager2& g) {
            g.emptyStraightTrackRatio = 0;
            g.emptyStraightTrackRatioLimit = 0;
        });
        w.Extend(10);
        const TrackManager2& g = w.gen();
        Replay r = ReplaySteps(g, 0);
        for (std::size_t k = 4; k < w.size(); ++k)
            if (r.role[k] == Role::Choice && IsStraightKind(g.towardsList[k]) && !r.afterForced[k])
                ++drawn[static_cast<std::size_t>(g.pieceSources()[k].index)];
    }
    for (int index = 0; index <= kLastMined; ++index)
        EXPECT_GT(drawn[static_cast<std::size_t>(index)], 0) << "template " << index;
    EXPECT_EQ(drawn[kClearStraight], 0) << "clear straights drawn freely";
}

// ---- Hazard templates ----

int HazardCount(const std::vector<HazardRow>& rows) {
    int n = 0;
    for (const HazardRow& row : rows)
        for (Hazard h : row.lanes) n += h != Hazard::None;
    return n;
}

// Every row leaves a lane free: a row that could only be jumped might come while the ball is
// still bouncing from the last jump and cannot jump again.
TEST(TrackTemplates, EveryHazardRowLeavesAWayThrough) {
    MemoryStore store;
    Engine engine(store);
    TrackTemplates t = BuildTrackTemplates(engine.scene());
    for (bool easy : {false, true}) {
        for (int k = 0; k <= kLastMined; ++k) {
            SCOPED_TRACE((easy ? "easyStraights[" : "straights[") + std::to_string(k) + "]");
            std::vector<HazardRow> rows = HazardLayout(k, easy);
            EXPECT_FALSE(rows.empty()) << "a mined straight without hazards";
            GameObject* templ = (easy ? t.easyStraights : t.straights)[static_cast<std::size_t>(k)];
            // The end marker's local z is the piece's length, which gives the upper limit for the
            // rows. A row at 0 or at the full length would sit on the joint with a neighbouring
            // piece.
            float length = templ->transform().GetChild(0)->localPosition().z;
            for (const HazardRow& row : rows) {
                bool freeLane = std::count(row.lanes.begin(), row.lanes.end(), Hazard::None) > 0;
                EXPECT_TRUE(freeLane)
                    << "row at " << row.z << ": " << static_cast<int>(row.lanes[0]) << " "
                    << static_cast<int>(row.lanes[1]) << " " << static_cast<int>(row.lanes[2]);
                EXPECT_GT(row.z, 0);
                EXPECT_LT(row.z, length);
            }
        }
    }
}

TEST(TrackTemplates, EasyVersionsCarryFewerHazardsAndTheClearStraightNone) {
    MemoryStore store;
    Engine engine(store);
    TrackTemplates t = BuildTrackTemplates(engine.scene());
    ASSERT_EQ(t.straights.size(), 39u);
    ASSERT_EQ(t.easyStraights.size(), 38u);
    // Looks at direct children only and relies on each hazard being one tagged child. The end
    // marker has neither tag and is not counted.
    auto builtHazards = [](const GameObject& templ) {
        int n = 0;
        for (const Transform* c : templ.transform().children())
            n += c->gameObject().CompareTag("Mine") || c->gameObject().CompareTag("Obstacle");
        return n;
    };
    for (int k = 0; k <= kLastMined; ++k) {
        SCOPED_TRACE("template " + std::to_string(k));
        int normal = HazardCount(HazardLayout(k, false));
        int easy = HazardCount(HazardLayout(k, true));
        EXPECT_LT(easy, normal);
        // Ties the layout table to the objects built from it: a hazard that is in the layout but
        // was not built, or the reverse, makes the counts differ.
        EXPECT_EQ(builtHazards(*t.straights[static_cast<std::size_t>(k)]), normal);
        EXPECT_EQ(builtHazards(*t.easyStraights[static_cast<std::size_t>(k)]), easy);
    }
    EXPECT_EQ(t.straights[kClearStraight]->transform().childCount(), 1) << "only the end marker";
}

// ---- Headless runner ----

struct DumpedPiece {
    int kind;
    int heading;
    std::string templ;
    bool alive;
};

// The "pieces" array of one dump line; nothing when the line has another shape.
std::optional<std::vector<DumpedPiece>> ReadPieces(const std::string& line) {
    static const std::regex piece(
        R"re(\{"kind":(\d+),"heading":(\d+),"template":"([^"]*)","alive":(true|false),"coins":\d+,"mines":\d+,"powerUps":\d+\}(,|\]))re");
    const std::string key = "\"pieces\":[";
    std::size_t at = line.find(key);
    if (at == std::string::npos) return std::nullopt;
    std::vector<DumpedPiece> out;
    auto it = line.cbegin() + static_cast<std::ptrdiff_t>(at + key.size());
    std::smatch m;
    // `match_continuous` makes each match begin exactly where the last one ended. Without it the
    // search would skip over an entry it cannot read and go on with the next.
    while (std::regex_search(it, line.cend(), m, piece, std::regex_constants::match_continuous)) {
        out.push_back({std::stoi(m[1]), std::stoi(m[2]), m[3], m[4] == "true"});
        it = m[0].second;
        if (m[5] == "]") return out;
    }
    return std::nullopt;
}

// The index of "straights[k]" or "easyStraights[k]", or -1.
int StraightIndex(const std::string& templ) {
    static const std::regex name(R"((easyStraights|straights)\[(\d+)\])");
    std::smatch m;
    // The whole name has to match, so "start" and the names of other template arrays give -1.
    return std::regex_match(templ, m, name) ? std::stoi(m[2]) : -1;
}

TEST(TrackHeadless, DumpShowsTheTrackBeforeAndAfterAnExtension) {
    // The process id keeps test processes that run side by side from sharing one script file.
    std::filesystem::path script = std::filesystem::path(::testing::TempDir()) /
                                   ("rollway-track-" + std::to_string(::getpid()) + ".txt");
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the runner opens the file.
    std::ofstream(script) << "dump\ncall TrackManager2.ExtandTrack\ndump\n";
    std::istringstream in;
    std::ostringstream out, err;
    int code = RunGame({"--headless", "--seed", "7", "--no-save", "--script", script.string()},
                       {in, out, err, false});
    // Removed before the exit code is checked, because a failed `ASSERT` returns at once and would
    // leave the file behind.
    std::filesystem::remove(script);
    ASSERT_EQ(code, 0) << err.str();

    std::istringstream lines(out.str());
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    auto before = ReadPieces(first);
    auto after = ReadPieces(second);
    ASSERT_TRUE(before) << first.substr(0, 300);
    ASSERT_TRUE(after) << second.substr(0, 300);

    ASSERT_EQ(before->size(), 200u);
    const DumpedPiece& start = (*before)[0];
    // The dump writes kinds and headings as plain numbers. They are spelled out here instead of
    // taken from the enums, so renumbering an enum, which would change the output, fails the test.
    EXPECT_EQ(start.kind, 2);
    EXPECT_EQ(start.heading, 1);
    EXPECT_EQ(start.templ, "start");
    for (std::size_t k = 1; k <= 3; ++k) EXPECT_EQ((*before)[k].templ, "straights[38]") << k;
    for (std::size_t k = 0; k < before->size(); ++k) {
        const DumpedPiece& p = (*before)[k];
        EXPECT_TRUE(p.alive) << k;
        if (k < 61) {
            EXPECT_NE(p.kind, 5) << "obstacle at " << k;
        }
        int index = StraightIndex(p.templ);
        // A template name that is not a straight gives index -1, so the lower bound is needed to
        // keep turns and the start piece from counting as hazards.
        bool hazard = p.kind == 5 || (index >= 0 && index <= kLastMined);
        if (hazard && k + 1 < before->size()) {
            EXPECT_EQ((*before)[k + 1].templ, "straights[38]")
                << "after " << p.templ << " at " << k;
        }
    }

    ASSERT_EQ(after->size(), 250u);
    for (std::size_t k = 0; k < after->size(); ++k) {
        // One extension by 50 pieces removes 0-50, the piece at index 50 included, and leaves
        // 51-249 alive.
        EXPECT_EQ((*after)[k].alive, k > 50) << k;
        if (k >= before->size()) continue;
        // History stays: an extension only appends.
        EXPECT_EQ((*after)[k].kind, (*before)[k].kind) << k;
        EXPECT_EQ((*after)[k].heading, (*before)[k].heading) << k;
        EXPECT_EQ((*after)[k].templ, (*before)[k].templ) << k;
    }
}

}  // namespace
}  // namespace rw
