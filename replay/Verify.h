// Plays a replay again, with nothing drawn, heard or laid out, and says whether it comes to what
// it claims. Each call builds its own engine, store and scene and shares nothing with another:
// calls on several threads at once are safe (the game's classes must have been described to the
// registry once before, as RegisterGameClasses does at start-up).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace rw {
class Engine;
}

namespace rw::replay {

struct VerifyResult {
    enum class Verdict { Valid, Mismatch, Refused };
    Verdict verdict = Verdict::Refused;
    // Why a replay was refused or did not match; empty when valid.
    std::string reason;
    // What the replay came to when played again (zero when refused before playing).
    std::int32_t score = 0;
    std::int32_t coins = 0;
    double seconds = 0;
    // The first second of game time whose state hash differed; 0 when none did.
    std::uint32_t firstDivergingSecond = 0;
    // Frames played.
    std::uint64_t frames = 0;
    // The run was played with the test switch that makes the ball invulnerable.
    bool invulnerable = false;
    // The run began where the scene's set-up from its seed leads (see Player): a run dealt from a
    // server's ticket must, or its file could have chosen its own track.
    bool startFollowsSetUp = false;
};

// Registers the game's scenes with an engine; gameScene is the one runs are played in.
struct Simulation {
    void (*registerScenes)(Engine& engine) = nullptr;
    int gameScene = 1;
    // Plays replays made with the invulnerable test switch (tests, benchmarks); refused otherwise.
    bool allowInvulnerable = false;
};

VerifyResult VerifyReplay(std::span<const std::uint8_t> bytes, const Simulation& simulation);

// One JSON line: {"verdict":"valid"|"mismatch"|"refused","score":..,"coins":..,"seconds":..,
// "firstDivergingSecond":..,"reason":".."}.
std::string ToJson(const VerifyResult& result);

}  // namespace rw::replay
