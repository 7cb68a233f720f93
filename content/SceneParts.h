// The parts of the game scene that each subsystem builds for itself on the laid-out screens, and
// the registration of their classes.
#pragma once

namespace rw {

class Registry;
class Scene;
struct ScreenObjects;

// Rewarded videos: the revive offer, the free rainbow run, the house provider's clip.
void BuildAdsPart(Scene& scene, const ScreenObjects& screens);
void RegisterAdsClasses(Registry& registry);

// Sign-in, score reports and the leaderboard screen.
void BuildGameServicesPart(Scene& scene, const ScreenObjects& screens);
void RegisterGameServicesClasses(Registry& registry);

// The developer menu, frame-rate displays and switches; the tuning page's scene.
void BuildDevToolsPart(Scene& scene, const ScreenObjects& screens);
void RegisterDevToolsClasses(Registry& registry);
void BuildTuningScene(Scene& scene);

}  // namespace rw
