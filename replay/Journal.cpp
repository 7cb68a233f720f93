#include "replay/Journal.h"

#include <algorithm>
#include <array>

#include "ui/PrefKeys.h"

namespace rw::replay {

double FramesSeconds(const Journal& journal) {
    double seconds = 0;
    for (const FrameRecord& f : journal.frames)
        seconds += static_cast<double>(f.step) / kStepsPerSecond;
    return seconds;
}

std::vector<StoredEntry> RecordedValues(const KeyValueStore& store) {
    namespace k = prefkeys;
    // Every saved key of the game: the run reads the controls, the ball, the rainbow mode and
    // the tuning, and the screens around it read the rest; none of them is private.
    static constexpr std::array kKeys = {
        k::kIsGameNew,
        k::kMusicOn,
        k::kGameSoundOn,
        k::kGyroEnabled,
        k::kGyroSensitivity,
        k::kCoin,
        k::kPurchasedBalls,
        k::kBallSelection,
        k::kCurrentScorePS,
        k::kHighScorePS,
        k::kNeonRainbow,
        k::kGraphicsQuality,
        k::kReducedMotion,
        k::kVibrationOn,
        k::kHintsDone,
        k::kForwardSpeedLimit,
        k::kCoridorTurningSpeed,
        k::kCoridorTurningSpeedLimit,
        k::kCoridorTurningSpeedConstant,
        k::kCoridorTurningSpeedLimitDelta,
        k::kOutOfCoridorTurningCoefMax,
        k::kOutOfCoridorTurningCoef,
        k::kGameSpeed,
    };
    std::vector<StoredEntry> values;
    for (std::string_view key : kKeys)
        if (auto v = store.Read(key)) values.push_back({std::string(key), *v});
    std::sort(values.begin(), values.end(),
              [](const StoredEntry& a, const StoredEntry& b) { return a.key < b.key; });
    return values;
}

}  // namespace rw::replay
