/*
 * Turns raw store entries into values the game can use. Reads go through a typed lookup that
 * treats a wrong kind as missing, then the per-key functions add their own range checks and
 * fallbacks. Most of them leave a bad entry in place, so it is logged again at each read; the
 * settings created as on, the tilt factor and the wallet update write to the store. Every function
 * hands its caller's location down, because relying on the default argument here would make the
 * log name this code instead.
 */
#include "ui/PrefReads.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <variant>

#include "platform/Log.h"
#include "platform/store/KeyValueStore.h"
#include "ui/PrefKeys.h"

namespace rw::prefreads {

namespace {

// The cases follow the order of the alternatives in StoredValue, so reordering that variant would
// make the log name the wrong kind.
const char* KindName(const StoredValue& value) {
    switch (value.index()) {
        case 0:
            return "an int";
        case 1:
            return "a float";
        default:
            return "a text";
    }
}

// A missing entry returns empty in silence, while a wrong kind logs first. No conversion is tried:
// an int stored under a float key reads as missing.
template <class T>
std::optional<T> OfKind(const KeyValueStore& store, std::string_view key, const char* wanted,
                        const SourceLocation& where) {
    std::optional<StoredValue> stored = store.Read(key);
    if (!stored) return std::nullopt;
    // The move takes from the local copy, so a long text is not copied a second time.
    if (T* value = std::get_if<T>(&*stored)) return std::move(*value);
    log::ErrorFrom(where, "saved \"", key, "\" holds ", KindName(*stored), " where ", wanted,
                   " belongs; it reads as missing");
    return std::nullopt;
}

}  // namespace

std::optional<std::int32_t> Int(const KeyValueStore& store, std::string_view key,
                                SourceLocation where) {
    return OfKind<std::int32_t>(store, key, "an int", where);
}

std::optional<float> Float(const KeyValueStore& store, std::string_view key, SourceLocation where) {
    std::optional<float> value = OfKind<float>(store, key, "a float", where);
    // NaN and the infinities are floats by kind, so they pass the lookup and have to be stopped
    // here.
    if (value && !std::isfinite(*value)) {
        log::ErrorFrom(where, "saved \"", key, "\" is ", *value,
                       ", not a number the game can use; it reads as missing");
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> Text(const KeyValueStore& store, std::string_view key,
                                SourceLocation where) {
    return OfKind<std::string>(store, key, "a text", where);
}

bool SettingCreatedOn(KeyValueStore& store, std::string_view key, SourceLocation where) {
    if (std::optional<std::int32_t> value = Int(store, key, where)) return *value == 1;
    // Reached for a missing or wrongly kinded entry only. A stored 0 or 2 has already returned
    // false above and stays as it is.
    store.SetInt(key, 1);
    return true;
}

bool SettingPlain(const KeyValueStore& store, std::string_view key, SourceLocation where) {
    return Int(store, key, where).value_or(0) == 1;
}

bool GyroEnabled(KeyValueStore& store, SourceLocation where) {
    return SettingCreatedOn(store, prefkeys::kGyroEnabled, where);
}

// The fallback of 1 must match what GyroEnabled stores, or the two would disagree about a player
// with no entry.
bool GyroChosen(const KeyValueStore& store, SourceLocation where) {
    return Int(store, prefkeys::kGyroEnabled, where).value_or(1) == 1;
}

std::optional<float> GyroSensitivity(KeyValueStore& store, SourceLocation where) {
    const bool present = store.HasKey(prefkeys::kGyroSensitivity);
    std::optional<float> factor = Float(store, prefkeys::kGyroSensitivity, where);
    if (factor && *factor > 0) return factor;
    if (factor) {
        // The factor is a gain: zero or below would stop or reverse the steering.
        log::ErrorFrom(where, "saved \"gyroSensitivity\" is ", *factor,
                       ", not a usable factor; stored as 1");
    }
    // Overwriting an unusable entry keeps the next read from logging it again. A key that was
    // absent stays absent.
    if (present) store.SetFloat(prefkeys::kGyroSensitivity, 1.0f);
    return std::nullopt;
}

std::int32_t Wallet(const KeyValueStore& store, SourceLocation where) {
    const std::int32_t coins = Int(store, prefkeys::kCoin, where).value_or(0);
    if (coins >= 0) return coins;
    log::ErrorFrom(where, "saved \"Coin\" is ", coins, ", below an empty wallet; it reads as 0");
    return 0;
}

std::int32_t AddToWallet(KeyValueStore& store, std::int64_t delta, SourceLocation where) {
    // The sum is taken in 64 bits so that it can pass the int range before the clamp: 2147483640
    // plus 100 is stored as 2147483647, and 30 minus 50 as 0. A negative entry counts as 0 first,
    // so -5 plus 10 gives 10.
    const std::int64_t sum = std::int64_t{Wallet(store, where)} + delta;
    const auto coins = static_cast<std::int32_t>(
        std::clamp<std::int64_t>(sum, 0, std::numeric_limits<std::int32_t>::max()));
    store.SetInt(prefkeys::kCoin, coins);
    return coins;
}

std::int32_t HighScore(const KeyValueStore& store, SourceLocation where) {
    const std::int32_t best = Int(store, prefkeys::kHighScorePS, where).value_or(0);
    if (best >= 0) return best;
    log::ErrorFrom(where, "saved \"highScorePS\" is ", best, ", below any score; it reads as 0");
    return 0;
}

GraphicsChoice Graphics(const KeyValueStore& store, SourceLocation where) {
    const std::int32_t value = Int(store, prefkeys::kGraphicsQuality, where).value_or(0);
    // The range test comes before the cast, so callers only get a named choice; a stored 3 falls
    // through to Auto.
    if (value >= 0 && value <= 2) return static_cast<GraphicsChoice>(value);
    log::ErrorFrom(where, "saved \"GraphicsQuality\" is ", value,
                   ", not AUTO, HIGH or LOW; it reads as AUTO");
    return GraphicsChoice::Auto;
}

bool ReducedMotion(const KeyValueStore& store, SourceLocation where) {
    return SettingPlain(store, prefkeys::kReducedMotion, where);
}

bool VibrationOn(KeyValueStore& store, SourceLocation where) {
    return SettingCreatedOn(store, prefkeys::kVibrationOn, where);
}

std::int32_t HintsDone(const KeyValueStore& store, SourceLocation where) {
    const std::int32_t bits = Int(store, prefkeys::kHintsDone, where).value_or(0);
    // The sign bit cannot serve as a hint, since setting it makes the whole set read as 0.
    if (bits >= 0) return bits;
    log::ErrorFrom(where, "saved \"HintsDone\" is ", bits, ", not a set of hints; it reads as 0");
    return 0;
}

float Tuning(const KeyValueStore& store, std::string_view key, SourceLocation where) {
    const float value = Float(store, key, where).value_or(0.0f);
    // Only the game speed has a range; other keys return any finite value. Float has already
    // turned NaN into 0, which matters because a clamp would let NaN through. A stored 25 becomes
    // 10, and the store keeps 25.
    if (key != prefkeys::kGameSpeed || std::abs(value) <= prefkeys::kGameSpeedLimit) return value;
    const float kept = std::clamp(value, -prefkeys::kGameSpeedLimit, prefkeys::kGameSpeedLimit);
    log::ErrorFrom(where, "saved \"gameSpeed\" is ", value, ", outside -",
                   prefkeys::kGameSpeedLimit, " to ", prefkeys::kGameSpeedLimit, "; it reads as ",
                   kept);
    return kept;
}

std::optional<std::pair<std::string, std::string>> OnlineDevice(const KeyValueStore& store,
                                                                SourceLocation where) {
    std::optional<std::string> id = Text(store, prefkeys::kOnlineDeviceId, where);
    std::optional<std::string> secret = Text(store, prefkeys::kOnlineSecret, where);
    // Neither half present is the normal state before the first sign-in, so it adds no error line.
    // One half alone goes on to the check below and is logged.
    if (!id && !secret) return std::nullopt;
    const auto within = [](const std::string& s, std::size_t least, std::size_t most, auto ok) {
        return s.size() >= least && s.size() <= most && std::all_of(s.begin(), s.end(), ok);
    };
    // The character is taken as unsigned because isalnum is undefined for negative values, which
    // bytes above 0x7F can become as plain char.
    const bool idOk = id && within(*id, 8, 64, [](unsigned char c) {
                          return std::isalnum(c) || c == '-' || c == '_';
                      });
    const bool secretOk =
        secret && within(*secret, 16, 128, [](unsigned char c) { return c > 0x20 && c < 0x7F; });
    // When both halves are bad the line names only the identifier.
    if (!idOk || !secretOk) {
        // The secret's value never goes to the log, not even a damaged one.
        log::ErrorFrom(where, "saved \"",
                       !idOk ? prefkeys::kOnlineDeviceId : prefkeys::kOnlineSecret,
                       "\" is missing or not of its shape; the device's account reads as none");
        return std::nullopt;
    }
    return std::pair{std::move(*id), std::move(*secret)};
}

std::string OnlineOutbox(const KeyValueStore& store, SourceLocation where) {
    return Text(store, prefkeys::kOnlineOutbox, where).value_or(std::string());
}

}  // namespace rw::prefreads
