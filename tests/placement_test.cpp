// Coins, mines and power-ups on new pieces: where the layouts put them, the rows each call fills,
// the odds of a row on straights and turns, the game's draw sequence, and that everything placed
// rides on its piece and goes with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <numbers>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "app/Snapshot.h"
#include "content/PickupTemplates.h"
#include "content/SceneValues.h"
#include "content/Scenes.h"
#include "content/TrackTemplates.h"
#include "pickups/TrackObjects.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Random.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/MemoryStore.h"
#include "track/TrackManager2.h"

namespace rw {
namespace {

namespace sv = scene_values;

// The values index Row::at and the per-kind totals directly, so they must run from zero without
// gaps, and kKinds, their number, must stay last.
enum Kind : std::size_t { kCoin, kMine, kSlowDown, kMagnet, kKinds };

// Recognises a pickup by its tag alone. Any other child of a piece gives nullopt, which lets
// callers walk all children and pass over those that are not pickups.
std::optional<Kind> KindOf(const GameObject& o) {
    if (o.CompareTag("Coin")) return kCoin;
    if (o.CompareTag("Mine")) return kMine;
    if (o.CompareTag("SlowDown")) return kSlowDown;
    if (o.CompareTag("CoinMagnet")) return kMagnet;
    return std::nullopt;
}

// What one row of a piece holds, per kind and lane.
struct Row {
    // Indexed by kind, then lane. These are counts rather than flags, so two coins stacked on one
    // marker read as 2 and do not hide each other.
    std::array<std::array<int, 3>, kKinds> at{};

    int Count(Kind k) const { return at[k][0] + at[k][1] + at[k][2]; }
    // Power-ups are left out because their lane is drawn separately, so one may share a lane with
    // a coin or a mine.
    int Objects() const { return Count(kCoin) + Count(kMine); }
    int PowerUps() const { return Count(kSlowDown) + Count(kMagnet); }
    // Counts the lanes without coin or mine. Read together with Objects() it exposes stacking: two
    // coins on lanes 0 and 2 leave one lane free, two on the same lane leave two.
    int FreeLanes() const {
        int n = 0;
        // The sum is taken before the comparison, so each lane adds 1 exactly when it holds
        // neither coin nor mine.
        for (int lane = 0; lane < 3; ++lane) n += at[kCoin][lane] + at[kMine][lane] == 0;
        return n;
    }
};

// The rows of a piece, read back from where its children stand: each must sit exactly on a marker
// of the layout (a power-up lift above it). Mines are skipped where the piece brings its own.
std::vector<Row> ReadRows(const GameObject& piece, const GameObject& layout, float lift,
                          bool withMines = true) {
    const Transform& markers = layout.transform();
    // A layout lists its markers row by row with lanes 0, 1, 2 in each, so the result has one
    // entry per layout row, including rows that received nothing.
    std::vector<Row> rows(static_cast<std::size_t>(markers.childCount() / 3));
    for (const Transform* child : piece.transform().children()) {
        std::optional<Kind> kind = KindOf(child->gameObject());
        // A straight's own mines need not stand on a marker of the layout, so reading them here
        // would report false failures.
        if (!kind || (*kind == kMine && !withMines)) continue;
        Vec3 p = child->localPosition();
        // Power-ups float above their marker by the lift; taking it off lets all kinds be compared
        // with the same marker positions.
        if (*kind == kSlowDown || *kind == kMagnet) p = p - Vec3{0, lift, 0};
        int found = -1;
        for (int m = 0; m < markers.childCount() && found < 0; ++m)
            if (Distance(p, markers.GetChild(m)->localPosition()) < 1e-4f) found = m;
        if (found < 0) {
            // Records a failure without stopping, so the remaining children are still read. The
            // ASSERT macros cannot be used here, since they need a function that returns void.
            ADD_FAILURE() << child->gameObject().tag() << " off every marker at (" << p.x << ", "
                          << p.y << ", " << p.z << ")";
            continue;
        }
        // Marker 7, for example, is row 2, lane 1.
        ++rows[static_cast<std::size_t>(found / 3)].at[*kind][static_cast<std::size_t>(found % 3)];
    }
    return rows;
}

// A share of n independent draws lies within four standard errors of p.
void ExpectShare(const std::string& what, int hits, int n, double p) {
    // Guards the division below when a share is taken among rows that might not exist. A failure
    // returns from this helper only; the calling test goes on.
    ASSERT_GT(n, 0) << what;
    // For p = 0.29 and n = 3600 sigma is about 0.0076, which allows about 0.03 either way. For p
    // of 0 or 1 sigma is zero, so the share must match exactly: a single stray coin fails a case
    // that should have none.
    double sigma = std::sqrt(p * (1 - p) / n);
    EXPECT_NEAR(static_cast<double>(hits) / n, p, 4 * sigma) << what << ": " << hits << " of " << n;
}

// Draws run from 1 to 100, so a threshold t is met by t of 100 draws. Thresholds outside that
// range act as certain or impossible: 150 gives 1.0.
double Percent(int threshold) {
    return std::clamp(threshold, 0, 100) / 100.0;
}

// A generator with the game's pickups and layouts but no track: each call fills a bare piece.
class Bench {
public:
    explicit Bench(std::uint64_t seed = 1) : engine_(store_, seed) {
        t_ = BuildPickupTemplates(engine_.scene());
        // Never started (no frame runs), so it builds no track of its own.
        gen_ = &engine_.scene().CreateObject("TrackManager").AddComponent<TrackManager2>();
        // The test wires these fields by hand. The layouts are also kept in t_, so rows are read
        // back against the same markers they were placed on.
        gen_->coin = t_.coin;
        gen_->mine = t_.mine;
        gen_->powerUps = t_.powerUps;
        gen_->fullMinedStraights = t_.fullMinedStraights;
        gen_->minePositions = t_.minePositions;
        gen_->powerUpChance = sv::powerUpChance;
        gen_->yAdjustment = sv::yAdjustment;
    }

