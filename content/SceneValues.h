// The game scene's tuning: every number a designer sets, named as the behaviours name it, with the
// reason for its value. Behaviours hold no magic numbers; the scene builders copy these in.
#pragma once

#include <array>
#include <numbers>

#include "platform/Math.h"

namespace rw::scene_values {

// ---- Track geometry ------------------------------------------------------------------------

// Length of a standard straight along its slope. The ball covers one standard straight per unit
// of track time, so every other piece's length is its duration factor times this.
inline constexpr float kStraightLength = 20.0f;
// Duration factors of the piece kinds, as the ball's movement counts them.
inline constexpr float kMidFactor = 2.0f;
inline constexpr float kLongFactor = 3.0f;
inline constexpr float kObstacleFactor = 0.0998f;
inline constexpr float kLavaFactor = 0.1996f;
// Radius of a quarter turn's centre line: wide enough that the inner lane (radius minus the lane
// offset) still reads as a curve, not a corner.
inline constexpr float kTurnRadius = 12.0f;
// The ball spends this long on a turn (before the speed divisor): the arc length in standard
// straights, so the ball keeps its speed through the curve.
inline constexpr float virajHizi = std::numbers::pi_v<float> * kTurnRadius / 2.0f / kStraightLength;
// Lanes sit left, centre and right of the centre line, this far apart: the ball reaches a lane
// edge at full tilt, and a mine in one lane leaves room to pass in the next.
inline constexpr float kLaneOffset = 2.5f;
// Width of the track surface: three lanes and a margin for the ball at the edges.
inline constexpr float kTrackWidth = 3 * kLaneOffset + 1.5f;
// Pickup and hazard rows on straights, one every this many units, the first half a spacing in.
inline constexpr float kRowSpacing = 10.0f;

// ---- Hazards on mined straights ------------------------------------------------------------

// A mine sits on its lane. A row of mines always leaves a lane free, so steering alone passes it.
inline constexpr float kMineRadius = 0.7f;
// A barrier is low: a jump (apex about 5 units) clears it easily, a rolling ball does not.
inline constexpr float kBarrierHeight = 0.8f;
inline constexpr float kBarrierDepth = 0.6f;

// ---- TrackManager2 -------------------------------------------------------------------------

inline constexpr int trackCount = 200;
// Equal to the ball's own count, so extensions fall four pieces past each multiple of 50.
inline constexpr int continueTrackCount = 50;
// Draw 1-100: below 16 a turn (15 %), below 26 an obstacle (10 %), else a straight. Turns often
// enough to keep the player busy steering, obstacles rare enough that a jump is an event.
inline constexpr std::array<int, 2> ratiosForTrackParts = {16, 26};
// Weight of clear straights against the 38 hazard straights: 100 starts a run with about 72 %
// clear straights; it drops by 5 every ten pieces down to the floor.
inline constexpr int emptyStraightTrackRatio = 100;
// The floor: about a third of straights stay clear, so there is always room to breathe.
inline constexpr int emptyStraightTrackRatioLimit = 20;
// Straights, per row: no coin up to 35 (35 %), one coin up to 70 (35 %), two coins above (30 %).
inline constexpr std::array<int, 2> coinProbabilities = {35, 70};
// Turns, per row that passes the depth gate: nothing up to 50, one object up to 85, two above.
// Half the objects are mines, so turns get dangerous without being walls.
inline constexpr std::array<int, 2> objectProbabilities = {50, 85};
// Percent chance per row of a power-up.
inline constexpr float powerUpChance = 30;
// Power-ups float this high above their marker, over the coins.
inline constexpr float yAdjustment = 2;

// ---- The ball (Top) ------------------------------------------------------------------------

// The ball's centre rides this high above the lane: its radius, so it rolls on the surface.
inline constexpr float dummy = 0.5f;
inline constexpr float kBallRadius = 0.5f;
// The lane's edge markers sit one lane offset beside the centre line and this much higher, so the
// ball climbs a little as it swings out, like a shallow half-pipe, and still meets the mines in
// the outer lanes.
inline constexpr float kEdgeRise = 0.5f;
// The magnet reaches every lane around the ball and a few rows ahead.
inline constexpr float kMagnetRadius = 6.0f;
// Slider steering closes this fraction of the gap to the slider per second: at a 0.02 s step the
// ball follows the slider within about a quarter of a second.
inline constexpr float yumusatma = 10.0f;
// The slow-down pickup starts the ball at half its progress rate.
inline constexpr float slowdownRate = 0.5f;
inline constexpr float volumeSFX = 1.0f;
inline constexpr const char* jumpSFX = "Jump";
inline constexpr const char* pickupCoinSFX = "Coin";
inline constexpr const char* explosionSFX = "Explosion";
// Each power-up says which it was: the slow-down winds down, the magnet zings up.
inline constexpr const char* pickupSlowDownSFX = "SlowDownPickup";
inline constexpr const char* pickupMagnetSFX = "MagnetPickup";
inline constexpr const char* reviveSFX = "Revive";
// The interface's sounds, played on the ball's source so the game-sound setting mutes them too.
inline constexpr const char* tapSFX = "Tap";
inline constexpr const char* buySFX = "Buy";
inline constexpr const char* speedUpSFX = "SpeedUp";
inline constexpr const char* newBestSFX = "NewBest";

// ---- Camera and sky ------------------------------------------------------------------------

// Behind and above the ball: far enough back to see two rows of hazards coming, high enough that
// the rolling ball sits in the lower half of the screen and a jump's apex (about 5 units) stays
// below the score.
inline constexpr Vec3 kCameraOffset{0, 5.5f, -10.0f};
// Tipped down a little more than the track's own slope.
inline constexpr float kCameraPitch = 12.0f;
// Before a run: closer and lower, with a plain lens, so the resting ball stands large above the
// menu's PLAY button and the track fills the portrait screen.
inline constexpr Vec3 kMenuCameraOffset{0, 3.4f, -7.5f};
inline constexpr float kMenuCameraPitch = 14.0f;
inline constexpr float kMenuCameraFov = 60.0f;
// The lens: this much vertically in wide windows; in narrow ones it widens to keep this much
// across, enough for both rails beside the ball (4 units out) with room for the lean into turns.
inline constexpr float kCameraVerticalFov = 62.0f;
inline constexpr float kCameraMinHorizontalFov = 56.0f;
// The ball's shadow: wide enough to show round the ball that hides its middle from the camera, dark
// enough to read on the dim trough, and at a jump's apex (5.5 over the surface) still about half
// as dark and a quarter wider, so the height shows.
inline constexpr float kShadowRadius = 0.9f;
inline constexpr float kShadowStrength = 0.95f;
inline constexpr float kShadowFadeHeight = 12.0f;
inline constexpr float kShadowSpread = 0.6f;
// The star sky turns slowly, a degree every second and a half.
inline constexpr float kSkyRotationSpeed = 0.7f;
// The warp streaks start this far ahead of the camera and fly past it.
inline constexpr Vec3 kWarpAhead{0, 0, 30};

// ---- Shop ----------------------------------------------------------------------------------

// What each ball costs, by ball number; ball 0 is owned from the start.
inline constexpr std::array<int, 8> ballPrices = {0, 100, 200, 350, 500, 750, 1000, 1500};
// The ball on show is twice the rolling ball's size, so its pattern reads on the shop screen.
inline constexpr float kShowcaseScale = 2.0f;
// The shop camera looks along +z at the ball on show from this far, and this far below it so
// the ball sits in the middle of the ring drawn around it, 80 reference units above the screen's
// centre: 80 / 960 of the half-height, times tan 20° (half the camera's 40° view), times 9.5.
inline constexpr float kShowcaseDistance = 9.5f;
inline constexpr float kShowcaseDrop = 0.288f;
// The balls on show turn slowly and unevenly: rates in degrees a frame, and how long a sweep of
// each axis lasts, in seconds.
inline constexpr float showcaseRotMin = 0.1f;
inline constexpr float showcaseRotMax = 0.6f;
inline constexpr float showcaseTimeMin = 2.0f;
inline constexpr float showcaseTimeMax = 5.0f;
// The splash shows for this long: a second of the logo, then its fade.
inline constexpr float kSplashTime = 2.5f;
// The link the menu's link button opens.
inline constexpr const char* kMoreLink = "https://github.com/topics/endless-runner";

// ---- Score and speed progression -----------------------------------------------------------

// Speed level at the start: 0.5 + 0.25 * 2 = one standard straight (20 units) per second.
inline constexpr float speedStart = 2.0f;
// A speed step every 10 counted seconds...
inline constexpr int cycleTime = 10;
// ...of a quarter level each, so the cap of 4.5 comes after about 100 seconds.
inline constexpr float incrementValue = 0.25f;
// The ball's spin per fixed step, rising a degree a step up to a blur.
inline constexpr float rotationStart = 15.0f;
inline constexpr float rotationIncrement = 1.0f;
inline constexpr float rotationLimit = 25.0f;
// Warp streaks: slow and sparse at first, faster and denser with each step.
inline constexpr float warpSpeedStartValue = 0.6f;
inline constexpr float warpSpeedIncrementValue = 0.1f;
inline constexpr int warpParticleCountStart = 40;
inline constexpr int warpParticleIncrement = 20;

// ---- Pickups and their layouts -------------------------------------------------------------

// Pickup markers stand where the ball's centre passes: its radius above the surface, and in the
// outer lanes the edge rise on top, since the ball climbs that much at full tilt. A coin then
// meets the ball full on instead of grazing it.
inline constexpr float kPickupHeight = kBallRadius;
// A coin is as big as the ball: easy to see, and two coins in neighbouring lanes never touch.
inline constexpr float kCoinRadius = 0.5f;
// Power-ups float yAdjustment (2) over their marker. With this reach the rolling ball, 2 below a
// power-up in its own lane, is within 1.75 + 0.5 of it and takes it; one in the next lane, 3.2
// away, stays out of reach.
inline constexpr float kPowerupRadius = 1.75f;
// A caught coin starts faster than the ball's top speed (about 0.55 units a frame at 60 frames a
// second) and gains a unit a frame per second of flight, so it never trails behind.
inline constexpr float magnetSpeedStart = 0.6f;
inline constexpr float magnetSpeedCoef = 1.0f;
// A flight across the magnet's reach takes about a quarter second; at this rate the coin has
// shrunk to half its size by then and visibly zips into the ball.
inline constexpr float scaleAdjustment = 2.0f;
// A power-up's look is a little over half its old size and hangs this far below its reach's
// centre, about a ball's height over the lane: it reads as something to roll into, and in the
// next lane it passes beside the camera instead of through it.
inline constexpr float kPowerupLookScale = 0.55f;
inline constexpr float kPowerupLookDrop = 1.0f;
// It shrinks and dims away from this depth in front of the camera (the ball is about 11 in
// front) and is gone at this one, before it could fill the picture.
inline constexpr float kPowerupFadeStart = 8.0f;
inline constexpr float kPowerupFadeEnd = 2.5f;
// A quarter turn a second: the power-ups catch the eye without blurring.
inline constexpr float powerupRotation = 90.0f;

// ---- What the player feels ---------------------------------------------------------------

// The power-up icons sit in a row under the coins, big enough to read at a glance and their
// rings' drain with them.
inline constexpr float kHudIconSize = 120;
inline constexpr Vec2 kHudIconFirst{100, 235};
// The new best's score counts up in this long, as its fanfare plays.
inline constexpr float kNewBestCountTime = 1.2f;

// ---- Rewarded videos ------------------------------------------------------------------------

// The revive offer's ring fills in five seconds: time to read the offer and reach for it, short
// enough that a player set on starting again is not kept looking at it.
inline constexpr float countTime = 5.0f;
// The free-run offer's glow swells a little faster than once a second, by up to 60 % either way:
// it catches the eye on the menu without flashing.
inline constexpr float kOfferPulseRate = 1.2f;
inline constexpr float kOfferPulseDepth = 0.6f;

}  // namespace rw::scene_values
