// The settings screen doubles as the pause screen: while a run is paused it carries a title that
// says so, and BACK there resumes the run.
#pragma once

#include "platform/Behaviour.h"

namespace rw {

class CoreButtonHandler;
class GameObject;

class PausedTitle : public Behaviour {
public:
    GameObject* title = nullptr;

    // After the frame's buttons and keys, so the title is right on the first frame the screen
    // shows, whichever way it was opened.
    void LateUpdate() override;

private:
    CoreButtonHandler* handler_ = nullptr;
};

}  // namespace rw
