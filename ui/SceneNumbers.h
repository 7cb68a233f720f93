// The numbers the game's scenes are loaded by.
#pragma once

namespace rw::scene_numbers {

// Intro, menus, shop and the run all live here; every new run reloads it.
inline constexpr int kGame = 1;
// The developer tuning page; only the developer menu opens it.
inline constexpr int kTuning = 2;

}  // namespace rw::scene_numbers