    TrackManager2& gen() { return *gen_; }
    Scene& scene() { return engine_.scene(); }
    Random& random() { return engine_.random(); }

    // Fills a new piece and returns its rows. The type indexes the layouts unchecked when reading
    // back, so it must be 0 to 2; the tests for missing layouts call the generator directly
    // instead.
    std::vector<Row> Straight(int type, int coinCount, int ratio1, int ratio2) {
        GameObject& piece = NewPiece();
        gen_->PlaceCoins(type, coinCount, ratio1, ratio2);
        return Done(piece, *t_.fullMinedStraights[static_cast<std::size_t>(type)]);
    }
    // The index goes into the generator's i, which the depth gate compares with its draw. The
    // default mineCount of 11 names the last row, so it covers all twelve rows of a turn.
    std::vector<Row> Turn(int type, int index, int ratio1, int ratio2, int mineCount = 11) {
        GameObject& piece = NewPiece();
        gen_->i = index;
        gen_->PlaceMines(type, mineCount, ratio1, ratio2);
        return Done(piece, *t_.minePositions[static_cast<std::size_t>(type)]);
    }

private:
    // The generator hangs what it places on currentPiece, so this must run before each placing
    // call; otherwise the pickups would go to the piece of the call before.
    GameObject& NewPiece() {
        GameObject& piece = scene().CreateObject("piece");
        gen_->currentPiece = &piece;
        return piece;
    }
    // The rows are read before the piece is destroyed and hold plain counts, so they outlive it.
    // No frame runs here to free destroyed objects, hence the explicit flush, which keeps
    // thousands of pickups from piling up in the scene.
    std::vector<Row> Done(GameObject& piece, const GameObject& layout) {
        std::vector<Row> rows = ReadRows(piece, layout, gen_->yAdjustment);
        scene().Destroy(piece);
        scene().FlushDestroyed();
        return rows;
    }

