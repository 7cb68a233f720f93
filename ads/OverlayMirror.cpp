#include "ads/OverlayMirror.h"

#include "platform/ui/Widgets.h"

namespace rw {

void OverlayMirror::LateUpdate() {
    if (!source) return;
    for (Image* copy : copies) {
        if (!copy) continue;
        copy->color = source->color;
        copy->raycastTarget = source->raycastTarget;
    }
}

}  // namespace rw
