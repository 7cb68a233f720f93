#include "devtools/FpsCounterNew.h"

#include <algorithm>
#include <climits>
#include <string>

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/Widgets.h"

namespace rw {

void FpsCounterNew::Update() {
    const Time& t = time();
    if (!(t.unscaledTime > _timer)) return;
    // A frame of no length has no rate; the next real frame is sampled instead.
    if (!(t.unscaledDeltaTime > 0)) return;
    // The frame's length arrives as a float a hair off 1/60 s (or 1/30 s), and its reciprocal
    // then falls just under the whole rate: a steady 60 would read 59. The nudge is far smaller
    // than any real difference between frames and far larger than that rounding.
    const double rate = 1.0 / static_cast<double>(t.unscaledDeltaTime) * (1 + kRateNudge);
    const int fps = static_cast<int>(std::min(rate, static_cast<double>(INT_MAX)));
    if (_fpsText) _fpsText->text = "FPS: " + std::to_string(fps);
    _timer = static_cast<float>(t.unscaledTime + _hudRefreshRate);
    const bool low = fps < kGoodFps;
    if (recommendationText) recommendationText->gameObject().SetActive(low);
    if (_fpsText) _fpsText->color = low ? Color{1, 0, 0, 1} : Color{0, 1, 1, 1};
}

void RegisterFpsCounterNew(Registry& r) {
    r.Class<FpsCounterNew>("FpsCounterNew")
        .Field("_hudRefreshRate", &FpsCounterNew::_hudRefreshRate)
        .Field("_timer", &FpsCounterNew::_timer)
        .Computed("shown",
                  [](const FpsCounterNew& c) { return c.gameObject().activeInHierarchy(); })
        .Computed("fpsText",
                  [](const FpsCounterNew& c) { return c._fpsText ? c._fpsText->text : ""; })
        .Computed("recommendation",
                  [](const FpsCounterNew& c) { return IsShown(c.recommendationText); });
}

}  // namespace rw
