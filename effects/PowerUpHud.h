// The in-run display's power-up icons: one for each power-up that is on, in the order they came,
// with a ring that drains over the power-up's time and the icon gone when it ends. It only reads
// the ball.
#pragma once

#include <array>

#include "platform/Behaviour.h"
#include "platform/Math.h"

namespace rw {

class GameObject;
class Image;
class Registry;
class Top;
class UiRect;

class PowerUpHud : public Behaviour {
public:
    enum Kind { kSlowDown = 0, kMagnet = 1 };
    struct Icon {
        GameObject* icon = nullptr;  // shown while the power-up is on
        Image* ring = nullptr;       // its fill is the share of the time left
    };

    Top* ball = nullptr;
    std::array<Icon, 2> icons{};
    // Where the first icon stands in its parent, and the step to the next one.
    Vec2 first{0, 0};
    Vec2 step{0, 0};

    void LateUpdate() override;

    // The share of a power-up's time still to run: 1 as it starts, 0 at its end.
    float Left(Kind kind) const;
    bool On(Kind kind) const;

private:
    // Which icon holds each slot (-1: none), so an icon keeps its place while the other comes and
    // goes before it.
    std::array<int, 2> order_{-1, -1};
};

// PowerUpHud's readings, for the snapshot.
void RegisterPowerUpHud(Registry& registry);

}  // namespace rw
