// What the Escape key (the phone's back button) does on the screen that carries the handler.
// Each handler acts only while its object is active.
#pragma once

#include <cstdint>

#include "platform/Behaviour.h"

namespace rw {

class CoreButtonHandler;

class EscapeKeyHandler : public Behaviour {
public:
    void OnEnable() override;
    void Update() override;

protected:
    virtual void OnEscape() = 0;
    // The scene's menu handler; logs when there is none.
    CoreButtonHandler* Handler() const;

private:
    // One press is one action: a handler whose screen another handler has just shown, in the
    // same frame, must not take the same press (pause would resume at once).
    std::int64_t shownInFrame_ = -1;
};

}  // namespace rw
