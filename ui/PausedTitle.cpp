/*
 * Sets the title's visibility from the handler's pause flag every frame, hiding it while no
 * handler is found.
 */
#include "ui/PausedTitle.h"

#include "platform/GameObject.h"
#include "platform/Scene.h"
#include "ui/CoreButtonHandler.h"

namespace rw {

void PausedTitle::LateUpdate() {
    if (!title) return;
    if (!handler_) handler_ = scene().FindObjectOfType<CoreButtonHandler>(true);
    title->SetActive(handler_ && handler_->isGamePaused);
}

}  // namespace rw
