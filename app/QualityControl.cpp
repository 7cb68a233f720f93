/*
 * Chooses the quality tier the 3D renderer draws at and keeps it current. A tier from the
 * environment beats the saved setting, which beats High for a still picture; failing those, a
 * guess from the GL name and drawable size starts a governor that moves the tier by measured frame
 * times. The host loop calls Start once the renderer is initialised, then passes GovernedSeconds'
 * result to AfterFrame, and draws at the tier each returns.
 */
#include "app/QualityControl.h"

#include <algorithm>

#include <cstdlib>

#include "platform/Log.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

constexpr int kFramesBetweenLooks = 30;

}  // namespace

const char* TierSourceName(TierSource source) {
    switch (source) {
        case TierSource::Developer:
            return "ROLLWAY_QUALITY";
        case TierSource::Player:
            return "the player's choice";
        case TierSource::Auto:
            break;
    }
    return "auto";
}

std::optional<QualityTier> DeveloperTier() {
    const char* value = std::getenv("ROLLWAY_QUALITY");
    if (!value || !*value || std::string_view(value) == "auto") return std::nullopt;
    if (auto tier = ParseQualityTier(value)) return tier;
    log::Error("renderer: ROLLWAY_QUALITY=\"", value,
               "\" is not high, medium, low or auto; the game chooses");
    return std::nullopt;
}

// Missing and 0 both leave the choice to the game, as does an unknown number after it is logged.
// Medium has no saved value.
std::optional<QualityTier> PlayerTier(const KeyValueStore& prefs) {
    const std::optional<std::int32_t> value = prefreads::Int(prefs, prefkeys::kGraphicsQuality);
    if (!value || *value == 0) return std::nullopt;
    if (*value == 1) return QualityTier::High;
    if (*value == 2) return QualityTier::Low;
    log::Error("saved \"", prefkeys::kGraphicsQuality, "\" is ", *value,
               ", not 0 (AUTO), 1 (HIGH) or 2 (LOW); the game chooses");
    return std::nullopt;
}

QualityTier QualityControl::Start(const KeyValueStore& prefs, std::optional<QualityTier> developer,
                                  std::string_view glName, int width, int height, bool still) {
    // Kept as members because Choose runs again from AfterFrame whenever the saved setting
    // changes.
    developer_ = developer;
    glName_ = std::string(glName);
    width_ = width;
    height_ = height;
    still_ = still;
    Choose(prefs);
    return tier_;
}

void QualityControl::Choose(const KeyValueStore& prefs) {
    seen_ = prefs.Read(prefkeys::kGraphicsQuality);
    sinceLook_ = 0;
    const QualityTier was = tier_;
    const TierSource sourceWas = source_;
    if (developer_) {
        source_ = TierSource::Developer;
        tier_ = *developer_;
        governor_.reset();
    } else if (auto chosen = PlayerTier(prefs)) {
        source_ = TierSource::Player;
        tier_ = *chosen;
        governor_.reset();
    } else if (still_) {
        source_ = TierSource::Auto;
        tier_ = QualityTier::High;
        governor_.reset();
    } else if (source_ != TierSource::Auto || !governor_) {
        // Entered on the first automatic choice or on coming back from a fixed tier. With a
        // governor already running, say when the setting goes from missing to 0, no branch runs
        // and the tier it has reached stands.
        source_ = TierSource::Auto;
        tier_ = FirstGuessTier(glName_, width_, height_);
        governor_.emplace(tier_);
    }
    if (tier_ != was || source_ != sourceWas)
        log::Info("renderer: quality ", QualityTierName(tier_), " (", TierSourceName(source_), ")");
}

// With a 16.7 ms deadline the threshold is 25 ms: 4 ms of work in a 33.3 ms interval counts as
// 33.3, but in a 20 ms interval stays 4.
double GovernedSeconds(double busySeconds, double intervalSeconds, double deadlineSeconds,
                       bool glWorkAfterFrame) {
    // Half a frame late is a refresh missed; a frame early or on time says nothing of the GPU.
    if (glWorkAfterFrame && intervalSeconds > 1.5 * deadlineSeconds)
        return std::max(busySeconds, intervalSeconds);
    return busySeconds;
}

QualityTier QualityControl::AfterFrame(const KeyValueStore& prefs, double busySeconds,
                                       double deadlineSeconds) {
    if (++sinceLook_ >= kFramesBetweenLooks) {
        sinceLook_ = 0;
        // Comes before the governor observes, so a newly fixed tier drops the governor before this
        // frame's time can move it.
        if (prefs.Read(prefkeys::kGraphicsQuality) != seen_) Choose(prefs);
    }
    if (governor_) {
        if (auto moved = governor_->Observe(busySeconds, deadlineSeconds)) {
            log::Info("renderer: quality ", QualityTierName(*moved), " (auto, from ",
                      QualityTierName(tier_), ": frames took ", busySeconds * 1000, " ms of ",
                      deadlineSeconds * 1000, ")");
            tier_ = *moved;
        }
    }
    return tier_;
}

}  // namespace rw
