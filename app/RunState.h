// Where the run stands, for the platforms' own rules around it (a run nobody can see is paused,
// the screen stays on while one goes), read from the scene's ball and its button handler.
#pragma once

namespace rw {

class Registry;
class Scene;

struct RunState {
    bool playing = false;   // a run is under way and the ball is alive
    bool paused = false;    // the game's own pause holds it
    bool pausable = false;  // playing, not paused, and its pause control shows (not in the
                            // start-up count), so the game itself would pause now
};

RunState ReadRunState(Scene& scene);
// Pauses the run as the pause button does.
void PauseRun(Scene& scene, const Registry& registry);

}  // namespace rw
