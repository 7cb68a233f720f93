#include "platform/render/gl/QualityTier.h"

#include <cstdlib>

#include "platform/Log.h"

namespace rw {

TierSetup SetupOf(QualityTier tier) {
    switch (tier) {
        case QualityTier::Medium:
            return {0, true, 4, 4, 1.0f, true};
        case QualityTier::Low:
            return {0, true, 2, 3, 0.5f, false};
        case QualityTier::High:
            break;
    }
    return {4, false, 2, 5, 1.0f, false};
}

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

QualityTier QualityTierFromEnvironment() {
    const char* value = std::getenv("ROLLWAY_QUALITY");
    if (!value || !*value) return QualityTier::High;
    if (auto tier = ParseQualityTier(value)) return *tier;
    log::Error("renderer: ROLLWAY_QUALITY=\"", value, "\" is not high, medium or low; using high");
    return QualityTier::High;
}

}  // namespace rw
