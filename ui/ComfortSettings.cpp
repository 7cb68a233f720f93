/*
 * Shows three comfort settings as marks and changes them on a press. Each switch reads its setting
 * from the store, writes the opposite or next value and calls Refresh, which reads the store
 * again. The class keeps no copy of the settings, so the marks follow what is stored.
 */
#include "ui/ComfortSettings.h"

#include "effects/MotionCalmer.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

void ShowPair(const std::array<GameObject*, 2>& marks, bool on) {
    Show(marks[0], on);
    Show(marks[1], !on);
}

}  // namespace

void ComfortSettings::OnEnable() {
    Refresh();
}

void ComfortSettings::Refresh() {
    KeyValueStore& store = prefs();
    ShowPair(reducedMotionMarks, prefreads::ReducedMotion(store));
    ShowPair(vibrationMarks, prefreads::VibrationOn(store));
    const auto choice = static_cast<int>(prefreads::Graphics(store));
    for (int k = 0; k < 3; ++k) Show(graphicsMarks[static_cast<size_t>(k)], k == choice);
}

void ComfortSettings::ReducedMotionSwitch() {
    KeyValueStore& store = prefs();
    store.SetInt(prefkeys::kReducedMotion, prefreads::ReducedMotion(store) ? 0 : 1);
    // Looked up on each press, hidden objects included; with no calmer in the scene the new value
    // is still stored and shown.
    if (auto* calmer = scene().FindObjectOfType<MotionCalmer>(true)) calmer->Apply();
    Refresh();
}

void ComfortSettings::VibrationSwitch() {
    KeyValueStore& store = prefs();
    store.SetInt(prefkeys::kVibrationOn, prefreads::VibrationOn(store) ? 0 : 1);
    Refresh();
}

void ComfortSettings::GraphicsSwitch() {
    KeyValueStore& store = prefs();
    // The remainder wraps the last choice to the first: 2 + 1 = 3 gives 0.
    const auto next = (static_cast<std::int32_t>(prefreads::Graphics(store)) + 1) % 3;
    store.SetInt(prefkeys::kGraphicsQuality, next);
    Refresh();
}

void RegisterComfortSettings(Registry& r) {
    r.Class<ComfortSettings>("ComfortSettings")
        .Operation("ReducedMotionSwitch", &ComfortSettings::ReducedMotionSwitch)
        .Operation("VibrationSwitch", &ComfortSettings::VibrationSwitch)
        .Operation("GraphicsSwitch", &ComfortSettings::GraphicsSwitch);
}

}  // namespace rw