    // Members are built in this order and destroyed in reverse, so the store exists before the
    // engine that is constructed with it and outlives it.
    MemoryStore store_;
    Engine engine_;
    PickupTemplates t_;
    TrackManager2* gen_ = nullptr;
};

// Seen from above, +x lies to the right of +z.
Vec3 RightOf(Vec3 h) {
    // Heading along +z, (0, 0, 1), gives (1, 0, 0); heading along +x gives (0, 0, -1).
    return {h.z, 0, -h.x};
}
// Drops the height, so that distances are measured in plan and the raised outer lanes do not
// disturb them.
Vec3 Flat(Vec3 v) {
    return {v.x, 0, v.z};
}

// ---- Layouts ----

TEST(PlacementLayouts, StraightRowsLieOnTheHazardRowsAtTheBallsHeight) {
    MemoryStore store;
    Engine engine(store);
    PickupTemplates p = BuildPickupTemplates(engine.scene());
    TrackTemplates t = BuildTrackTemplates(engine.scene());
    ASSERT_EQ(p.fullMinedStraights.size(), 3u);
    // Ranges of straight templates that share one layout, with the end excluded: 0 to 12 use
    // layout 0, 13 to 25 layout 1, and 26 to 37 layout 2.
    const int firstOfKind[3] = {0, 13, 26}, endOfKind[3] = {13, 26, 38};
    for (int type = 0; type < 3; ++type) {
        SCOPED_TRACE("fullMinedStraights[" + std::to_string(type) + "]");
        const Transform& layout = p.fullMinedStraights[static_cast<std::size_t>(type)]->transform();
        ASSERT_EQ(layout.childCount(), 3 * kStraightLayoutRows[type]);
        EXPECT_TRUE(p.fullMinedStraights[static_cast<std::size_t>(type)]->isTemplate());
        const GameObject& straight = *t.straights[static_cast<std::size_t>(firstOfKind[type])];
        // Child 0 of a piece marks its far end, so its z is the length that the rows must stay
        // within. The first template of each range stands for the whole range.
        float length = straight.transform().GetChild(0)->localPosition().z;
        std::vector<float> rowZ;
        for (int m = 0; m < layout.childCount(); ++m) {
            Vec3 at = layout.GetChild(m)->localPosition();
            int lane = m % 3;
            EXPECT_FLOAT_EQ(at.x, LaneX(lane)) << "marker " << m;
            // A coin there meets the ball's centre, which climbs the edge rise in the outer lanes.
            float ball = sv::dummy + (lane == 1 ? 0 : sv::kEdgeRise);
            // Height needs no exact match: a marker closer to the ball's centre than a coin's
            // radius still puts the coin in the ball's way.
            EXPECT_LT(std::abs(at.y - ball), sv::kCoinRadius) << "marker " << m;
            EXPECT_GT(at.z, 0) << "marker " << m;
            EXPECT_LT(at.z, length) << "marker " << m;
            if (lane == 0) rowZ.push_back(at.z);
            // Lane 0 comes first in each row and has just stored its z, so rowZ.back() belongs to
            // this same row when lanes 1 and 2 are compared with it.
            if (lane > 0) {
                EXPECT_FLOAT_EQ(at.z, rowZ.back()) << "marker " << m;
            }
        }
        // Rows must run from near to far, since a placing call fills them by index from row 0.
        EXPECT_TRUE(std::is_sorted(rowZ.begin(), rowZ.end()));
        // A coin that lands in a hazard row meets the hazard there.
        for (int k = firstOfKind[type]; k < endOfKind[type]; ++k)
            for (bool easy : {false, true})
                for (const HazardRow& row : HazardLayout(k, easy))
                    EXPECT_TRUE(std::any_of(rowZ.begin(), rowZ.end(),
                                            [&](float z) { return std::abs(z - row.z) < 1e-4f; }))
                        << "hazard row at " << row.z << " of template " << k;
    }
}

TEST(PlacementLayouts, TurnRowsFollowTheCurveWithLaneZeroOnTheBallsLeft) {
    MemoryStore store;
    Engine engine(store);
    PickupTemplates p = BuildPickupTemplates(engine.scene());
    TrackTemplates t = BuildTrackTemplates(engine.scene());
    ASSERT_EQ(p.minePositions.size(), 2u);
    const float r = sv::kTurnRadius, o = sv::kLaneOffset;
    // Both turns curve round the same point, one radius along +z from the entry at the origin.
    // They therefore set out along the x axis, the right turn towards -x and the left turn towards
    // +x.
    const Vec3 centre{0, 0, r};
    // The length of the quarter circle divided by the rows. With twelve rows each one spans 7.5
    // degrees.
    const float rowArc = 0.5f * std::numbers::pi_v<float> * r / kTurnLayoutRows;
    for (int type = 0; type < 2; ++type) {
        SCOPED_TRACE(type == 0 ? "right turn" : "left turn");
        const Transform& layout = p.minePositions[static_cast<std::size_t>(type)]->transform();
        ASSERT_EQ(layout.childCount(), 3 * kTurnLayoutRows);
        auto at = [&](int row, int lane) {
            return layout.GetChild(3 * row + lane)->localPosition();
        };
        Vec3 end =
            (type == 0 ? t.rightTurning : t.leftTurning)->transform().GetChild(0)->localPosition();
        // The rows run from the entry at the origin to the turn's end, evenly.
        EXPECT_NEAR(Distance(Flat(at(0, 1)), Vec3{}), rowArc / 2, 0.01f);
        // Half a spacing stays free at either end, so rows sit in the middle of equal arcs and
        // keep their distance across a joint. The measured distances are chords, slightly shorter
        // than the arcs, which the tolerance allows for.
        EXPECT_NEAR(Distance(Flat(at(kTurnLayoutRows - 1, 1)), end), rowArc / 2, 0.01f);
        for (int row = 0; row < kTurnLayoutRows; ++row) {
            SCOPED_TRACE("row " + std::to_string(row));
            EXPECT_NEAR(Distance(Flat(at(row, 1)), centre), r, 1e-3f) << "off the centre line";
            if (row > 0) {
                EXPECT_NEAR(Distance(Flat(at(row, 1)), Flat(at(row - 1, 1))), rowArc, 0.01f);
            }
            // The way the ball travels here, and its right hand.
            Vec3 travel = row + 1 < kTurnLayoutRows ? at(row + 1, 1) - at(row, 1)
                                                    : at(row, 1) - at(row - 1, 1);
            // The last row has no successor, so its direction comes from the step before it.
            Vec3 right = RightOf(Normalized(Flat(travel)));
            Vec3 across = Flat(at(row, 2) - at(row, 0));
            // The sign is the point here: swapped lanes would give -2 * o. The chord to the next
            // row is 3.75 degrees off the true tangent, which shortens the projection by about 0.2
            // percent, and the tolerance covers that.
            EXPECT_NEAR(Dot(across, right), 2 * o, 0.05f) << "lane 2 must lie on the ball's right";
            EXPECT_NEAR(Distance(Flat(at(row, 1)), Flat((at(row, 0) + at(row, 2)) * 0.5f)), 0,
                        1e-3f);
            for (int lane = 0; lane < 3; ++lane) {
                float ball = sv::dummy + (lane == 1 ? 0 : sv::kEdgeRise);
                EXPECT_LT(std::abs(at(row, lane).y - ball), sv::kCoinRadius) << "lane " << lane;
            }
        }
    }
}

// ---- Rows filled ----

TEST(PlacementRows, EachCallFillsRowsZeroToItsCount) {
    // count is what the placing call receives, the index of the last row to fill, so rows is one
    // more.
    struct Case {
        bool turn;
        int type, count, rows;
    };
    const Case cases[] = {
        {false, 0, 5, 6}, {false, 1, 3, 4}, {false, 2, 1, 2}, {true, 0, 11, 12}, {true, 1, 11, 12}};
    // Declared before the Bench, so that errors logged while the templates are being built are
    // caught as well.
    log::Capture errors(log::Level::Error);
    Bench b;
    for (const Case& c : cases) {
        SCOPED_TRACE((c.turn ? "turn " : "straight ") + std::to_string(c.type));
        for (int n = 0; n < 50; ++n) {
            // Thresholds of 0 give every row two objects; at index 100 every turn row counts.
            std::vector<Row> rows =
                c.turn ? b.Turn(c.type, 100, 0, 0, c.count) : b.Straight(c.type, c.count, 0, 0);
            // ReadRows sizes its result by the layout, not by what was placed. This only confirms
            // that count reaches the layout's last row; the object count of each row below proves
            // that it was filled.
            ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.rows));
            for (std::size_t k = 0; k < rows.size(); ++k) {
                const Row& row = rows[k];
                EXPECT_EQ(row.Objects(), 2) << "row " << k;
                EXPECT_EQ(row.FreeLanes(), 1) << "row " << k << ": two on one lane";
                EXPECT_LE(row.PowerUps(), 1) << "row " << k;
                EXPECT_FALSE(row.Count(kCoin) && row.Count(kMine)) << "row " << k << " mixed";
                // PlaceCoins puts down coins and power-ups only. The mines of a straight come with
                // the piece itself, and a bare piece has none.
                if (!c.turn) {
                    EXPECT_EQ(row.Count(kMine), 0) << "row " << k;
                }
            }
        }
    }
    // The message is evaluated only when the check fails, and then there is at least one line, so
    // front() is valid.
    EXPECT_TRUE(errors.lines().empty()) << errors.lines().front().text;
}

