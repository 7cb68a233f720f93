// The game in a window: the desktop loop with its renderer, sound and input.
#pragma once

#include <vector>

#include "app/CommandLine.h"
#include "app/Game.h"
#include "app/Script.h"

namespace rw {

class Engine;
class Registry;

int RunDesktop(Engine& engine, const Registry& registry, const Options& options,
               std::vector<ScriptLine> script, RunStreams io);

}  // namespace rw
