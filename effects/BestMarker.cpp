#include "effects/BestMarker.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/render/Components.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "track/Towards.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

// Points a second of counted time, as the score counts them.
constexpr float kPointsPerSecond = 100;
// The start and the revive ramp last this long; the score waits for their end.
constexpr float kRampSeconds = 3;
constexpr float kHalfPi = 1.57079632679f;

bool IsTurn(Towards k) {
    return k == Towards::TurnLeft || k == Towards::TurnRight;
}

}  // namespace

void BestMarker::Hide() {
    if (auto* look = gameObject().GetComponent<MeshRenderer>()) look->enabled = false;
}

bool BestMarker::Predict(float& place) const {
    if (!ball || !score || !ball->tracks || !ball->towards) return false;
    const float pace = ball->slowDownCoef * (ball->timeMultiplierCoef * 0.25f + 0.5f);
    float ahead = std::max(0.0f, (static_cast<float>(previousBest) - score->realScoreFloat) /
                                     kPointsPerSecond) *
                  pace;
    if (ball->isSpeedingUp) {
        // The rest of the ramp, whose rate rises as the cube of its time, before the score counts.
        const float s = std::clamp(ball->speedingUpDummyTimer / kRampSeconds, 0.0f, 1.0f);
        ahead += pace * kRampSeconds * 0.25f * (1 - s * s * s * s);
    }
    const auto& tracks = *ball->tracks;
    const auto& towards = *ball->towards;
    float at = ball->counter + ahead;
    for (int n = ball->trackNo; n >= 0; ++n) {
        const auto k = static_cast<std::size_t>(n);
        if (k + 1 >= tracks.size() || k >= towards.size() || !tracks[k] || !tracks[k + 1])
            return false;
        bool known = false;
        const float duration = ball->Duration(towards[k], known);
        if (!known || duration <= 0) return false;
        if (at < duration) {
            place = static_cast<float>(n) + at / duration;
            return true;
        }
        at -= duration;
    }
    return false;
}

bool BestMarker::PoseAt(float place, Vec3& position, Vec3& euler) const {
    if (!ball || !ball->tracks || !ball->towards || !ball->direction) return false;
    const int n = static_cast<int>(std::floor(place));
    const auto k = static_cast<std::size_t>(std::max(n, 0));
    if (n < 0 || k + 1 >= ball->tracks->size() || k >= ball->towards->size() ||
        k >= ball->direction->size() || !(*ball->tracks)[k] || !(*ball->tracks)[k + 1])
        return false;
    const float t = std::clamp(place - static_cast<float>(n), 0.0f, 1.0f);
    const Towards kind = (*ball->towards)[k];
    const Direction heading = (*ball->direction)[k];
    const Vec3 p0 = (*ball->tracks)[k]->transform().position();
    const Vec3 p1 = (*ball->tracks)[k + 1]->transform().position();
    if (!IsTurn(kind)) {
        const auto yaw = YawOf(heading);
        if (!yaw) return false;
        position = p0 + (p1 - p0) * t;
        euler = {10, *yaw, 0};
        return true;
    }
    // A quarter turn, eased the way the ball takes it: the leg along the old heading first.
    const float eIn = Clamp01(1 - std::cos(t * kHalfPi));
    const float eOut = Clamp01(std::sin(t * kHalfPi));
    const bool alongX = heading == Direction::PosX || heading == Direction::NegX;
    position = {Lerp(p0.x, p1.x, alongX ? eIn : eOut), Lerp(p0.y, p1.y, t),
                Lerp(p0.z, p1.z, alongX ? eOut : eIn)};
    const auto after = YawOf(heading);
    if (!after) return false;
    // Turning from the heading before the turn to the one after it.
    const float turn = kind == Towards::TurnLeft ? -90.0f : 90.0f;
    euler = {0, *after - turn * (1 - t), 0};
    return true;
}

void BestMarker::Start() {
    // A restart begins its run during the scene's set-up, so the best is read before any frame.
    previousBest = prefreads::HighScore(prefs());
    wasPlaying_ = ball && ball->isGamePlaying;
}

void BestMarker::Update() {
    if (!ball || !score) return Hide();
    const bool playing = ball->isGamePlaying;
    // A run started from the menu: the best as the menu left it (a data reset may have cleared it).
    if (playing && !wasPlaying_) previousBest = prefreads::HighScore(prefs());
    wasPlaying_ = playing;
    if (!playing) {
        placed_ = passed_ = false;
        return Hide();
    }
    if (previousBest <= 0) return Hide();
    if (!passed_ && score->realScore >= previousBest) passed_ = true;
    if (!passed_) {
        float target = 0;
        if (!Predict(target)) return Hide();
        if (!placed_) {
            place_ = target;
            placed_ = true;
        } else {
            place_ += (target - place_) * std::min(1.0f, settle * time().deltaTime);
        }
    }
    if (!placed_) return Hide();
    Vec3 position, euler;
    if (!PoseAt(place_, position, euler)) return Hide();
    transform().SetPosition(position);
    transform().SetEulerAngles(euler);
    if (auto* look = gameObject().GetComponent<MeshRenderer>()) look->enabled = true;
}

void RegisterBestMarker(Registry& r) {
    r.Class<BestMarker>("BestMarker")
        .Field("previousBest", &BestMarker::previousBest)
        .Computed("shown",
                  [](const BestMarker& m) {
                      const auto* look = m.gameObject().GetComponent<MeshRenderer>();
                      return look && look->enabled;
                  })
        .Computed("position", [](const BestMarker& m) { return m.transform().position(); });
}

}  // namespace rw
