#include "content/SceneParts.h"

namespace rw {

void BuildGameServicesPart(Scene&, const ScreenObjects&) {}

void RegisterGameServicesClasses(Registry&) {}

}  // namespace rw
