/*
 * Shows an icon and a draining ring for each running power-up. Each LateUpdate first rebuilds the
 * slot order from the ball's flags, then places the icons by slot and fills the rings from the
 * ball's start times and durations. The order carries over between frames, so it remembers which
 * came first.
 */
#include "effects/PowerUpHud.h"

#include <algorithm>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"

namespace rw {

bool PowerUpHud::On(Kind kind) const {
    if (!ball) return false;
    return kind == kSlowDown ? ball->isSlowdownOn : ball->isMagnetOn;
}

float PowerUpHud::Left(Kind kind) const {
    if (!On(kind)) return 0;
    const double start = kind == kSlowDown ? ball->slowDownTimerStart : ball->magnetTimerStart;
    const float length = kind == kSlowDown ? ball->slowDownEffectTime : ball->magnetEffectTime;
    if (length <= 0) return 0;
    // Subtracted as doubles before narrowing, so a small difference between large times keeps its
    // precision. An effect of 10 seconds begun 4 seconds ago leaves 1 - 0.4 = 0.6.
    const auto gone = static_cast<float>(time().time - start);
    return std::clamp(1 - gone / length, 0.0f, 1.0f);
}

void PowerUpHud::LateUpdate() {
    // Drop the ones that ended, keeping the others' order, then add the new ones behind them.
    std::array<int, 2> kept{-1, -1};
    std::size_t n = 0;
    for (int k : order_)
        if (k >= 0 && On(static_cast<Kind>(k))) kept[n++] = k;
    // If both start in the same frame, the slow-down takes the earlier slot. Each kind enters kept
    // at most once, so n stays within its two places.
    for (int k = 0; k < 2; ++k)
        if (On(static_cast<Kind>(k)) && std::find(kept.begin(), kept.end(), k) == kept.end())
            kept[n++] = k;
    order_ = kept;

    for (int k = 0; k < 2; ++k) {
        const Icon& icon = icons[static_cast<std::size_t>(k)];
        if (!icon.icon) continue;
        const auto slot = std::find(order_.begin(), order_.end(), k);
        const bool shown = slot != order_.end();
        Show(icon.icon, shown);
        if (!shown) continue;
        // When the icon in slot 0 ends, the other drops from index 1 to 0 and moves back to first.
        const auto index = static_cast<float>(slot - order_.begin());
        if (auto* rect = icon.icon->GetComponent<UiRect>()) {
            const Vec2 size{rect->offsetMax.x - rect->offsetMin.x,
                            rect->offsetMax.y - rect->offsetMin.y};
            rect->Place(rect->anchorMin, {first.x + step.x * index, first.y + step.y * index},
                        size);
        }
        if (icon.ring) icon.ring->fillAmount = Left(static_cast<Kind>(k));
    }
}

void RegisterPowerUpHud(Registry& r) {
    r.Class<PowerUpHud>("PowerUpHud")
        .Computed("slowDownLeft", [](const PowerUpHud& h) { return h.Left(PowerUpHud::kSlowDown); })
        .Computed("magnetLeft", [](const PowerUpHud& h) { return h.Left(PowerUpHud::kMagnet); });
}

}  // namespace rw
