/*
 * Maps each tier to its fixed renderer settings, and to and from its lower-case name.
 */
#include "platform/render/gl/QualityTier.h"

namespace rw {

// Values follow TierSetup's field order; High returns after the switch, so a value outside the
// enum also gets a full setup.
TierSetup SetupOf(QualityTier tier) {
    switch (tier) {
        case QualityTier::Medium:
            return {0, true, 4, 4, 1.0f, true, true};
        case QualityTier::Low:
            return {0, true, 2, 3, 0.5f, false, true};
        case QualityTier::High:
            break;
    }
    return {4, false, 2, 5, 1.0f, false, false};
}

// Matches case exactly, so "High" gives nullopt.
std::optional<QualityTier> ParseQualityTier(std::string_view name) {
    if (name == "high") return QualityTier::High;
    if (name == "medium") return QualityTier::Medium;
    if (name == "low") return QualityTier::Low;
    return std::nullopt;
}

const char* QualityTierName(QualityTier tier) {
    switch (tier) {
        case QualityTier::Medium:
            return "medium";
        case QualityTier::Low:
            return "low";
        case QualityTier::High:
            break;
    }
    return "high";
}

}  // namespace rw
