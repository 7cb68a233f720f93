// A gate across the track where the run's score will reach the best score so far, so the player
// sees the record coming. At the run's pace it lies where the ball will be when the score passes
// the best; it settles as the pace changes, stays put once passed, and is not shown before a run
// or when there is no best to beat. It only reads the run.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class Registry;
class Score;
class Top;

class BestMarker : public Behaviour {
public:
    Top* ball = nullptr;
    Score* score = nullptr;
    // How fast it follows a change of pace: the share of the gap closed per second.
    float settle = 4;

    // The best score as it stood when this run started.
    std::int32_t previousBest = 0;

    void Start() override;
    void Update() override;

    // Where the ball will be, as a piece number plus the share of that piece, when the score
    // reaches the best at the present pace; false when that lies beyond the track laid so far.
    bool Predict(float& place) const;
    // The centre line's pose there: position and yaw, pitch.
    bool PoseAt(float place, Vec3& position, Vec3& euler) const;

private:
    void Hide();

    bool wasPlaying_ = false;
    float place_ = 0;
    bool placed_ = false;
    bool passed_ = false;
};

// BestMarker's fields, for the snapshot.
void RegisterBestMarker(Registry& registry);

}  // namespace rw