// ---- Odds ----

void ExpectPowerUpOdds(const std::string& what, const std::vector<Row>& rows) {
    int slowDowns = 0, magnets = 0;
    for (const Row& row : rows) {
        EXPECT_LE(row.PowerUps(), 1);
        slowDowns += row.Count(kSlowDown);
        magnets += row.Count(kMagnet);
    }
    const int n = static_cast<int>(rows.size());
    // Draws 1-29 bring one: the 14 even ones entry 0, the 15 odd ones entry 1.
    ExpectShare(what + ": power-ups", slowDowns + magnets, n, 0.29);
    ExpectShare(what + ": slow-downs (entry 0)", slowDowns, n, 0.14);
    ExpectShare(what + ": magnets (entry 1)", magnets, n, 0.15);
}

TEST(PlacementOdds, StraightRowsFollowTheirThresholds) {
    struct Case {
        int ratio1, ratio2;
    };
    // The pairs include ones whose second threshold is equal to or below the first, to pin down
    // that the first is tested first and wins.
    const Case cases[] = {{sv::coinProbabilities[0], sv::coinProbabilities[1]},
                          {100, 100},  // no coins at all
                          {150, 20},
                          {40, 40},  // every coin row has two
                          {60, 20},
                          {0, 0}};
    for (const Case& c : cases) {
        std::string what =
            "thresholds " + std::to_string(c.ratio1) + "/" + std::to_string(c.ratio2);
        SCOPED_TRACE(what);
        // Each case gets its own generator with the same seed, so its result does not depend on
        // which cases ran before it.
        Bench b(7);
        std::vector<Row> rows;
        for (int n = 0; n < 600; ++n)
            for (const Row& row : b.Straight(0, 5, c.ratio1, c.ratio2)) rows.push_back(row);
        int none = 0, one = 0, two = 0, powerUpWithCoin = 0;
        for (const Row& row : rows) {
            int coins = row.Count(kCoin);
            none += coins == 0;
            one += coins == 1;
            two += coins == 2;
            // Fails if two coins share a lane: two lanes would be free where one is expected.
            EXPECT_EQ(row.FreeLanes(), 3 - coins);
            powerUpWithCoin += row.PowerUps() > 0 && coins > 0;
        }
        const int n = static_cast<int>(rows.size());
        // The one-coin band lies between the thresholds and is empty if they are reversed. For
        // 60/20, lo and hi are both 0.6: 60 percent of rows have no coin, none has one, and 40
        // percent have two.
        double lo = Percent(c.ratio1), hi = std::max(lo, Percent(c.ratio2));
        ExpectShare(what + ": no coin", none, n, lo);
        ExpectShare(what + ": one coin", one, n, hi - lo);
        ExpectShare(what + ": two coins", two, n, 1 - hi);
        ExpectPowerUpOdds(what, rows);
        // One draw decides both: a power-up row's draw lies at or below the first threshold.
        if (c.ratio1 >= 29) {
            EXPECT_EQ(powerUpWithCoin, 0);
        }
    }
}

