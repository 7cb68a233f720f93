#include "devtools/VirtualButton.h"

#include "platform/Input.h"

namespace rw {

void VirtualButton::Press() {
    if (!buttonName.empty()) input().QueueButtonDown(buttonName);
}

}  // namespace rw
