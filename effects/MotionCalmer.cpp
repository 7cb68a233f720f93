/*
 * Switches the neon sweep, warp streaks and camera lean between calm values and those the scene
 * was built with. Start and later calls share Apply, which reads the stored preference afresh and
 * skips links that are null.
 */
#include "effects/MotionCalmer.h"

#include "effects/CameraRig.h"
#include "effects/MaterialChangeScript.h"
#include "platform/render/Components.h"
#include "ui/PrefReads.h"

namespace rw {

void MotionCalmer::Start() {
    Apply();
}

void MotionCalmer::Apply() {
    // What the scene built is the full motion: kept the first time, so switching back restores it.
    if (!captured_) {
        if (warp) {
            full_.warpParticles = warp->maxParticles;
            full_.warpBrightness = warp->brightness;
            full_.warpStretch = warp->stretch;
        }
        if (rig) {
            full_.leanRoll = rig->leanRoll;
            full_.leanShift = rig->leanShift;
        }
        // Capture happens once, so warp and rig must be linked before the first Apply; one linked
        // later would get the zeros in full_.
        captured_ = true;
    }
    calm_ = prefreads::ReducedMotion(prefs());
    if (neon) neon->sweepRate = calm_ ? calmSweepRate : 1.0f;
    if (warp) {
        warp->maxParticles = calm_ ? calmWarpParticles : full_.warpParticles;
        warp->brightness = calm_ ? calmWarpBrightness : full_.warpBrightness;
        warp->stretch = calm_ ? calmWarpStretch : full_.warpStretch;
    }
    if (rig) {
        rig->leanRoll = calm_ ? 0.0f : full_.leanRoll;
        rig->leanShift = calm_ ? 0.0f : full_.leanShift;
    }
}

}  // namespace rw
