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
class GlRenderer;

struct WebApp {
    Engine& engine;
    const Registry& registry;
    Host& host;
    WebSession& session;
    GlRenderer& renderer;
    // The replay of the last finished run (empty before one).
    const std::vector<std::uint8_t>& lastReplay;
};

void InstallTestHook(WebApp& app);
// Just before (true) and just after (false) the engine's frame in each frame of the loop.
void TestHookEngineFrame(bool starting);

}  // namespace rw
