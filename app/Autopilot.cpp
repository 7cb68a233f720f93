#include "app/Autopilot.h"

#include <algorithm>
#include <cmath>

#include "content/SceneValues.h"
#include "platform/DetMath.h"
#include "platform/Engine.h"
#include "track/TrackManager2.h"
#include "ui/JumpButtonScript.h"

namespace rw {

namespace sv = scene_values;

namespace {
// How far ahead it looks and when it jumps, in seconds of travel at the ball's current speed.
constexpr float kLookSeconds = 1.1f;
constexpr float kJumpSeconds = 0.22f;
// Roughly how long the ball takes to swing from one lane into the next.
constexpr float kCrossSeconds = 0.25f;
// Touches on the jump button at least this far apart, as a thumb would make them.
constexpr double kTouchGap = 0.15;
}  // namespace

namespace {

bool IsTurn(const GameObject& piece, bool& right) {
    right = piece.name() == "rightTurning";
    return right || piece.name() == "leftTurning";
}

}  // namespace

int Autopilot::LaneOf(const GameObject& piece, Vec3 p) const {
    bool right = false;
    float offset = p.x;
    if (IsTurn(piece, right)) {
        // Turns curve around a centre one radius to the side of the entry; the inner lane is the
        // right one on a right turn.
        float r = sv::kTurnRadius;
        float fromCentre = std::sqrt(p.x * p.x + (p.z - r) * (p.z - r)) - r;
        offset = right ? -fromCentre : fromCentre;
    }
    return std::clamp(static_cast<int>(std::lround(offset / sv::kLaneOffset)), -1, 1);
}

// How far along a piece's centre line a point in the piece's own frame lies.
float Autopilot::Along(const GameObject& piece, Vec3 p) const {
    bool right = false;
    if (!IsTurn(piece, right)) return p.z;
    float r = sv::kTurnRadius;
    float angle = det::Atan2(right ? -p.x : p.x, r - p.z);
    return angle * r;
}

float Autopilot::LengthOf(const GameObject& piece) const {
    Transform* end = piece.transform().GetChild(0);
    return end ? Along(piece, end->localPosition()) : 0.0f;
}

void Autopilot::Look(const TrackManager2& track, GameObject& ball) {
    seenCount_ = 0;
    const auto& pieces = track.trackPiecesList;
    const int count = static_cast<int>(pieces.size());
    Vec3 at = engine_.interpolation().TruePosition(ball.transform());
    // Which piece the ball is on: move on while it is past the end of the one it was on.
    while (piece_ + 1 < count) {
        GameObject* current = pieces[static_cast<size_t>(piece_)].get();
        if (current) {
            float along = Along(*current, current->transform().InverseTransformPoint(at));
            if (along <= LengthOf(*current)) break;
        }
        ++piece_;
    }
    GameObject* current = pieces[static_cast<size_t>(piece_)].get();
    if (!current) return;
    // Distances along the track, from the ball.
    float start = -Along(*current, current->transform().InverseTransformPoint(at));
    for (int k = piece_; k < piece_ + 5 && k < count; ++k) {
        GameObject* piece = pieces[static_cast<size_t>(k)].get();
        if (!piece) break;
        for (Transform* child : piece->transform().children()) {
            GameObject& o = child->gameObject();
            bool coin = o.CompareTag("Coin");
            bool mine = o.CompareTag("Mine");
            bool barrier = o.CompareTag("Obstacle") || o.CompareTag("Lava");
            if ((!coin && !mine && !barrier) || seenCount_ == kMaxSeen) continue;
            Vec3 local = child->localPosition();
            float ahead = start + Along(*piece, local);
            if (ahead < -1.5f) continue;
            seen_[seenCount_++] = {ahead, LaneOf(*piece, local), barrier, coin};
        }
        start += LengthOf(*piece);
    }
}

void Autopilot::BeforeFrame() {
    Scene& scene = engine_.scene();
    GameObject* ball = scene.FindWithTag("Player");
    auto* track = scene.FindObjectOfType<TrackManager2>(true);
    if (!ball || !track) return;

    // Where the simulation has the ball: the same choices in a window as headless.
    Vec3 at = engine_.interpolation().TruePosition(ball->transform());
    for (int k = kTrail - 1; k > 0; --k) trail_[k] = trail_[k - 1];
    trail_[0] = at;
    trailCount_ = std::min(trailCount_ + 1, kTrail);
    float speed = 0;
    if (trailCount_ == kTrail) {
        // Over a tenth of a second, so frames without a physics step do not read as a stop; the
        // jump's rise and fall do not count towards the heading.
        Vec3 moved = at - trail_[kTrail - 1];
        Vec3 flat{moved.x, 0, moved.z};
        if (Length(flat) > 1e-3f) forward_ = Normalized(flat);
        speed = Length(flat) * 60.0f / static_cast<float>(kTrail - 1);
    }
    const float pace = std::max(speed, 8.0f);

    Look(*track, *ball);
    const float window = pace * kLookSeconds;

    // The nearest mine and barrier ahead in each lane, and the coins there.
    float firstMine[3] = {1e9f, 1e9f, 1e9f};
    float firstBarrier[3] = {1e9f, 1e9f, 1e9f};
    int coins[3] = {0, 0, 0};
    for (int k = 0; k < seenCount_; ++k) {
        const Seen& s = seen_[k];
        if (s.ahead < -0.8f || s.ahead > window) continue;
        int i = s.lane + 1;
        float ahead = std::max(s.ahead, 0.0f);
        if (s.coin)
            ++coins[i];
        else if (s.jumpable)
            firstBarrier[i] = std::min(firstBarrier[i], ahead);
        else
            firstMine[i] = std::min(firstMine[i], ahead);
    }

    // Steer around whatever it can: take the lane that stays clear longest (a barrier counts a
    // little less than a mine, since it can be jumped), the nearest one on a tie, and the one with
    // coins when it is as clear.
    auto clearOf = [&](int lane) {
        int i = lane + 1;
        return std::min({firstMine[i], firstBarrier[i] + pace * 0.1f, window});
    };
    auto score = [&](int lane) {
        float clear = clearOf(lane);
        // Going across two lanes passes the centre one on the way: it must be clear for the
        // crossing too.
        if (std::abs(lane - lane_) == 2 && clearOf(0) < pace * kCrossSeconds)
            clear = std::min(clear, clearOf(0));
        return clear * 10.0f + static_cast<float>(coins[lane + 1]) -
               static_cast<float>(std::abs(lane - lane_)) * 0.5f;
    };
    int best = lane_;
    for (int lane = -1; lane <= 1; ++lane)
        if (score(lane) > score(best)) best = lane;
    lane_ = best;
    engine_.input().SetSliderValue(static_cast<float>(lane_));

    // Jump what lies in its lane just before reaching it.
    float hazard = std::min(firstBarrier[lane_ + 1], firstMine[lane_ + 1]);
    double now = engine_.time().time;
    // A touch while the ball is still bouncing changes nothing, so there is no harm in trying.
    if (hazard < pace * kJumpSeconds && now - lastJump_ > kTouchGap) {
        if (auto* button = scene.FindObjectOfType<JumpButtonScript>(true)) {
            button->OnPointerDown();
            lastJump_ = now;
            ++jumps_;
        }
    }
}

}  // namespace rw
