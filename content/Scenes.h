// What the game is made of: its scenes and the names its behaviours are known by.
#pragma once

namespace rw {

class Engine;
class Registry;
class Scene;

inline constexpr int kSplashScene = 0;
inline constexpr int kGameScene = 1;
// The developer tuning page.
inline constexpr int kTuningScene = 2;

// Registers every scene builder with the engine.
void RegisterScenes(Engine& engine);
// Describes every behaviour's bindable operations and inspectable fields.
void RegisterGameClasses(Registry& registry);

void BuildGameScene(Scene& scene);

}  // namespace rw
