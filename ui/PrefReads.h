// The one place each saved key is read and checked. A stored value of the wrong kind, or one the
// game cannot use (a negative wallet, a tuning value that is not a number), gives one error line
// naming its key and a sound fallback, so no behaviour has to second-guess the store. The line
// is logged as from the caller (`where`), so it says which behaviour met the value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/SourceLocation.h"

namespace rw {
class KeyValueStore;
}

namespace rw::prefreads {

// The int under `key`; empty when missing, or when the entry holds another kind (logged).
std::optional<std::int32_t> Int(const KeyValueStore& store, std::string_view key,
                                SourceLocation where = SourceLocation::current());
// The float under `key`; empty when missing, of another kind, or not finite (each logged).
std::optional<float> Float(const KeyValueStore& store, std::string_view key,
                           SourceLocation where = SourceLocation::current());
// The text under `key`; empty when missing, or when the entry holds another kind (logged).
std::optional<std::string> Text(const KeyValueStore& store, std::string_view key,
                                SourceLocation where = SourceLocation::current());

// An on/off setting that is created as on when missing ("MusicOn", "GameSoundOn",
// "GyroEnabled"): true only for 1. An entry of the wrong kind is replaced like a missing one.
bool SettingCreatedOn(KeyValueStore& store, std::string_view key,
                      SourceLocation where = SourceLocation::current());
// An on/off setting read plainly: missing, or of the wrong kind, counts as off.
bool SettingPlain(const KeyValueStore& store, std::string_view key,
                  SourceLocation where = SourceLocation::current());
// "GyroEnabled", whether the player steers by tilt; created as on when missing, as the ball, the
// control layout and the end of the intro all do.
bool GyroEnabled(KeyValueStore& store, SourceLocation where = SourceLocation::current());
// The same without writing anything: a player who never chose steers by tilt.
bool GyroChosen(const KeyValueStore& store, SourceLocation where = SourceLocation::current());

// "gyroSensitivity" as a usable factor (finite and above 0). A stored value that is not one is
// replaced by the neutral 1.0 and reads as missing.
std::optional<float> GyroSensitivity(KeyValueStore& store,
                                     SourceLocation where = SourceLocation::current());

// The wallet, "Coin": 0 when missing; a negative or wrongly kinded entry reads as 0 (logged).
std::int32_t Wallet(const KeyValueStore& store, SourceLocation where = SourceLocation::current());
// Stores the wallet plus `delta`, kept within 0 and the largest int: a wallet neither wraps round
// to a debt nor goes below empty. Returns the new balance.
std::int32_t AddToWallet(KeyValueStore& store, std::int64_t delta,
                         SourceLocation where = SourceLocation::current());

// "highScorePS": 0 when missing; a negative best (no run scores below 0) reads as 0 (logged).
std::int32_t HighScore(const KeyValueStore& store,
                       SourceLocation where = SourceLocation::current());

// The player's "GraphicsQuality" choice, as stored: 0 (or missing) AUTO, 1 HIGH, 2 LOW.
enum class GraphicsChoice : std::int32_t { Auto = 0, High = 1, Low = 2 };
// "GraphicsQuality": AUTO when missing; a value that names no choice reads as AUTO (logged), so a
// damaged entry never pins a weak device to the high look.
GraphicsChoice Graphics(const KeyValueStore& store,
                        SourceLocation where = SourceLocation::current());

// "ReducedMotion": on only for 1; missing or of the wrong kind is full motion.
bool ReducedMotion(const KeyValueStore& store, SourceLocation where = SourceLocation::current());
// "VibrationOn": created as on when missing, like the sound settings.
bool VibrationOn(KeyValueStore& store, SourceLocation where = SourceLocation::current());

// "HintsDone": the bit set of first-run hints acted on; 0 when missing. A negative entry (every
// bit set, from nowhere the game writes) reads as 0 (logged), so the hints come back rather than
// vanish for good. Bits the game does not know yet are kept.
std::int32_t HintsDone(const KeyValueStore& store,
                       SourceLocation where = SourceLocation::current());

// "OnlineDeviceId" and "OnlineSecret" as a pair the server can take; empty when either is missing,
// of the wrong kind or of the wrong shape (logged, the secret never). Both or neither are used.
std::optional<std::pair<std::string, std::string>> OnlineDevice(
    const KeyValueStore& store, SourceLocation where = SourceLocation::current());
// "OnlineOutbox": empty when missing or of the wrong kind (logged).
std::string OnlineOutbox(const KeyValueStore& store,
                         SourceLocation where = SourceLocation::current());

// A developer tuning value: 0 when missing; of the wrong kind or not finite reads as 0, and a
// "gameSpeed" outside its range is brought within it (each logged).
float Tuning(const KeyValueStore& store, std::string_view key,
             SourceLocation where = SourceLocation::current());

}  // namespace rw::prefreads
