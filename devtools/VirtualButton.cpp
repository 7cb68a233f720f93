/*
 * Queues a press of the named button with the input layer; a control with an empty name queues
 * nothing.
 */
#include "devtools/VirtualButton.h"

#include "platform/Input.h"
#include "platform/Registry.h"

namespace rw {

void VirtualButton::Press() {
    if (!buttonName.empty()) input().QueueButtonDown(buttonName);
}

void RegisterVirtualButton(Registry& r) {
    r.Class<VirtualButton>("VirtualButton")
        .Operation("Press", &VirtualButton::Press)
        .Field("buttonName", &VirtualButton::buttonName);
}

}  // namespace rw
