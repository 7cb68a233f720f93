// A player made of code: it looks at the track ahead (the pieces and what lies on them) and plays
// with the inputs any player has, the steering slider and the jump button. Soak tests, benchmarks
// and an attract mode use it.
#pragma once

#include <cstdint>

#include "platform/Math.h"

namespace rw {

class Engine;
class GameObject;
class TrackManager2;

class Autopilot {
public:
    explicit Autopilot(Engine& engine) : engine_(engine) {}

    // Chooses the slider value and whether to press jump, before each frame.
    void BeforeFrame();

    int jumps() const { return jumps_; }

    // The lane the autopilot steers for: -1 left, 0 centre, 1 right.
    int targetLane() const { return lane_; }

private:
    struct Seen {
        float ahead;  // distance along the way the ball goes
        int lane;
        bool jumpable;
        bool coin;
    };
    void Look(const TrackManager2& track, GameObject& ball);
    int LaneOf(const GameObject& piece, Vec3 localPosition) const;
    float Along(const GameObject& piece, Vec3 localPosition) const;
    float LengthOf(const GameObject& piece) const;

    Engine& engine_;
    // The ball's last few positions, a frame apart: its speed and heading as a player sees them.
    static constexpr int kTrail = 6;
    Vec3 trail_[kTrail]{};
    int trailCount_ = 0;
    Vec3 forward_{0, 0, 1};
    int piece_ = 0;
    int lane_ = 0;
    double lastJump_ = -100;
    int jumps_ = 0;
    // What lies ahead this frame; a fixed buffer so a long soak allocates nothing per frame.
    static constexpr int kMaxSeen = 256;
    Seen seen_[kMaxSeen];
    int seenCount_ = 0;
};

}  // namespace rw