TEST(PlacementOdds, TurnRowsPassTheDepthGateThenFollowTheirThresholds) {
    struct Case {
        int index, ratio1, ratio2;
    };
    const Case cases[] = {
        {10, 0, 0},  // the gate alone: a row has objects with chance 10/100
        {60, 30, 60},
        {100, 0, 0},  // from piece 100 on the gate always passes
        {150, sv::objectProbabilities[0], sv::objectProbabilities[1]},
    };
    for (const Case& c : cases) {
        std::string what = "index " + std::to_string(c.index) + ", thresholds " +
                           std::to_string(c.ratio1) + "/" + std::to_string(c.ratio2);
        SCOPED_TRACE(what);
        Bench b(11);
        std::vector<Row> rows;
        // 250 rounds of two turns with twelve rows each give 6000 rows, enough for narrow
        // tolerances even at the low gate.
        for (int n = 0; n < 250; ++n)
            for (int type : {0, 1})
                for (const Row& row : b.Turn(type, c.index, c.ratio1, c.ratio2))
                    rows.push_back(row);
        int none = 0, one = 0, two = 0, mineRows = 0, powerUpWithObject = 0;
        for (const Row& row : rows) {
            int objects = row.Objects();
            none += objects == 0;
            one += objects == 1;
            two += objects == 2;
            EXPECT_FALSE(row.Count(kCoin) && row.Count(kMine)) << "a row mixes mines and coins";
            EXPECT_EQ(row.FreeLanes(), 3 - objects);
            mineRows += row.Count(kMine) > 0;
            powerUpWithObject += row.PowerUps() > 0 && objects > 0;
        }
        const int n = static_cast<int>(rows.size());
        double gate = Percent(c.index);
        double lo = Percent(c.ratio1), hi = std::max(lo, Percent(c.ratio2));
        // Objects need both the gate and a draw above the first threshold. For index 60 and 30/60:
        // nothing 1 - 0.6 * 0.7 = 0.58, one object 0.6 * 0.3 = 0.18, two 0.6 * 0.4 = 0.24, which
        // add up to 1.
        ExpectShare(what + ": nothing", none, n, 1 - gate * (1 - lo));
        ExpectShare(what + ": one object", one, n, gate * (hi - lo));
        ExpectShare(what + ": two objects", two, n, gate * (1 - hi));
        // Mines or coins is decided once per row, not per object, so the sample is the rows that
        // hold something.
        ExpectShare(what + ": mine rows among rows with objects", mineRows, one + two, 0.5);
        // The power-up takes no notice of the gate; it shares its draw with the thresholds.
        ExpectPowerUpOdds(what, rows);
        if (c.ratio1 >= 29) {
            EXPECT_EQ(powerUpWithObject, 0);
        }
    }
}

// ---- The draw sequence ----

