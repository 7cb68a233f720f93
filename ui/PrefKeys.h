// Every key of the game's saved state. The spellings (case included, and the "coridor" typo) are
// what players' files already hold: never rename a key, add a new one instead.
#pragma once

#include <array>
#include <string_view>

namespace rw::prefkeys {

// int: missing or 2 = play the first-run intro at the next scene start; 1 = intro done.
inline constexpr std::string_view kIsGameNew = "IsGameNew";
// int: 1 music plays, 0 muted.
inline constexpr std::string_view kMusicOn = "MusicOn";
// int: 1 game sounds play, 0 muted.
inline constexpr std::string_view kGameSoundOn = "GameSoundOn";
// int: 1 steer by tilting the device, 0 steer with the on-screen slider.
inline constexpr std::string_view kGyroEnabled = "GyroEnabled";
// float: tilt sensitivity factor, 4^(slider position); 1.0 is neutral.
inline constexpr std::string_view kGyroSensitivity = "gyroSensitivity";
// int: coins in the wallet.
inline constexpr std::string_view kCoin = "Coin";
// text: one char per shop ball in shop order, '1' owned, '0' not.
inline constexpr std::string_view kPurchasedBalls = "PurchasedBalls";
// int: index of the shop ball in use.
inline constexpr std::string_view kBallSelection = "BallSelection";
// int: the run's score, handed from the score counter to the score screen.
inline constexpr std::string_view kCurrentScorePS = "currentScorePS";
// int: best score.
inline constexpr std::string_view kHighScorePS = "highScorePS";
// int: 1 = runs of the current scene use neon-rainbow mode.
inline constexpr std::string_view kNeonRainbow = "NeonRainbow";
// int: the player's graphics choice: missing or 0 = AUTO (the game picks a quality tier and adapts
// it to measured frame times), 1 = HIGH, 2 = LOW.
inline constexpr std::string_view kGraphicsQuality = "GraphicsQuality";
// int: 1 = calm the rainbow sweep, warp streaks and camera shakes; missing or 0 = full motion.
inline constexpr std::string_view kReducedMotion = "ReducedMotion";
// int: 1 = vibrate on death and on a power-up where the device can; created as 1 when missing.
inline constexpr std::string_view kVibrationOn = "VibrationOn";
// int: bit set of the first-run hints the player has acted on (each hint stops once its bit is
// set).
inline constexpr std::string_view kHintsDone = "HintsDone";
// text: the device's account with the leaderboard server, made at its first online sign-in: an
// identifier (8 to 64 letters, digits, '-' or '_') and its secret (16 to 128 printable ASCII
// characters, no spaces). The secret is never logged and never shown.
inline constexpr std::string_view kOnlineDeviceId = "OnlineDeviceId";
inline constexpr std::string_view kOnlineSecret = "OnlineSecret";
// text: the finished runs not yet delivered to the leaderboard server (the online provider's own
// JSON list); missing or empty when none waits.
inline constexpr std::string_view kOnlineOutbox = "OnlineOutbox";
// int: counter for testing.
inline constexpr std::string_view kScoreToUpdate = "ScoreToUpdate";

// Tuning, all float.
// float: top forward speed of the ball.
inline constexpr std::string_view kForwardSpeedLimit = "forwardSpeedLimit";
// float: turning speed inside the corridor.
inline constexpr std::string_view kCoridorTurningSpeed = "coridorTurningSpeed";
// float: top turning speed inside the corridor.
inline constexpr std::string_view kCoridorTurningSpeedLimit = "coridorTurningSpeedLimit";
// float: constant part of the corridor turning speed.
inline constexpr std::string_view kCoridorTurningSpeedConstant = "coridorTurningSpeedConstant";
// float: step by which the corridor turning-speed limit changes.
inline constexpr std::string_view kCoridorTurningSpeedLimitDelta = "coridorTurningSpeedLimitDelta";
// float: largest turning coefficient outside the corridor.
inline constexpr std::string_view kOutOfCoridorTurningCoefMax = "outOfCoridorTurningCoefMax";
// float: turning coefficient outside the corridor.
inline constexpr std::string_view kOutOfCoridorTurningCoef = "outOfCoridorTurningCoef";
// float: overall game speed factor, always stored within -kGameSpeedLimit to kGameSpeedLimit.
inline constexpr std::string_view kGameSpeed = "gameSpeed";
inline constexpr float kGameSpeedLimit = 10.0f;

// Keys whose values are never shown (a snapshot names them with their value hidden).
inline constexpr std::array<std::string_view, 1> kHiddenKeys = {kOnlineSecret};

// What a data reset deletes, in the order it deletes them. Coins, owned balls and the intro flag
// survive a reset.
inline constexpr std::array<std::string_view, 6> kDataResetKeys = {
    kBallSelection, kCurrentScorePS, kHighScorePS, kGyroSensitivity, kMusicOn, kGameSoundOn,
};

}  // namespace rw::prefkeys
