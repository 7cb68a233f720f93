// The score counter on the in-run score text: counts while the run goes on and sets the ball's
// speed level.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Behaviour.h"

namespace rw {

class Registry;

class Top;
class Text;
class ParticleSystem;

class Score : public Behaviour {
public:
    float scoreFloat = 0;
    Text* scoreText = nullptr;
    bool isDead = false;
    Top* _player = nullptr;
    std::int32_t scorePassed = 0;
    std::int32_t scoreCycle = 0;
    float realScoreFloat = 0;
    float speedStart = 0;
    std::int32_t cycleTime = 0;
    float incrementValue = 0;
    ParticleSystem* ps = nullptr;
    float warpSpeedStartValue = 0;
    float warpSpeedIncrementValue = 0;
    std::int32_t warpParticleCountStart = 0;
    std::int32_t warpParticleIncrement = 0;
    float rotationStart = 0;
    float rotationIncrement = 0;
    float rotationLimit = 0;
    std::int32_t realScore = 0;
    bool isAuthenticated = false;
    // Names this counter's run on the leaderboard: a counter lives for one scene load, which
    // holds at most one run, so every hand-over of it (pauses, a death before a revive, the end)
    // is the same run's.
    const std::string runId = NewRunId();

    // Past these the ball and the streaks stop getting faster, however long the run lasts.
    static constexpr float kSpeedLevelCap = 4.5f;
    static constexpr float kWarpSpeedCap = 1.7f;
    static constexpr std::int32_t kWarpParticleCap = 400;

    void Start() override;
    void Update() override;
    // true stops counting and hands the score to the score screen; false lets it go on.
    void Dead(bool _isDead);
    // The sign-in result: whether hand-overs also go to the leaderboard.
    void GetAuthectication(bool _isAuthenticated) { isAuthenticated = _isAuthenticated; }
    // Back to the first speed level; the score and the streaks stay as they are.
    void ResetSpeed();

    // A name no other run has had: 128 random bits in hex.
    static std::string NewRunId();

private:
    void SpeedStep();
    // A signed-in hand-over also goes to the leaderboard, through the scene's GPGSLeaderboards.
    void SubmitToLeaderboard(std::int32_t score);
};

// Score's fields and operations, for the snapshot and the script.
void RegisterScore(Registry& registry);

}  // namespace rw
