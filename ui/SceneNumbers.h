// The numbers the game's scenes are loaded by.
#pragma once

namespace rw::scene_numbers {

// Intro, menus, shop and the run all live here; every new run reloads it.
inline constexpr int kGame = 1;

}  // namespace rw::scene_numbers
