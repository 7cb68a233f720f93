#include "scoring/Score.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>

#include "platform/DetMath.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/render/Components.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/GPGSLeaderboards.h"
#include "scoring/MenuSceneManager.h"
#include "ui/PrefKeys.h"

namespace rw {

namespace {

// The lower bound wins when a designer sets the upper one below it, where std::clamp would be
// undefined.
float ClampBetween(float value, float low, float high) {
    return std::max(low, std::min(value, high));
}

}  // namespace

std::string Score::NewRunId() {
    std::uint32_t words[4];
    try {
        std::random_device random;
        for (std::uint32_t& w : words) w = random();
    } catch (const std::exception&) {
        // No entropy source: the clock and a count still tell this launch's runs apart.
        static std::uint32_t count = 0;
        const auto now = std::chrono::system_clock::now().time_since_epoch().count();
        words[0] = static_cast<std::uint32_t>(now);
        words[1] = static_cast<std::uint32_t>(static_cast<std::uint64_t>(now) >> 32);
        words[2] = ++count;
        words[3] = 0;
    }
    std::string id;
    for (std::uint32_t w : words) {
        char part[9];
        std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(w));
        id += part;
    }
    return id;
}

void Score::Start() {
    scoreText = gameObject().GetComponent<Text>();
    if (scoreText) scoreText->text = "0";
    _player = scene().FindObjectOfType<Top>(true);
    if (_player) _player->SetSpeed(speedStart, rotationStart);
    // The emission rate stays as the scene set it until the first speed step.
    if (ps) ps->simulationSpeed = warpSpeedStartValue;
}

void Score::Update() {
    if (!isDead) {
        const float dt = time().deltaTime;
        scoreFloat += dt;
        realScoreFloat += dt * 100;
    }
    realScore = det::TruncToInt32(realScoreFloat);
    if (scoreText) scoreText->text = std::to_string(realScore);

    // One second a frame at most: a long frame's seconds reach the speed steps over the frames
    // after it, so a stall never skips a step.
    if (scoreFloat >= 1) {
        ++scorePassed;
        scoreFloat -= 1;
    }
    if (scorePassed > cycleTime) SpeedStep();
}

void Score::SpeedStep() {
    scorePassed -= cycleTime;
    ++scoreCycle;
    const auto n = static_cast<float>(scoreCycle);

    const float spin = ClampBetween(rotationStart + rotationIncrement * n, 0, rotationLimit);
    if (ps) {
        ps->simulationSpeed =
            ClampBetween(warpSpeedStartValue + warpSpeedIncrementValue * n, 0, kWarpSpeedCap);
        ps->emissionRate = static_cast<float>(std::min(
            warpParticleCountStart + warpParticleIncrement * scoreCycle, kWarpParticleCap));
    }
    if (_player) _player->SetSpeed(std::min(speedStart + incrementValue * n, kSpeedLevelCap), spin);
}

void Score::Dead(bool _isDead) {
    if (_isDead) {
        if (ps) ps->Stop();
        isDead = true;
        prefs().SetInt(prefkeys::kCurrentScorePS, realScore);
        if (isAuthenticated) SubmitToLeaderboard(realScore);
        // The score screen lives on the death screen, which is hidden most of the time.
        if (auto* menu = scene().FindObjectOfType<MenuSceneManager>(true)) menu->ShowScores();
    } else {
        isDead = false;
        if (ps) ps->Play();
    }
}

void Score::SubmitToLeaderboard(std::int32_t score) {
    if (auto* leaderboards = scene().FindObjectOfType<GPGSLeaderboards>(true)) {
        leaderboards->UpdateLeaderboardScore(score, runId);
    } else {
        log::Error("signed in, but the scene has no GPGSLeaderboards: score ", score,
                   " is not submitted");
    }
}

void Score::ResetSpeed() {
    _player = scene().FindObjectOfType<Top>(true);
    if (_player) _player->SetSpeed(speedStart, rotationStart);
    scorePassed = 0;
    scoreCycle = 0;
}

void RegisterScore(Registry& r) {
    r.Class<Score>("Score")
        .Operation("ResetSpeed", &Score::ResetSpeed)
        .Field("realScore", &Score::realScore)
        .Field("scoreCycle", &Score::scoreCycle)
        .Field("scorePassed", &Score::scorePassed)
        .Field("isDead", &Score::isDead)
        .Field("isAuthenticated", &Score::isAuthenticated);
}

}  // namespace rw
