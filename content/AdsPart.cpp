#include "content/SceneParts.h"

namespace rw {

void BuildAdsPart(Scene&, const ScreenObjects&) {}

void RegisterAdsClasses(Registry&) {}

}  // namespace rw
