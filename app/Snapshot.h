// The game's state as one line of JSON: frame, time, scene, every stored key, and one member per
// described behaviour with its fields by name.
#pragma once

#include <string>

namespace rw {

class Engine;
class Registry;

std::string Snapshot(Engine& engine, const Registry& registry);

}  // namespace rw
