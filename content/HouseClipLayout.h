// The house provider's rewarded clip as laid out in the game scene.
#pragma once

namespace rw {

class HouseClip;
class Scene;

// The clip's screen, hidden until a clip begins, and its presenter on an object of its own.
HouseClip& BuildHouseClip(Scene& scene);

}  // namespace rw
