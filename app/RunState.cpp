/*
 * Works out the run's state afresh from the scene's objects at each call, and pauses through the
 * registry by the operation's name.
 */
#include "app/RunState.h"

#include <string>

#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "run/Top.h"
#include "ui/CoreButtonHandler.h"

namespace rw {

RunState ReadRunState(Scene& scene) {
    const Top* top = scene.FindObjectOfType<Top>(true);
    const auto* handler = scene.FindObjectOfType<CoreButtonHandler>(true);
    RunState run;
    run.playing = top && top->isGamePlaying && !top->isDead;
    run.paused = handler && handler->isGamePaused;
    // run.playing must stay first: it is true only when top is non-null, which the last term
    // dereferences.
    run.pausable = run.playing && handler && !run.paused && IsShown(top->canvasInGamePause);
    return run;
}

void PauseRun(Scene& scene, const Registry& registry) {
    const std::string error = registry.Call(scene, "CoreButtonHandler.InGamePause", "");
    if (!error.empty()) log::Error("CoreButtonHandler.InGamePause: ", error);
}

}  // namespace rw
