// Short prompts in a player's first runs: the first time a mine, a wall or a power-up comes into
// view, a line says what to do about it, and it keeps saying so (for each one that comes) until
// the player has done it once: dodged a mine, jumped a wall, taken a power-up. What was done is
// kept in "HintsDone", one bit a kind, so the prompts stop for good.
//
// It only looks: it reads the ball and the track and writes nothing the run reads, so a run goes
// the same with or without it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"

namespace rw {

class Registry;
class Text;
class Top;

class FirstRunHints : public Behaviour {
public:
    static constexpr bool kOnlyShows = true;
    enum Kind : int { kMine = 0, kWall = 1, kPowerUp = 2, kKinds = 3 };
    static constexpr std::int32_t Bit(Kind k) { return std::int32_t{1} << k; }
    static constexpr std::int32_t kAllDone = (1 << kKinds) - 1;

    Top* ball = nullptr;
    GameObject* hint = nullptr;  // shown while a prompt stands; holds `hintText`
    Text* hintText = nullptr;
    // The desktop names its keys; a phone says what to do with it.
    bool keyboard = false;
    // How far ahead of the ball, along the track, a thing is in view; and how far to the side.
    float sightAhead = 24;
    float sightAside = 10;

    void Start() override;
    void LateUpdate() override;

    // The line for a kind, as the steering chosen asks for it.
    static std::string Prompt(Kind kind, bool tilt, bool keyboard);
    // The kind being prompted now, or kKinds for none.
    Kind shown() const { return shown_; }

private:
    struct Watched {
        ObjectRef object;
        Kind kind;
        bool jumpedOver;  // the ball was in the air as it went past
    };
    void Done(Kind kind);
    void Watch();

    std::int32_t done_ = 0;
    Kind shown_ = kKinds;
    std::vector<Watched> ahead_;
    bool hadPowerUp_ = false;
};

void RegisterFirstRunHints(Registry& registry);

}  // namespace rw
