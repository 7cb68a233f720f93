// The game's music and sounds, made at start-up instead of loaded: two songs that loop without a
// seam and the three one-shots of the ball. No audio files ship with the game.
#pragma once

#include "content/SceneValues.h"

namespace rw {

class Mixer;
struct AudioClip;

namespace synth {

// Clip names the game's behaviours ask for.
inline constexpr const char* kGameSong = "Gamesong";
inline constexpr const char* kMenuSong = "Menusong";
inline constexpr const char* kJump = scene_values::jumpSFX;
inline constexpr const char* kCoin = scene_values::pickupCoinSFX;
inline constexpr const char* kExplosion = scene_values::explosionSFX;

// The run's song: 150 beats a minute in A minor, 20 bars (32 s): saw bass in driving octaves,
// a square arpeggio, a saw lead, four-on-the-floor drums, ping-pong delay and reverb.
AudioClip GameSong();
// The menus' song: 90 beats a minute in F major, 12 bars (32 s): FM electric piano chords, a
// bell melody, a warm pad, a round sine bass and soft kick, rim and shaker.
AudioClip MenuSong();
AudioClip Jump();
AudioClip Coin();
AudioClip Explosion();

}  // namespace synth

// Adds every clip above to the mixer. The first call makes them (about a tenth of a second); the
// clips never change, so later calls, for the engines of later tests say, share the same ones.
void BuildClips(Mixer& mixer);
// Starts making the clips on another thread, so that whatever comes next (opening a window) runs
// meanwhile; BuildClips then waits for them.
void PrepareClips();

}  // namespace rw
