/*
 * Shows either the steering slider with the small button or the big button alone, as the stored
 * tilt setting says. Start does this once; a later change must be stored before ApplyControlLayout
 * is called again, since it reads the store.
 */
#include "ui/ControlButtonsOrganizer.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

void ControlButtonsOrganizer::Start() {
    ApplyControlLayout();
}

void ControlButtonsOrganizer::ApplyControlLayout() {
    isGyroEnabled = prefreads::GyroEnabled(prefs());
    Show(_slider, !isGyroEnabled);
    Show(buttonSmall, !isGyroEnabled);
    Show(buttonBig, isGyroEnabled);
}

void RegisterControlButtonsOrganizer(Registry& r) {
    r.Class<ControlButtonsOrganizer>("ControlButtonsOrganizer")
        .Operation("ApplyControlLayout", &ControlButtonsOrganizer::ApplyControlLayout)
        .Field("isGyroEnabled", &ControlButtonsOrganizer::isGyroEnabled);
}

}  // namespace rw
