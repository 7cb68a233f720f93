/*
 * Shows tracked transforms between their last two fixed-step poses by writing a blended pose into
 * the transform itself and keeping the true one in the entry. A frame runs RestoreTruePoses, then
 * BeforeFixedStep ahead of each fixed step, then Present. While an entry is shown, its true pose
 * comes from TruePosition and TrueRotation, not from the transform.
 */
#include "platform/Interpolation.h"

#include <algorithm>

#include "platform/Transform.h"

namespace rw {

namespace {
Quat Nlerp(Quat a, Quat b, float t) {
    float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    // q and -q are the same rotation. With a.w = 1 and b.w = -1 the flip keeps w at 1; without it,
    // w would be 0 at t = 0.5.
    float s = dot < 0 ? -1.0f : 1.0f;  // the short way round
    Quat q{a.x + (s * b.x - a.x) * t, a.y + (s * b.y - a.y) * t, a.z + (s * b.z - a.z) * t,
           a.w + (s * b.w - a.w) * t};
    return q.Normalized();
}
}  // namespace

void InterpolationSystem::Add(Transform& t) {
    Entry e{};
    e.t = &t;
    entries_.push_back(e);
}

void InterpolationSystem::Remove(Transform& t) {
    std::erase_if(entries_, [&](const Entry& e) { return e.t == &t; });
}

Vec3 InterpolationSystem::TruePosition(const Transform& t) const {
    for (const Entry& e : entries_)
        if (e.t == &t && e.shown) return e.truePos;
    return t.position();
}

Quat InterpolationSystem::TrueRotation(const Transform& t) const {
    for (const Entry& e : entries_)
        if (e.t == &t && e.shown) return e.trueRot;
    return t.rotation();
}

void InterpolationSystem::RestoreTruePoses() {
    for (Entry& e : entries_) {
        if (!e.shown) continue;
        e.shown = false;
        bool untouched = e.t->position() == e.shownPos;
        if (untouched) {
            e.t->SetPosition(e.truePos);
            e.t->SetRotation(e.trueRot);
        } else {
            e.havePrev = false;  // moved by the game between fixed steps: start afresh from here
        }
    }
}

void InterpolationSystem::BeforeFixedStep() {
    if (!enabled_) return;
    for (Entry& e : entries_) {
        e.prevPos = e.t->position();
        e.prevRot = e.t->rotation();
        e.havePrev = true;
    }
}

void InterpolationSystem::Present(float alpha) {
    if (!enabled_) return;
    alpha = Clamp01(alpha);
    for (Entry& e : entries_) {
        e.truePos = e.t->position();
        e.trueRot = e.t->rotation();
        // Without a previous pose, or after a jump, the true pose stays visible: a move from 0 to
        // 12 is not blended, while 0 to 8 at alpha 0.25 shows 2.
        if (!e.havePrev || Distance(e.prevPos, e.truePos) > kTeleport) continue;
        e.shownPos = Lerp(e.prevPos, e.truePos, alpha);
        e.shownRot = Nlerp(e.prevRot, e.trueRot, alpha);
        e.t->SetPosition(e.shownPos);
        e.t->SetRotation(e.shownRot);
        // Read back: setting a world pose goes through the parent and may round.
        e.shownPos = e.t->position();
        e.shown = true;
    }
}

}  // namespace rw
