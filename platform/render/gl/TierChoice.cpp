/*
 * Picks a starting tier from the GL's renderer string and pixel count, then adjusts it from
 * measured frame times. Tiers are compared as ranks, where a larger number is a lighter tier, so a
 * drop adds one and a climb subtracts one. Observe skips settling frames, counts misses in a ring
 * and tests for a drop before a climb. Each move clears those counts, but the tally of drops
 * survives and slows later climbs.
 */
#include "platform/render/gl/TierChoice.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace rw {

namespace {

int Rank(QualityTier tier) {
    return static_cast<int>(tier);  // High 0, Medium 1, Low 2
}

QualityTier OfRank(int rank) {
    return static_cast<QualityTier>(std::clamp(rank, 0, 2));
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// A full-HD desktop keeps the full look; a phone's tall screen (1080x2400 and up) or a 4K one
// would spend over a hundred megabytes on multisampled float targets.
constexpr std::int64_t kMostPixelsForHigh = 2'200'000;

}  // namespace

bool IsSoftwareRenderer(std::string_view glRenderer) {
    const std::string lower = Lower(glRenderer);
    for (const char* name :
         {"llvmpipe", "softpipe", "swiftshader", "swrast", "software", "microsoft basic render"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

bool IsPhoneGpu(std::string_view glRenderer) {
    const std::string lower = Lower(glRenderer);
    for (const char* name : {"mali", "adreno", "powervr", "immortalis", "xclipse", "apple gpu"})
        if (lower.find(name) != std::string::npos) return true;
    return false;
}

QualityTier FirstGuessTier(std::string_view glRenderer, int width, int height) {
    if (IsSoftwareRenderer(glRenderer)) return QualityTier::Low;
    // Widened before multiplying so large sizes cannot overflow int; 1920x1080 is 2,073,600 and
    // may stay High, 1080x2400 is 2,592,000 and gets Medium.
    const std::int64_t pixels = static_cast<std::int64_t>(std::max(width, 0)) * std::max(height, 0);
    if (IsPhoneGpu(glRenderer) || pixels > kMostPixelsForHigh) return QualityTier::Medium;
    return QualityTier::High;
}

TierGovernor::TierGovernor(QualityTier start, QualityTier lowest, QualityTier highest,
                           TierRules rules)
    : rules_(rules),
      lowest_(Rank(lowest) >= Rank(highest) ? lowest : highest),
      highest_(Rank(lowest) >= Rank(highest) ? highest : lowest),
      settle_(rules.settleFrames),
      missed_(static_cast<size_t>(std::max(rules.missWindow, 1)), 0) {
    // Limits given the wrong way round were swapped above, because clamp needs its lower bound,
    // the highest tier's rank, not to exceed the upper.
    tier_ = OfRank(std::clamp(Rank(start), Rank(highest_), Rank(lowest_)));
}

// Gives -1 for no climb: already at the top, or the tier above was left too often. By default the
// wait is 600 frames, then 1200, then 2400.
std::int64_t TierGovernor::framesToClimb() const {
    if (tier_ == highest_) return -1;
    const int drops = dropsOutOf_[Rank(tier_) - 1];
    if (drops >= rules_.mostDropsInto) return -1;
    return static_cast<std::int64_t>(rules_.climbFrames) << drops;
}

void TierGovernor::MoveTo(QualityTier tier) {
    tier_ = tier;
    settle_ = rules_.settleFrames;
    std::fill(missed_.begin(), missed_.end(), 0);
    ringAt_ = ringFilled_ = misses_ = 0;
    headroomRun_ = 0;
    slackUsed_ = 0;
}

std::optional<QualityTier> TierGovernor::Observe(double busySeconds, double deadlineSeconds) {
    if (!(deadlineSeconds > 0) || !(busySeconds >= 0)) return std::nullopt;  // NaN too
    if (settle_ > 0) {
        --settle_;
        return std::nullopt;
    }
    const bool missed = busySeconds > deadlineSeconds * rules_.missShare;
    std::uint8_t& slot = missed_[static_cast<size_t>(ringAt_)];
    // A full ring is about to overwrite its oldest entry, so that one leaves the sum first.
    if (ringFilled_ == static_cast<int>(missed_.size()))
        misses_ -= slot;
    else
        ++ringFilled_;
    slot = missed ? 1 : 0;
    misses_ += slot;
    ringAt_ = (ringAt_ + 1) % static_cast<int>(missed_.size());

    // Does not wait for a full ring: by default 40 straight misses after settling are enough.
    if (misses_ >= rules_.missesToDrop && tier_ != lowest_) {
        // Charged to the tier being left, so it must come before MoveTo changes tier_.
        ++dropsOutOf_[Rank(tier_)];
        MoveTo(OfRank(Rank(tier_) + 1));
        return tier_;
    }

    // By default six slower frames leave the run standing, and the seventh restarts it.
    if (busySeconds < deadlineSeconds * rules_.headroomShare) {
        ++headroomRun_;
    } else if (++slackUsed_ > rules_.climbSlack) {
        headroomRun_ = 0;
        slackUsed_ = 0;
    }
    const std::int64_t needed = framesToClimb();
    if (needed > 0 && headroomRun_ >= needed) {
        MoveTo(OfRank(Rank(tier_) - 1));
        return tier_;
    }
    return std::nullopt;
}

}  // namespace rw
