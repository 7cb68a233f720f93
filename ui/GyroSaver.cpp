/*
 * Copies the factor GyroSlider holds in memory into the store; without a slider it logs and writes
 * nothing.
 */
#include "ui/GyroSaver.h"

#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "ui/GyroSlider.h"
#include "ui/PrefKeys.h"

namespace rw {

void GyroSaver::SaveGyroSettings() {
    auto* slider = scene().FindObjectOfType<GyroSlider>(true);
    if (!slider) {
        log::Error("no sensitivity slider to save; the stored factor is kept");
        return;
    }
    // Stores the factor, not the position: a slider at 0.5 is saved as 2.
    prefs().SetFloat(prefkeys::kGyroSensitivity, slider->GetGyroSensitivity());
}

void RegisterGyroSaver(Registry& r) {
    r.Class<GyroSaver>("GyroSaver").Operation("SaveGyroSettings", &GyroSaver::SaveGyroSettings);
}

}  // namespace rw
