// The leaderboard screen's layout in the game scene.
#pragma once

namespace rw {

class LeaderboardScreen;
class Scene;

// Lays the screen out, hidden, and puts its behaviour on an object of its own (so it is set up
// while the screen is hidden).
LeaderboardScreen& BuildLeaderboardScreen(Scene& scene);

}  // namespace rw
