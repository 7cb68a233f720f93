// What a recorded run consumed, in the order it consumed it: the generator's state when the game
// scene was built and when the run started, the clocks then, the saved values the run could
// read, each frame's step, each fixed step's steering and keys, and the player's operations with
// the place in their frame where they happened. What the run came to (score, coins, seconds, a
// state hash every second) goes with it, for a verifier to check.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Engine.h"
#include "platform/Random.h"
#include "platform/store/KeyValueStore.h"

namespace rw::replay {

// The file's own layout; a reader refuses other versions.
inline constexpr std::uint16_t kFormatVersion = 1;
// The simulation's rules: raised whenever a change would make an older replay play differently.
inline constexpr std::uint16_t kSimulationVersion = 1;

// Frame steps are whole multiples of this (1/7200 s divides 30, 50, 60, 75, 90, 100, 120, 144
// and 240 frames a second exactly), within these bounds.
inline constexpr int kStepsPerSecond = 7200;
inline constexpr int kShortestFrame = 15;  // 1/480 s: the nearest above 1/500 s
inline constexpr int kLongestFrame = 720;  // 1/10 s
// Steering values are whole multiples of 1/kSteeringUnits: the slider's position and the tilt
// sensor's sideways gravity, which the sensor reports within +-kTiltRange standard gravities.
inline constexpr int kSteeringUnits = 256;
inline constexpr float kTiltRange = 4.0f;
inline constexpr float kSliderRange = 1.0f;
// A state hash every this many fixed steps (a second of game time at the game's 0.02 s step).
inline constexpr int kHashEveryFixedSteps = 50;

// Where in its frame an operation happened: with the frame's input (before the fixed steps), or
// in the behaviours' update (after it).
enum class Slot : std::uint8_t { Input = 0, Update = 1 };

enum class Operation : std::uint8_t { Jump = 1, Pause, Continue, Revive, Death };

struct OperationRecord {
    std::uint32_t frame = 0;
    Slot slot = Slot::Input;
    Operation operation = Operation::Jump;
    // With Continue: the saved values the run reads again as it resumes, as they were then.
    std::vector<StoredEntry> values;
};

struct FrameRecord {
    std::uint16_t step = 0;       // in 1/kStepsPerSecond s
    std::uint8_t fixedSteps = 0;  // how many fixed steps the frame ran
};

struct FixedStepRecord {
    std::int16_t slider = 0;  // in 1/kSteeringUnits
    std::int16_t tilt = 0;    // sideways gravity, in 1/kSteeringUnits of standard gravity
    bool jumpKey = false;     // the jump key went down for this step
    bool introKey = false;    // the key that forgets the intro was seen
};

struct Journal {
    std::uint16_t simulationVersion = kSimulationVersion;
    float fixedStep = 0.02f;
    Random::State sceneRandom;  // as the game scene began to be built
    Random::State startRandom;  // as the run started
    EngineClock startClock;
    // The run starts with the first frame's input (a start button pressed in that frame), or
    // before the first frame (started by the scene's own set-up or by a driver between frames).
    bool startsInFrame = false;
    // A test switch: the ball ignored every hazard (a replay of it proves no score).
    bool invulnerable = false;
    // The frames showed the ball between its fixed-step poses (a window's smooth motion), as
    // the behaviours' per-frame steps then see it too.
    bool interpolated = false;
    std::vector<StoredEntry> values;  // the saved values at the start, sorted by key
    std::vector<FrameRecord> frames;
    std::vector<FixedStepRecord> steps;
    std::vector<OperationRecord> operations;  // in the order they happened
    // What the run came to.
    std::int32_t score = 0;
    std::int32_t coins = 0;
    // Game seconds from the start to the last death (to the end when the ball never died).
    double seconds = 0;
    std::vector<std::uint32_t> hashes;  // one every kHashEveryFixedSteps fixed steps
    std::uint32_t finalHash = 0;
};

// Game seconds the frames cover, as the engine counts them.
double FramesSeconds(const Journal& journal);

// The saved keys a run reads (or may read) and so records.
std::vector<StoredEntry> RecordedValues(const KeyValueStore& store);

}  // namespace rw::replay
