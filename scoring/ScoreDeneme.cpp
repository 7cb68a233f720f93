/*
 * Counts button presses twice over: in a static that starts at 0 with the process, and in a stored
 * number that carries on from its last value. Only the first is shown.
 */
#include "scoring/ScoreDeneme.h"

#include <string>

#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

// Wraps round at the top instead of overflowing, whatever the store was given.
std::int32_t PlusOne(std::int32_t value) {
    // Added as unsigned, where wrapping is defined: 2147483647 becomes -2147483648.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + 1u);
}

}  // namespace

void ScoreDeneme::IncrementScore() {
    score = PlusOne(score);
    if (scoreText) scoreText->text = std::to_string(score);
    prefs().SetInt(prefkeys::kScoreToUpdate,
                   PlusOne(prefreads::Int(prefs(), prefkeys::kScoreToUpdate).value_or(0)));
}

void RegisterScoreDeneme(Registry& r) {
    r.Class<ScoreDeneme>("ScoreDeneme")
        .Operation("IncrementScore", &ScoreDeneme::IncrementScore)
        .Computed("score", [](const ScoreDeneme&) { return ScoreDeneme::score; });
}

}  // namespace rw
