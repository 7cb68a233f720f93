/*
 * Copies the source's tint and tap blocking onto each copy every frame, and leaves the copies as
 * they are while no source is set.
 */
#include "ads/OverlayMirror.h"

#include "platform/GameObject.h"
#include "platform/ui/Widgets.h"

namespace rw {

void OverlayMirror::LateUpdate() {
    if (!source) return;
    for (const Copy& copy : copies) {
        if (!copy.image) continue;
        if (copy.dims) copy.image->gameObject().SetActive(copy.dims->activeSelf());
        copy.image->color = source->color;
        copy.image->raycastTarget = source->raycastTarget;
    }
}

}  // namespace rw
