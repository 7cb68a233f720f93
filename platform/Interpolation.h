// Smooth motion at any display rate: an object marked Interpolated moves in fixed steps, and
// between them the frame sees it (and draws it) part way between its last two fixed-step poses.
// Fixed steps always see the true pose again.
#pragma once

#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace rw {

class Transform;

class Interpolated : public Component {};

class InterpolationSystem {
public:
    // Off by default: headless runs and tests see the true poses at every moment. A backend that
    // draws switches it on.
    void SetEnabled(bool on) { enabled_ = on; }
    bool enabled() const { return enabled_; }

    void Add(Transform& t);
    void Remove(Transform& t);
    // Before the frame's fixed steps: put back the true poses, unless something moved the object
    // since it was presented (then that move is the truth).
    void RestoreTruePoses();
    // Before each fixed step: remember where each object was.
    void BeforeFixedStep();
    // After the frame's fixed steps: show each object alpha of the way from its previous pose to
    // its current one.
    void Present(float alpha);

    // Where the fixed steps left the object, whatever the frame shows: for the simulation's own
    // per-frame work (a coin flying to the ball), which must not depend on the display's rate,
    // since a run played in a window is verified headless, where nothing is shown between steps.
    Vec3 TruePosition(const Transform& t) const;
    Quat TrueRotation(const Transform& t) const;

    // A move longer than this between two fixed steps is a jump (a reload, a revive), not motion.
    static constexpr float kTeleport = 10.0f;

private:
    struct Entry {
        Transform* t;
        Vec3 prevPos, truePos, shownPos;
        Quat prevRot, trueRot, shownRot;
        bool shown = false;
        bool havePrev = false;
    };
    std::vector<Entry> entries_;
    bool enabled_ = false;
};

}  // namespace rw