// The game's sequence, drawn alongside: the same draws in the same order give the same rows, and
// afterwards both generators stand at the same point.
TEST(PlacementDraws, EveryRowTakesTheGamesDrawsInOrder) {
    // The comparison with a draw is strict, so a draw equal to this value brings no power-up.
    constexpr int kPowerUpBelow = static_cast<int>(sv::powerUpChance);
    // Compares a row with what the shadow draws predict. The pair in powerUp is the entry in the
    // power-up list (0 slow-down, 1 magnet) and its lane.
    auto expectRow = [](const Row& row, std::optional<std::pair<int, int>> powerUp, Kind kind,
                        int objects, int g) {
        for (int lane = 0; lane < 3; ++lane) {
            bool hasPowerUp = powerUp && powerUp->second == lane;
            EXPECT_EQ(row.at[kSlowDown][lane], hasPowerUp && powerUp->first == 0 ? 1 : 0) << lane;
            EXPECT_EQ(row.at[kMagnet][lane], hasPowerUp && powerUp->first == 1 ? 1 : 0) << lane;
            // g changes its meaning with the number of objects: for one it is the lane filled, for
            // two the lane left free. With g = 1, one object stands on lane 1, two stand on lanes
            // 0 and 2. With none, g is ignored.
            bool object = objects == 1 ? lane == g : objects == 2 && lane != g;
            EXPECT_EQ(row.at[kind][lane], object ? 1 : 0) << lane;
        }
        // The loop looks at the expected kind only; this also catches an object of the other kind.
        EXPECT_EQ(row.Objects(), objects);
    };
    Bench b(5);
    const int r1 = sv::coinProbabilities[0], r2 = sv::coinProbabilities[1];
    for (int n = 0; n < 100; ++n) {
        // A copy of the generator's state, taken before the piece is filled. Drawing from it
        // leaves the game's own generator untouched.
        Random shadow = b.random();
        // Types 0, 1 and 2 get counts 5, 3 and 1, which fill their six, four and two rows
        // completely.
        std::vector<Row> rows = b.Straight(n % 3, 5 - 2 * (n % 3), r1, r2);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE("straight " + std::to_string(n) + ", row " + std::to_string(k));
            // The upper bound is excluded, so this draws 1 to 100.
            int a = shadow.Range(1, 101);
            std::optional<std::pair<int, int>> powerUp;
            // The lane is drawn only if there is a power-up, and before any lane for coins.
            // Swapping the two draws would leave the odds unchanged but alter every track built
            // from a given seed.
            if (kPowerUpBelow > a) powerUp = std::make_pair(a % 2, shadow.Range(0, 3));
            // A row without coins takes no lane draw at all; one draw too many here would shift
            // all rows after it.
            int g = a <= r1 ? -1 : shadow.Range(0, 3);
            expectRow(rows[k], powerUp, kCoin, a <= r1 ? 0 : (a <= r2 ? 1 : 2), g);
        }
        // One more draw from each side reveals a missing or surplus draw at the end of the last
        // row, where no later row would show it. Both generators advance, but the next round
        // copies the state afresh.
        ASSERT_EQ(b.random().NextU32(), shadow.NextU32()) << "straight " << n;
    }
    const int o1 = sv::objectProbabilities[0], o2 = sv::objectProbabilities[1];
    for (int n = 0; n < 100; ++n) {
        Random shadow = b.random();
        const int index = 50;
        std::vector<Row> rows = b.Turn(n % 2, index, o1, o2);
        for (std::size_t k = 0; k < rows.size(); ++k) {
            SCOPED_TRACE("turn " + std::to_string(n) + ", row " + std::to_string(k));
            int gate = shadow.Range(1, 101);
            // Drawn even when the gate has closed the row, because the power-up depends on this
            // draw and not on the gate.
            int draw = shadow.Range(1, 101);
            std::optional<std::pair<int, int>> powerUp;
            if (kPowerUpBelow > draw) powerUp = std::make_pair(draw % 2, shadow.Range(0, 3));
            if (draw <= o1 || gate > index) {
                // The kind passed is immaterial with zero objects: the total checked at the end
                // covers mines as well as coins.
                expectRow(rows[k], powerUp, kCoin, 0, -1);
                continue;
            }
            // Draws 1 or 2, so mines and coins are equally likely. The kind comes before the lane,
            // and only rows that hold objects take these two draws.
            Kind kind = shadow.Range(1, 3) == 1 ? kMine : kCoin;
            int g = shadow.Range(0, 3);
            expectRow(rows[k], powerUp, kind, draw <= o2 ? 1 : 2, g);
        }
        ASSERT_EQ(b.random().NextU32(), shadow.NextU32()) << "turn " << n;
    }
}

// ---- Faults in the scene's configuration ----

