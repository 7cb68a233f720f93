// Which quality tier to draw at when the player leaves it to the game: a first guess from what
// the GL says it is and how many pixels it has to fill, then a governor that watches how long
// frames take and moves one tier at a time. It drops soon after frames keep missing their
// deadline, climbs back only after a long stretch of ample headroom, and waits longer each time
// a climb has had to be undone, so it settles instead of flickering between two tiers. Pure
// logic: no GL, no clock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/render/gl/QualityTier.h"

namespace rw {

// Software rasterisers (Mesa's llvmpipe and softpipe, SwiftShader, Microsoft's basic renderer)
// start on Low; a phone's GPU, or a drawable of more pixels than full HD, starts on Medium;
// anything else on High. The renderer string is GL_RENDERER's (a browser may mask it).
QualityTier FirstGuessTier(std::string_view glRenderer, int width, int height);
bool IsSoftwareRenderer(std::string_view glRenderer);
bool IsPhoneGpu(std::string_view glRenderer);

struct TierRules {
    // Frames ignored after the start and after each change (shaders warm up, targets are made).
    int settleFrames = 30;
    // A drop: of the last `missWindow` frames, at least `missesToDrop` took more than the
    // deadline times `missShare`.
    int missWindow = 60;
    int missesToDrop = 40;
    double missShare = 0.9;
    // A climb: `climbFrames` frames in a row (all but `climbSlack` of them) took less than the
    // deadline times `headroomShare`. Each drop out of a tier doubles the frames needed to climb
    // back into it; after `mostDropsInto` drops out of a tier it is not tried again.
    int climbFrames = 600;
    int climbSlack = 6;
    double headroomShare = 0.4;
    int mostDropsInto = 3;
};

class TierGovernor {
public:
    // Moves between `lowest` and `highest` (High is the top, Low the bottom).
    TierGovernor(QualityTier start, QualityTier lowest = QualityTier::Low,
                 QualityTier highest = QualityTier::High, TierRules rules = {});

    // One frame's busy time (its work, not the wait for its deadline) against the deadline it
    // had, both in seconds. The new tier when this frame moved it.
    std::optional<QualityTier> Observe(double busySeconds, double deadlineSeconds);

    QualityTier tier() const { return tier_; }
    // Frames of headroom needed before climbing from the current tier.
    std::int64_t framesToClimb() const;

private:
    void MoveTo(QualityTier tier);

    TierRules rules_;
    QualityTier tier_, lowest_, highest_;
    int settle_;
    std::vector<std::uint8_t> missed_;  // ring of the last missWindow frames
    int ringAt_ = 0, ringFilled_ = 0, misses_ = 0;
    std::int64_t headroomRun_ = 0;
    int slackUsed_ = 0;
    int dropsOutOf_[3] = {0, 0, 0};  // by tier
};

}  // namespace rw
