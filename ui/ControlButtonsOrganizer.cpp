#include "ui/ControlButtonsOrganizer.h"

#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/store/KeyValueStore.h"
#include "ui/PrefKeys.h"

namespace rw {

namespace {
void Show(GameObject* object, bool on) {
    if (object) object->SetActive(on);
}
}  // namespace

void ControlButtonsOrganizer::Start() {
    ApplyControlLayout();
}

void ControlButtonsOrganizer::ApplyControlLayout() {
    KeyValueStore& store = prefs();
    if (!store.HasKey(prefkeys::kGyroEnabled)) {
        isGyroEnabled = true;
        store.SetInt(prefkeys::kGyroEnabled, 1);
    } else {
        isGyroEnabled = store.GetInt(prefkeys::kGyroEnabled) == 1;
    }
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
