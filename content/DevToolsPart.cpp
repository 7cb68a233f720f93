#include "content/SceneParts.h"

namespace rw {

void BuildDevToolsPart(Scene&, const ScreenObjects&) {}

void RegisterDevToolsClasses(Registry&) {}

void BuildTuningScene(Scene&) {}
}  // namespace rw
