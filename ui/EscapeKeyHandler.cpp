/*
 * Turns an Escape press into one OnEscape call, unless the handler was enabled in that very frame;
 * derived screens reach the menu operations through Handler().
 */
#include "ui/EscapeKeyHandler.h"

#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "ui/CoreButtonHandler.h"

namespace rw {

void EscapeKeyHandler::OnEnable() {
    shownInFrame_ = time().frameCount;
}

void EscapeKeyHandler::Update() {
    if (!input().GetKeyDown(Key::Escape)) return;
    if (shownInFrame_ == time().frameCount) return;
    OnEscape();
}

CoreButtonHandler* EscapeKeyHandler::Handler() const {
    auto* handler = scene().FindObjectOfType<CoreButtonHandler>(true);
    // Logging does not stop the caller, which must still check for null.
    if (!handler) log::Error("the back button found no CoreButtonHandler");
    return handler;
}

}  // namespace rw
