// What the browser tests see of the game. Only the test build (ROLLWAY_WEB_TEST_HOOK) has it;
// the page that players get links the empty version, so no game state is exposed to it.
#pragma once

#include <cstdint>
#include <vector>

namespace rw {

class Engine;
class Host;
class Registry;
class WebSession;
class HostLoop;
class RefreshPacer;

struct WebApp {
    Engine& engine;
    const Registry& registry;
    Host& host;
    WebSession& session;
    // Its 3D renderer is made once the first frame is on screen: ask the loop each time.
    HostLoop& loop;
    // The replay of the last finished run (empty before one).
    const std::vector<std::uint8_t>& lastReplay;
    const RefreshPacer& pacer;
};

void InstallTestHook(WebApp& app);
// Just before (true) and just after (false) the engine's frame in each frame of the loop.
void TestHookEngineFrame(bool starting);
// Around work between two frames that is not the page's loop (a song handed in): what it
// allocates is not counted as the loop's.
void TestHookNotTheLoop(bool starting);

}  // namespace rw
