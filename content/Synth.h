// The game's music and sounds, made at start-up instead of loaded: two songs that loop without a
// seam, the one-shots of the ball and those of the interface. No audio files ship with the game.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
inline constexpr const char* kTap = scene_values::tapSFX;
inline constexpr const char* kSlowDownPickup = scene_values::pickupSlowDownSFX;
inline constexpr const char* kMagnetPickup = scene_values::pickupMagnetSFX;
inline constexpr const char* kBuy = scene_values::buySFX;
inline constexpr const char* kRevive = scene_values::reviveSFX;
inline constexpr const char* kSpeedUp = scene_values::speedUpSFX;
inline constexpr const char* kNewBest = scene_values::newBestSFX;

// The run's song: 150 beats a minute in A minor, 20 bars (32 s): saw bass in driving octaves,
// a square arpeggio, a saw lead, four-on-the-floor drums, ping-pong delay and reverb.
// compact: kept in the 16-bit form the game keeps it in, else as float samples.
AudioClip GameSong(bool compact = false);
std::int64_t GameSongFrames();
// The menus' song: 90 beats a minute in F major, 12 bars (32 s): FM electric piano chords, a
// bell melody, a warm pad, a round sine bass and soft kick, rim and shaker.
AudioClip MenuSong(bool compact = false);
std::int64_t MenuSongFrames();
AudioClip Jump();
AudioClip Coin();
AudioClip Explosion();
// Short and quiet beside the ball's: a button's tick, the two power-ups' pickups, a purchase, a
// revive, a speed step and the new best's fanfare.
AudioClip Tap();
AudioClip SlowDownPickup();
AudioClip MagnetPickup();
AudioClip Buy();
AudioClip Revive();
AudioClip SpeedUp();
AudioClip NewBest();

}  // namespace synth

// Adds every clip above to the mixer; the clips never change, so the engines of later tests
// share them. The sound effects are made on the first call (a few milliseconds). The songs are
// made only in a process that wants them (one that opens a window, any web page): until each is
// ready, and in a run that never wanted them, they play as silence of their full length, so the
// music player keeps time all the same.
void BuildClips(Mixer& mixer);
// This process wants the songs, and has the sound effects made now (on a thread of their own
// where there are threads).
void PrepareClips();
// Starts making the songs a process wants, one after the other, on a thread of low priority (in
// a page without threads, at once); each mixer takes a song in at the first frame after it is
// ready. Called once the first frame is on screen, so that it never delays it.
void StartMakingSongs();
// Wants the songs, starts them and blocks until they are made (for tests and tools).
void WaitForSongs();

// The songs a process may want, in the order they are made (the menus' first, as it is heard
// first), for a platform that makes them away from the game's code (a browser's worker).
int SongCount();
const char* SongName(int index);
std::int64_t SongFrames(int index);
// Makes one song, compact, on the calling thread.
AudioClip MakeSong(int index);

// Where a platform makes the songs itself (a page: in a worker, or from its cache):
// StartMakingSongs calls `start` in place of making them, and the platform hands each song in with
// TakeMadeSong.
void MakeSongsElsewhere(void (*start)());
// A song made elsewhere, as 16-bit interleaved stereo at the mixer's rate: null with why when the
// name is no song's or the samples are not the song's length (a damaged copy, say).
std::shared_ptr<const AudioClip> MadeSong(std::string_view name, std::vector<std::int16_t> pcm,
                                          std::string& why);
// Gives a made song to the mixers waiting for it; false with why when it is not a song's (see
// MadeSong) or that song has arrived already.
bool TakeMadeSong(std::string_view name, std::vector<std::int16_t> pcm, std::string& why);

}  // namespace rw