TEST(PlacementFaults, MissingTemplatesAndLayoutsAreLoggedAndSkipped) {
    struct Case {
        const char* what;
        void (*breakIt)(TrackManager2&);
        bool turn;
        int type, count;
        std::optional<Kind> absent;  // never placed; the rest still is
        bool anyPlaced;
    };
    // Type 3 lies just past the straight layouts and -1 before the turn layouts. Cutting the list
    // to one power-up leaves entry 0, the slow-down. In the last case layout 2 has two rows while
    // count 5 asks for six: the first two are still filled.
    const Case cases[] = {
        {"no straight layout of the type", [](TrackManager2&) {}, false, 3, 5, {}, false},
        {"no turn layout of the type", [](TrackManager2&) {}, true, -1, 11, {}, false},
        {"one power-up only", [](TrackManager2& g) { g.powerUps.resize(1); }, false, 0, 5, kMagnet,
         true},
        {"no coin", [](TrackManager2& g) { g.coin = nullptr; }, false, 0, 5, kCoin, true},
        {"no mine", [](TrackManager2& g) { g.mine = nullptr; }, true, 0, 11, kMine, true},
        {"a layout too short for its rows", [](TrackManager2&) {}, false, 2, 5, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log::Capture errors(log::Level::Error);
        Bench b(3);
        c.breakIt(b.gen());
        // The piece is made here rather than through Straight or Turn, whose reading back would
        // index the layouts with the invalid types.
        GameObject& piece = b.scene().CreateObject("piece");
        b.gen().currentPiece = &piece;
        // At 100 the depth gate lets every turn row through, so with thresholds of 0 each row
        // tries to place two objects.
        b.gen().i = 100;
        // All calls add to the same piece. Repeating them makes sure that the missing kind is
        // actually drawn: 20 calls of six rows give 120 chances for a magnet at 15 percent each.
        for (int n = 0; n < 20; ++n) {
            if (c.turn)
                b.gen().PlaceMines(c.type, c.count, 0, 0);
            else
                b.gen().PlaceCoins(c.type, c.count, 0, 0);
        }
        EXPECT_TRUE(errors.Contains(log::Level::Error, "error"));
        std::array<int, kKinds> placed{};
        for (const Transform* child : piece.transform().children())
            if (std::optional<Kind> kind = KindOf(child->gameObject())) ++placed[*kind];
        if (c.absent) {
            EXPECT_EQ(placed[*c.absent], 0);
        }
        // The piece starts without children, so any child was placed by these calls. Without a
        // layout not even a power-up may appear.
        EXPECT_EQ(piece.transform().childCount() > 0, c.anyPlaced);
    }
}

// ---- On the game's own track ----

class GameTrack {
public:
    // Loading the scene also builds the track, so the tests can read the list of pieces at once
    // without running a frame. The scenes must be registered before one is loaded by name.
    explicit GameTrack(std::uint64_t seed) : engine_(store_, seed) {
        RegisterScenes(engine_);
        engine_.LoadSceneNow(kGameScene);
        gen_ = engine_.scene().FindObjectOfType<TrackManager2>();
    }
    Engine& engine() { return engine_; }
    Scene& scene() { return engine_.scene(); }
    TrackManager2& gen() { return *gen_; }

private:
    // Declared first so that it is in place while the constructor loads the scene, and still there
    // when the engine is torn down.
    log::Capture quiet_{log::Level::Error};
    MemoryStore store_;
    Engine engine_;
    TrackManager2* gen_ = nullptr;
};

// Maps a piece's kind to the layout it is filled from, and gives nullptr for kinds that receive no
// pickups. The lists are indexed unchecked, so the caller must have confirmed three straight and
// two turn layouts.
const GameObject* LayoutFor(const TrackManager2& g, Towards kind) {
    switch (kind) {
        case Towards::StraightLong:
            return g.fullMinedStraights[0];
        case Towards::StraightMid:
            return g.fullMinedStraights[1];
        case Towards::Straight:
            return g.fullMinedStraights[2];
        case Towards::TurnRight:
            return g.minePositions[0];
        case Towards::TurnLeft:
            return g.minePositions[1];
        default:
            return nullptr;
    }
}

TEST(PlacementTrack, PickupsRideOnTheirPieceAndGoWithIt) {
    GameTrack w(3);
    TrackManager2& g = w.gen();
    ASSERT_TRUE(g.coin && g.mine);
    ASSERT_EQ(g.powerUps.size(), 2u);
    ASSERT_EQ(g.fullMinedStraights.size(), 3u);
    ASSERT_EQ(g.minePositions.size(), 2u);
    std::array<int, kKinds> total{};
    int placedMines = 0;
    for (std::size_t k = 0; k < g.trackPiecesList.size(); ++k) {
        SCOPED_TRACE("piece " + std::to_string(k));
        const GameObject& piece = *g.trackPiecesList[k];
        // towardsList runs parallel to trackPiecesList: the same index describes the same piece.
        Towards kind = g.towardsList[k];
        bool turn = kind == Towards::TurnLeft || kind == Towards::TurnRight;
        EXPECT_EQ(piece.GetComponent<TurnScript>() != nullptr, turn);
        const GameObject* layout = LayoutFor(g, kind);
        if (!layout) continue;
        // Each kind of piece is filled from its own layout; a straight's mines are its own.
        for (const Row& row : ReadRows(piece, *layout, g.yAdjustment, turn)) {
            for (std::size_t t = 0; t < kKinds; ++t) total[t] += row.Count(static_cast<Kind>(t));
            placedMines += row.Count(kMine);
            // Pieces 0 to 3 are the run-up at the start and must hold no coins, power-ups or
            // placed mines.
            if (k <= 3) {
                EXPECT_EQ(row.Objects() + row.PowerUps(), 0) << "on the clear run-up";
            }
        }
    }
    EXPECT_GT(total[kCoin], 0);
    EXPECT_GT(placedMines, 0);
    EXPECT_GT(total[kSlowDown], 0);
    EXPECT_GT(total[kMagnet], 0);

    // Everything placed hangs on a piece; an extension takes it with the pieces it removes.
    std::vector<std::pair<ObjectRef, std::size_t>> placed;
    // Keeps a handle to each pickup with the index its piece has before the extension. Handles can
    // still be asked after the object is gone, where raw pointers would dangle.
    for (std::size_t k = 0; k < g.trackPiecesList.size(); ++k)
        for (const Transform* child : g.trackPiecesList[k]->transform().children())
            if (KindOf(child->gameObject())) placed.push_back({&child->gameObject(), k});
    // Counted over the whole scene and compared with the count piece by piece, so a pickup hanging
    // anywhere but directly on a track piece shows up as a surplus.
    int tagged = 0;
    for (const char* tag : {"Coin", "Mine", "SlowDown", "CoinMagnet"})
        tagged += static_cast<int>(w.scene().FindGameObjectsWithTag(tag, true).size());
    EXPECT_EQ(tagged, static_cast<int>(placed.size())) << "tagged objects off the track";

    g.ExtandTrack();
    w.scene().FlushDestroyed();
    // The piece at this index goes too, so an extension removes continueTrackCount + 1 pieces,
    // counted from index 0.
    const std::size_t lastGone = static_cast<std::size_t>(g.continueTrackCount);
    for (const auto& [object, k] : placed) {
        if (k <= lastGone)
            EXPECT_EQ(object.getEvenIfDestroying(), nullptr) << "left over from piece " << k;
        else
            EXPECT_TRUE(object) << "lost from piece " << k;
    }
}

// ---- The runner's snapshot ----

TEST(PlacementSnapshot, CountsWhatEachPieceAndTheSceneStillHold) {
    GameTrack w(9);
    Registry registry;
    RegisterGameClasses(registry);
    // Matches the tail of each piece's entry, giving one match per piece in list order. It relies
    // on the snapshot writing these fields in this order, without spaces, and with powerUps last.
    const std::regex pieceCounts(
        R"re("alive":(true|false),"coins":(\d+),"mines":(\d+),"powerUps":(\d+)\})re");
    // Reads a number by its quoted key, so liveCoins is not confused with coins. A missing key
    // gives -1, which no count of live objects can equal.
    auto member = [](const std::string& json, const std::string& key) {
        std::smatch m;
        std::regex_search(json, m, std::regex("\"" + key + "\":(\\d+)"));
        return m.empty() ? -1 : std::stoi(m[1]);
    };
    auto live = [&](std::initializer_list<const char*> tags) {
        int n = 0;
        for (const char* tag : tags)
            n += static_cast<int>(w.scene().FindGameObjectsWithTag(tag, true).size());
        return n;
    };

    auto check = [&](const char* when) {
        SCOPED_TRACE(when);
        std::string json = Snapshot(w.engine(), registry);
        std::array<int, 3> sums{};
        std::size_t k = 0;
        for (auto it = std::sregex_iterator(json.begin(), json.end(), pieceCounts);
             it != std::sregex_iterator(); ++it, ++k) {
            // Stops before the list is indexed past its end if the snapshot reports more pieces
            // than the track has.
            ASSERT_LT(k, w.gen().trackPiecesList.size());
            const GameObject* piece = w.gen().trackPiecesList[k].get();
            std::array<int, 3> counts = {std::stoi((*it)[2]), std::stoi((*it)[3]),
                                         std::stoi((*it)[4])};
            EXPECT_EQ((*it)[1] == "true", piece != nullptr) << "piece " << k;
            // The list may still hold an entry whose piece is gone; its counts must then be zero,
            // or the sums below would include pickups that no longer exist.
            if (!piece) {
                EXPECT_EQ(counts, (std::array<int, 3>{})) << "dead piece " << k;
            }
            for (std::size_t c = 0; c < 3; ++c) sums[c] += counts[c];
        }
        // Catches the opposite mismatch: a piece missing from the snapshot, or a changed format
        // that the pattern no longer matches.
        EXPECT_EQ(k, w.gen().trackPiecesList.size());
        EXPECT_EQ(member(json, "liveCoins"), live({"Coin"}));
        EXPECT_EQ(member(json, "liveMines"), live({"Mine"}));
        EXPECT_EQ(member(json, "livePowerUps"), live({"SlowDown", "CoinMagnet"}));
        // Everything tagged lies on a piece.
        EXPECT_EQ(sums[0], member(json, "liveCoins"));
        EXPECT_EQ(sums[1], member(json, "liveMines"));
        EXPECT_EQ(sums[2], member(json, "livePowerUps"));
        // Without this, a snapshot and a scene that were both empty would pass all the
        // comparisons.
        EXPECT_GT(sums[0], 0);
    };
    check("after the build");

    // A collected coin stops counting at once, before the end of the frame frees it.
    int before = live({"Coin"});
    GameObject* collected = w.scene().FindWithTag("Coin");
    ASSERT_NE(collected, nullptr);
    // Deliberately not followed by a flush: the coin is marked as destroyed but not yet freed, and
    // that is the state under test.
    w.scene().Destroy(*collected);
    EXPECT_EQ(live({"Coin"}), before - 1);
    // The snapshot's total and the count of the coin's own piece must both have dropped, because
    // the sums are compared with the live totals again.
    check("with a coin collected");

    w.gen().ExtandTrack();
    // Completes the removal of the old pieces, so that the last check sees the track as it stands
    // after the extension, with the new pieces included.
    w.scene().FlushDestroyed();
    check("after an extension");
}

}  // namespace
}  // namespace rw
