// The parts of the game scene that each subsystem builds for itself on the laid-out screens.
#pragma once

namespace rw {

class Scene;
struct ScreenObjects;

// Rewarded videos: the revive offer, the free rainbow run, the house provider's clip.
void BuildAdsPart(Scene& scene, const ScreenObjects& screens);

// Sign-in, score reports and the leaderboard screen.
void BuildGameServicesPart(Scene& scene, const ScreenObjects& screens);

// What the player feels of a run: the power-up icons, the sounds of the interface and of the
// run's progress, the new best on the death screen, the best on the menu and the gate on the
// track where the best was reached.
void BuildFeelPart(Scene& scene, const ScreenObjects& screens);

// The developer menu, frame-rate displays and switches; the tuning page's scene.
void BuildDevToolsPart(Scene& scene, const ScreenObjects& screens);
void BuildTuningScene(Scene& scene);

}  // namespace rw
