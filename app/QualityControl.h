// The tier the 3D renderer draws at. ROLLWAY_QUALITY (high, medium, low) is the developer's
// override; then the player's "GraphicsQuality" (1 HIGH, 2 LOW); else AUTO: a first guess from
// the GL's name and the drawable's size, moved by a TierGovernor as frames show how long they
// take. The saved choice is looked at again every half second, so a change in the settings
// screen shows at once. No GL here: the host hands the tier on to the renderer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/render/gl/QualityTier.h"
#include "platform/render/gl/TierChoice.h"
#include "platform/store/KeyValueStore.h"

namespace rw {

enum class TierSource { Developer, Player, Auto };
const char* TierSourceName(TierSource source);

// ROLLWAY_QUALITY's tier; nothing when it is unset, empty or "auto" (an unknown name is logged).
std::optional<QualityTier> DeveloperTier();

// The player's choice under "GraphicsQuality": nothing for AUTO (0 or missing). A value that is
// no choice, or of the wrong kind, is logged and counts as AUTO.
std::optional<QualityTier> PlayerTier(const KeyValueStore& prefs);

// What the governor is told a frame cost: its own busy time; and where the GL works after the
// frame (in a browser) a frame that came a refresh or more late counts as its interval, so a GPU
// that cannot keep up is seen though the frame's own work is short.
double GovernedSeconds(double busySeconds, double intervalSeconds, double deadlineSeconds,
                       bool glWorkAfterFrame);

class QualityControl {
public:
    // Once the GL is up. A still picture (a screenshot) is not a film: with nothing chosen it is
    // drawn at High.
    QualityTier Start(const KeyValueStore& prefs, std::optional<QualityTier> developer,
                      std::string_view glName, int width, int height, bool still);
    // After each frame, with its busy time and its deadline (seconds): the tier from now on.
    QualityTier AfterFrame(const KeyValueStore& prefs, double busySeconds, double deadlineSeconds);

    // The developer's override from now on (nothing: the player's choice or AUTO again), as the
    // browser benchmark sets it to compare tiers.
    void Override(const KeyValueStore& prefs, std::optional<QualityTier> developer) {
        developer_ = developer;
        Choose(prefs);
    }

    QualityTier tier() const { return tier_; }
    TierSource source() const { return source_; }

private:
    void Choose(const KeyValueStore& prefs);

    std::optional<QualityTier> developer_;
    std::string glName_;
    int width_ = 0, height_ = 0;
    bool still_ = false;
    std::optional<StoredValue> seen_;  // "GraphicsQuality" as last looked at
    int sinceLook_ = 0;
    QualityTier tier_ = QualityTier::High;
    TierSource source_ = TierSource::Auto;
    std::optional<TierGovernor> governor_;
};

}  // namespace rw
