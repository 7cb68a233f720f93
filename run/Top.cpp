/*
 * Moves the ball along the track and runs its jump, steering, power-ups, death and revival.
 * FixedUpdate drives it: a time counter grows, Movement turns it into a place between two
 * neighbouring track pieces, and PlaceBall shifts the ball off that middle line by the steering
 * and the jump height. The flags isGamePlaying, isDead and isSpeedingUp decide which of these run,
 * and the screen methods set them while switching canvases. Waits, such as the start ramp and the
 * power-up times, are sequences, which Dead stops. GetTrack has to hand over the track lists
 * before the ball can move.
 */
#include "run/Top.h"

#include <cmath>
#include <limits>

#include "ads/ReviveCountDown.h"
#include "pickups/Coins.h"
#include "platform/DetMath.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/audio/AudioSource.h"
#include "platform/render/Components.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "run/RunOperation.h"
#include "scoring/HighScoreShowCurrentCoins.h"
#include "scoring/Score.h"
#include "track/TrackManager2.h"
#include "ui/CoreButtonHandler.h"
#include "ui/CounterText.h"
#include "ui/GameRestarter.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

// Tells the run's journal, when one listens.
void Note(Engine& engine, RunOperation operation) {
    if (OperationJournal* journal = engine.journal()) journal->Note(static_cast<int>(operation));
}

// The smallest positive float: PlaceBall takes the right edge for steering above it and the left
// one for zero. At zero the edge has no weight, so the choice does not show.
constexpr float kEpsilon = std::numeric_limits<float>::denorm_min();
// A bounce whose arc ends exactly on the lane (the launch at 10 and at 6 with a 0.02 s step) comes
// out a rounding error above it in float; without some slack that landing is seen a step late,
// deep below the lane, and the next launch never climbs out of it.
constexpr float kLandingSlack = 1e-4f;
constexpr float kHalfPi = 1.57079632679f;
// Keeps the tilt reading short of the edge: 0.95 of a quarter turn is 85.5 degrees in PlaceBall,
// which puts the ball about 0.997 of the way sideways and 0.92 of the way to the edge's height.
constexpr float kTiltLimit = 0.95f;

void Show(const std::vector<GameObject*>& group, bool on) {
    for (GameObject* o : group) Show(o, on);
}

// Depends on the numbers given to Towards: kinds 2 to 7 run in a straight line, and PlaceMiddle
// bends any other kind it has a length for. A new straight kind needs a number in this range and a
// length in Duration.
bool IsStraightLike(Towards k) {
    auto v = static_cast<std::int32_t>(k);
    return v >= 2 && v <= 7;
}

}  // namespace

// ---- Set-up -----------------------------------------------------------------------------------

void Top::Awake() {
    engine().display().vSyncCount = 0;
    engine().display().targetFrameRate = 60;

    Scene& s = scene();
    jumpButton = s.FindWithTag("SkorVeZıplama");
    isGamePlaying = false;
    canvasSettings = s.FindWithTag("Settings");
    canvasHighScore = s.FindWithTag("HighScore");
    canvasOthers = s.FindGameObjectsWithTag("CanvasOthers");
    canvasMenu = s.FindGameObjectsWithTag("Menu");
    canvasShop = s.FindWithTag("Shop");
    canvasInGamePause = s.FindWithTag("InGamePause");

    coinScript = s.FindObjectOfType<Coins>();
    _score = s.FindObjectOfType<Score>();
    animations = gameObject().GetComponent<Animator>();
    trackManager = s.FindObjectOfType<TrackManager2>();
    counterText = s.FindObjectOfType<CounterText>();

    // A scene without these cannot run; say which ones are missing once, here.
    struct Link {
        const char* name;
        const void* ptr;
    };
    // The middle, left and right objects are not looked up above, so they must be set before Awake
    // runs. The coins, the animator and the counter text are not listed, as each use of them
    // checks for null.
    const Link required[] = {{"SkorVeZıplama", jumpButton},
                             {"Settings", canvasSettings},
                             {"HighScore", canvasHighScore},
                             {"Shop", canvasShop},
                             {"InGamePause", canvasInGamePause},
                             {"Score", _score},
                             {"TrackManager2", trackManager},
                             {"middle", middle},
                             {"left", left},
                             {"right", right}};
    for (const Link& l : required)
        if (!l.ptr) log::Error("the ball found no ", l.name, " in the scene");
}

void Top::Start() {
    _audioSource = gameObject().GetComponent<AudioSource>();
    meshRenderer = gameObject().GetComponent<MeshRenderer>();
    input().SetGyroEnabled(true);
    rotationSpeed = 15;
    jumpVelocity = maxJumpVelocity;
    currentJumpVelocity = maxJumpVelocity;

    // Comes after the spin and jump values are set, so that a run begun by the button's handler
    // finds them ready.
    if (auto* restarter = scene().FindObjectOfType<GameRestarter>(true)) {
        bool restarting = false;
        restarter->IsGameRestarting(restarting);
        if (restarting)
            if (auto* handler = scene().FindObjectOfType<CoreButtonHandler>(true))
                handler->StartGameButton();
    }
}

// ---- Screen modes -----------------------------------------------------------------------------

void Top::TurnOffAllCanvas() {
    // The methods that switch screens call this first and then show what they need. A new screen
    // has to be hidden here too, or it stays up behind the next one.
    Show(canvasOthers, false);
    Show(canvasSettings, false);
    Show(canvasHighScore, false);
    Show(introCanvas, false);
    Show(canvasMenu, false);
    Show(canvasShop, false);
    Show(jumpButton, false);
    Show(canvasInGamePause, false);
}

void Top::InMenuScene() {
    isGamePlaying = false;
    isSpeedingUp = false;
    TurnOffAllCanvas();
    Show(canvasMenu, true);
    if (_score) _score->Dead(true);
    // Puts the ball at the start of the piece it is on, centred and on the ground; trackNo is left
    // alone. Movement is called by hand because FixedUpdate does not call it while isGamePlaying
    // is false.
    counter = altitude = gyroInput = 0;
    SpinBall(15);
    Movement();
}

void Top::InSettingsScene() {
    TurnOffAllCanvas();
    Show(canvasSettings, true);
}

void Top::InShopScene() {
    TurnOffAllCanvas();
    Show(canvasShop, true);
}

void Top::InIntroScene() {
    TurnOffAllCanvas();
    Show(introCanvas, true);
}

void Top::StartGame() {
    Note(engine(), RunOperation::Start);
    // These two calls only store how long each power-up will last. The timers start at a pickup,
    // or again at a revive.
    MagnetStarted(magnetEffectTime);
    SlowDownStarted(0, slowDownEffectTime);
    SetGyroSettings();
    isGamePlaying = true;
    isSpeedingUp = true;
    TurnOffAllCanvas();
    Show(canvasOthers, true);
    Show(canvasInGamePause, true);
    // Started after the pause canvas is shown, because the sequence hides that canvas until the
    // ramp is over. The other way round, it would stay visible through the ramp.
    StartSequence(GameStartProcess());
    Show(jumpButton, true);
}

Sequence Top::GameStartProcess() {
    prefs().SetInt(prefkeys::kIsGameNew, 1);
    if (_score) _score->Dead(true);
    counter = altitude = gyroInput = 0;
    SpinBall(15);
    Movement();
    isSpeedingUp = true;
    Show(canvasInGamePause, false);

    // Must match the 3 that FixedUpdate gives SpeedingUp, so that the ramp reaches full speed just
    // as the normal step takes over. After only 2 seconds the speed would leap from about 0.3 of
    // full, which is 2/3 cubed, to all of it.
    co_await WaitForSeconds(3);

    Show(canvasInGamePause, true);
    isSpeedingUp = false;
    speedingUpDummyTimer = 0;
    if (_score) _score->Dead(false);
    Show(introCanvas, false);
}

void Top::PauseGame() {
    Note(engine(), RunOperation::Pause);
    TurnOffAllCanvas();
    Show(canvasSettings, true);
    // Pausing borrows isDead: FixedUpdate then skips steering, movement and the jump, while
    // counter, altitude and the jump speeds keep their values. ContinueGame clears it, and the
    // ball goes on from the same place, in mid-air if it was jumping.
    isDead = true;
    if (_score) _score->Dead(true);
}

void Top::ContinueGame() {
    Note(engine(), RunOperation::Continue);
    if (meshRenderer) meshRenderer->enabled = true;
    invulnerable = false;
    TurnOffAllCanvas();
    Show(canvasOthers, true);
    Show(jumpButton, true);
    if (counterText) counterText->gameObject().SetActive(true);
    // Read again because the pause shows the settings screen, where the steering may have been
    // changed.
    SetGyroSettings();
    isDead = false;
    Show(canvasInGamePause, true);
    isSpeedingUp = false;
    invulnerable = false;
    if (_score) _score->Dead(false);
}

void Top::Dead() {
    Note(engine(), RunOperation::Death);
    // Has to come before DeadMenuDelay is started, or it would stop that as well. It also cuts off
    // a ramp that is under way, so the ramp's flag and timer are reset here instead of at the end
    // of its sequence.
    StopAllSequences();
    isSpeedingUp = false;
    Show(canvasInGamePause, false);
    speedingUpDummyTimer = 0;
    isDead = true;
    if (_score) _score->Dead(true);
    if (explosionParticles) explosionParticles->Play();
    if (meshRenderer) meshRenderer->enabled = false;
    StartSequence(DeadMenuDelay(1));
    if (isRewarded && adsManager) adsManager->SetActive(false);
}

Sequence Top::DeadMenuDelay(float seconds) {
    co_await WaitForSeconds(seconds);
    TurnOffAllCanvas();
    if (adBlockImage) adBlockImage->color = {0, 0, 0, isRewarded ? 1.0f : 0.0f};
    Show(canvasHighScore, true);
    if (auto* coins = scene().FindObjectOfType<HighScoreShowCurrentCoins>(true))
        coins->ShowSessionCoins();
    auto* revive = scene().FindObjectOfType<ReviveCountDown>(true);
    // A run gets one countdown to a revive: Resurrect sets isRewarded and no method here clears
    // it, so the next death disables the button and stops the countdown.
    if (isRewarded) {
        if (adsManager)
            if (auto* button = adsManager->GetComponent<Button>()) button->interactable = false;
        if (revive) revive->StopCountdown();
    } else {
        if (revive) revive->StartCountdown();
    }
}

void Top::Resurrect() {
    Note(engine(), RunOperation::Revive);
    if (meshRenderer) meshRenderer->enabled = true;
    // trackNo and counter are kept, so the ball comes back where it died, possibly still touching
    // what killed it. StartCooldown takes the protection away once its ramp is over.
    invulnerable = true;
    TurnOffAllCanvas();
    Show(canvasInGamePause, true);
    Show(canvasOthers, true);
    Show(jumpButton, true);
    if (counterText) counterText->gameObject().SetActive(true);
    StartSequence(StartCooldown());
    if (counterText) StartSequence(counterText->CountDown());
    isRewarded = true;
    // Death stopped the power-up timers but left their effects on; give each its full time again
    // rather than letting it last the rest of the run.
    if (isSlowdownOn) StartSlowDownTimer();
    if (isMagnetOn) StartMagnetTimer();
    PlaySound(reviveSFX);
}

Sequence Top::StartCooldown() {
    // With isDead cleared and isSpeedingUp set, FixedUpdate steers and places the ball again, but
    // counter grows only through SpeedingUp, so the ball gathers speed from rest.
    isDead = false;
    isSpeedingUp = true;
    Show(canvasInGamePause, false);
    isJumpSoundOn = true;

    co_await WaitForSeconds(3);

    Show(canvasInGamePause, true);
    isJumpSoundOn = true;
    if (_score) _score->Dead(false);
    isSpeedingUp = false;
    speedingUpDummyTimer = 0;
    invulnerable = false;
}

// ---- Track following --------------------------------------------------------------------------

void Top::GetTrack(std::vector<ObjectRef>& _tracks, std::vector<Towards>& _towards,
                   std::vector<Direction>& _directions) {
    // Keeps the addresses of the caller's lists, not copies. Pieces appended later are seen
    // without another call, and the lists must live as long as the ball uses them.
    tracks = &_tracks;
    towards = &_towards;
    direction = &_directions;
}

void Top::SetSpeed(float _speedCoef, float _rotation) {
    timeMultiplierCoef = _speedCoef;
    rotationSpeed = _rotation;
}

float Top::Duration(Towards kind, bool& known) const {
    known = true;
    // Lengths are in units of counter, not seconds, and speedCoef must be above zero. With
    // speedCoef 2 a Straight lasts 0.5 and a StraightLong 1.5. Callers have to look at known
    // before they use the result.
    const float unit = 1.0f / speedCoef;
    switch (kind) {
        case Towards::TurnLeft:
        case Towards::TurnRight:
            return unit * virajHizi;
        case Towards::Straight:
            return unit * 1.0f;
        case Towards::ObstacleTop:
            return unit * 0.0499f;
        case Towards::Lava:
            return unit * 0.1996f;
        case Towards::ObstacleBot:
            return unit * 0.0998f;
        case Towards::StraightMid:
            return unit * 2.0f;
        case Towards::StraightLong:
            return unit * 3.0f;
    }
    known = false;
    return std::numeric_limits<float>::infinity();
}

bool Top::TrackReaches(int n) {
    // The tracks list needs one more entry than the others, because piece n is drawn from its own
    // position to that of n + 1. The test for a negative n comes before the casts, which would
    // turn it into a huge index.
    bool ok =
        tracks && towards && direction && n >= 0 && static_cast<size_t>(n) + 1 < tracks->size() &&
        static_cast<size_t>(n) < towards->size() && static_cast<size_t>(n) < direction->size() &&
        (*tracks)[static_cast<size_t>(n)] && (*tracks)[static_cast<size_t>(n) + 1];
    if (!ok && !reportedShortTrack_) {
        // The extension schedule keeps the lists ahead of the ball; if they ever fall short the
        // ball waits where it is rather than reading past the end.
        log::Error("track ends before piece ", n + 1, "; the ball holds its place");
        reportedShortTrack_ = true;
    }
    // Lets a later shortfall be logged again, while one that lasts many steps is logged once.
    if (ok) reportedShortTrack_ = false;
    return ok;
}

void Top::SetStraightAnim() {
    if (!animations) return;
    animations->SetBool("Mid", true);
    animations->SetBool("TurnLeft", false);
    animations->SetBool("TurnRight", false);
}

void Top::ArrangeCameraAnim() {
    // Runs just after trackNo has moved on, so the new piece may lie past the end of the list.
    if (!towards || static_cast<size_t>(trackNo) >= towards->size()) return;
    Towards kind = (*towards)[static_cast<size_t>(trackNo)];
    if (kind == Towards::TurnLeft) {
        if (animations) {
            animations->SetBool("TurnLeft", true);
            animations->SetBool("TurnRight", false);
            animations->SetBool("Mid", false);
        }
    } else if (kind == Towards::TurnRight) {
        if (animations) {
            animations->SetBool("TurnRight", true);
            animations->SetBool("TurnLeft", false);
            animations->SetBool("Mid", false);
        }
    } else if (IsStraightLike(kind)) {
        SetStraightAnim();
    } else {
        log::Error("error");
    }
}

// Reads the lists and middle without checking them: TrackReaches(n) must have returned true, and
// Movement must have found middle.
void Top::PlaceMiddle(int n) {
    const auto k = static_cast<size_t>(n);
    Towards kind = (*towards)[k];
    Direction heading = (*direction)[k];
    bool known = false;
    float duration = Duration(kind, known);
    if (!known) {
        log::Error("error");
        return;
    }
    // The share of the piece already covered: counter 0.5 in a piece of length 2 gives 0.25.
    float t = Clamp01(counter / duration);
    Vec3 p0 = (*tracks)[k]->transform().position();
    Vec3 p1 = (*tracks)[k + 1]->transform().position();
    Transform& m = middle->transform();

    if (IsStraightLike(kind)) {
        m.SetPosition(p0 + (p1 - p0) * t);
        if (auto yaw = YawOf(heading))
            m.SetEulerAngles({10, *yaw, 0});
        else
            log::Error("error");
        return;
    }

    // A turn follows a quarter ellipse. The axis of heading, the way the ball leaves, starts
    // slowly and the other axis starts fast. Halfway from (0, 0) to (10, 10) in x and z, heading
    // PosX, the ball is at x 2.93 and z 7.07. Keep to det:: here: the standard sine and cosine may
    // differ in the last bits between platforms, and the ball's position goes into the run's hash.
    float eIn = Clamp01(1 - det::Cos(t * kHalfPi));
    float eOut = Clamp01(det::Sin(t * kHalfPi));
    bool alongX = heading == Direction::PosX || heading == Direction::NegX;
    float wx = alongX ? eIn : eOut;
    float wz = alongX ? eOut : eIn;
    m.SetPosition({Lerp(p0.x, p1.x, wx), Lerp(p0.y, p1.y, t), Lerp(p0.z, p1.z, wz)});

    bool leftTurn = kind == Towards::TurnLeft;
    float yaw;
    // Left and right turns with the same heading start facing opposite ways and end facing the
    // same way: for PosX, a left turn goes from 180 to 90 and a right turn from 0 to 90.
    switch (heading) {
        case Direction::PosX:
            yaw = leftTurn ? 180 - 90 * t : 90 * t;
            break;
        case Direction::PosZ:
            yaw = leftTurn ? 90 - 90 * t : -90 + 90 * t;
            break;
        case Direction::NegX:
            yaw = leftTurn ? -90 * t : 180 + 90 * t;
            break;
        case Direction::NegZ:
            yaw = leftTurn ? 270 - 90 * t : 90 + 90 * t;
            break;
        default:
            log::Error("error");
            return;
    }
    m.SetEulerAngles({10, yaw, 0});
}

void Top::PlaceBall() {
    if (!middle || !left || !right) return;
    GameObject* edge = gyroInput > kEpsilon ? right : left;
    target = edge->transform().position();
    // Once the launch speed is this low the bounces are over, but Jump resets it only later in the
    // step. Without this line the height left from the last landing would show for one step.
    if (jumpVelocity <= minJumpVelocity) altitude = 0;
    // The ball swings on an arc from the middle line to the edge. Steering of 0.5 is 45 degrees,
    // which takes it 0.707 of the way sideways but only 0.293 of the way to the edge's height.
    float theta = std::abs(gyroInput) * kHalfPi;
    Vec3 m = middle->transform().position();
    yTarget = Lerp(m.y, target.y, 1 - det::Cos(theta)) + dummy + altitude;
    xTarget = Lerp(m.x, target.x, det::Sin(theta));
    zTarget = Lerp(m.z, target.z, det::Sin(theta));
    transform().SetPosition({xTarget, yTarget, zTarget});
}

bool Top::StepOnPiece(int n) {
    Towards kind = (*towards)[static_cast<size_t>(n)];
    if (IsStraightLike(kind)) SetStraightAnim();
    bool known = false;
    float duration = Duration(kind, known);
    if (known && counter >= duration) {
        // Carries the excess into the next piece, so no time is lost at a joint: counter 1.03 at
        // the end of a piece of length 1 starts the next at 0.03. The middle is not placed in this
        // case; that is left to the caller.
        counter -= duration;
        trackNo = n + 1;
        ArrangeCameraAnim();
        return true;
    }
    PlaceMiddle(n);
    return false;
}

void Top::Movement() {
    const int n = trackNo;
    log::Info(n);
    // When the track falls short nothing is moved, not even the ball's height or sideways place.
    if (!middle || !TrackReaches(n)) return;
    if (StepOnPiece(n)) DoSwitch();
    PlaceBall();
}

void Top::DoSwitch() {
    // Taken before StepOnPiece can raise trackNo, so the ObstacleBot test looks at the piece just
    // skipped, not the one after it. With speedCoef 1, a carried 0.11 outlasts that obstacle's
    // 0.0998 and leaves about 0.01 for the next piece.
    const int n = trackNo;
    // A carried excess that covers this whole piece as well skips it; past an obstacle the next
    // piece is placed in the same step.
    if (TrackReaches(n) && StepOnPiece(n) &&
        (*towards)[static_cast<size_t>(n)] == Towards::ObstacleBot)
        DoSwitch();
    PlaceBall();
}

void Top::NextTrackPieces() {
    // Counts pieces since the last extension, at most one extension a step. If continueTrackCount
    // were 20, the track would grow when trackNo reaches 24 (25 - 0 >= 25) and next at 44 (45 - 20
    // >= 25).
    int p = trackNo + 1 - continueTrackCount * passedTrackCycle;
    passedTrackedCount = p;
    if (p >= continueTrackCount + 5) {
        ++passedTrackCycle;
        if (trackManager) trackManager->ExtandTrack();
    }
}

// ---- Fixed step: steering, ramp, spin, jump ---------------------------------------------------

void Top::SpinBall(float degrees) {
    if (!middle) return;
    // The axis is the middle's, in world space, so the ball rolls along the lane whichever way its
    // own axes have turned.
    transform().Rotate(middle->transform().right(), degrees, Space::World);
}

// The order matters. The slowdown factor is updated before counter uses it, the track is extended
// before the ball advances, and steering is read before Movement places the ball. Jump comes last,
// so the height it works out is seen in the next step.
void Top::FixedUpdate() {
    const float dt = time().deltaTime;
    if (isSlowdownOn) SlowDownEffect();
    if (coinMagnet)
        coinMagnet->transform().SetPosition(isMagnetOn ? transform().position() : kMagnetParking);
    NextTrackPieces();
    if (isSpeedingUp) SpeedingUp(3);
    if (!isDead) {
        if (!isSpeedingUp && isGamePlaying) {
            // With a step of 0.02 and slowDownCoef 1, a timeMultiplierCoef of 2 adds 0.02 and one
            // of 4 adds 0.03: doubling the multiplier does not double the speed.
            counter += slowDownCoef * (dt * (timeMultiplierCoef * 0.25f + 0.5f));
            SpinBall(rotationSpeed);
        }
        if (!isDead && isGamePlaying) {
            UpdateSteering(dt);
            Movement();
        }
    }
    Buttons();
    if (isJumping && !isDead && isGamePlaying) Jump();
}

void Top::UpdateSteering(float dt) {
    float reading, rate;
    if (isGyroEnabled) {
        float x = input().acceleration().x;
        reading = Clamp(x * incrementCoef * gyroSensitivity, -kTiltLimit, kTiltLimit);
        rate = smoothSpeed * dt * gyroLowerSensitivity;
    } else {
        reading = controlSlider ? controlSlider->value() : 0.0f;
        rate = yumusatma * dt;
    }
    // Closes a share of the gap each step, which smooths out jitter. From 0 towards a reading of
    // 0.8 at rate 0.1, the steering goes to 0.08, then 0.152. A missing slider reads as 0, the
    // centre.
    gyroInput = Lerp(gyroInput, reading, rate);
}

void Top::SetGyroSettings() {
    KeyValueStore& store = prefs();
    isGyroEnabled = prefreads::GyroEnabled(store);

    if (const std::optional<float> stored = prefreads::GyroSensitivity(store)) {
        float s = *stored + 0.5f;
        // One of the two factors is always 1. A stored 0.2 becomes 0.7 and slows how fast the
        // steering follows; a stored 1.0 becomes 1.5 and enlarges the reading instead.
        if (s < 1) {
            gyroLowerSensitivity = s;
            gyroSensitivity = 1;
        } else {
            gyroSensitivity = s;
            gyroLowerSensitivity = 1;
        }
    } else {
        // Stores the default and sets what a stored 1.0 would give, so this run and the next steer
        // alike.
        store.SetFloat(prefkeys::kGyroSensitivity, 1.0f);
        gyroSensitivity = 1.5f;
        gyroLowerSensitivity = 1;
    }
}

void Top::SpeedingUp(float seconds) {
    const float dt = time().deltaTime;
    float a = speedingUpDummyTimer / speedCoef;
    SpinBall(Lerp(0.0f, 15.0f, a * a * a));
    speedingUpDummyTimer += dt;
    float ramp = speedingUpDummyTimer / seconds;
    // Cubed for a gentle start: halfway through the ramp the ball has 0.125 of its full speed. The
    // timer must be 0 when a ramp begins, which is why the sequences that end one, and Dead, clear
    // it.
    speedingUpTimer = Lerp(0.0f, 1.0f, ramp * ramp * ramp);
    counter += slowDownCoef * ((dt * speedingUpTimer) * (timeMultiplierCoef * 0.25f + 0.5f));
}

void Top::Buttons() {
    if (input().GetKeyDown(Key::Space)) isJumping = true;
    if (input().GetKeyDown(Key::P)) prefs().DeleteKey(prefkeys::kIsGameNew);
}

void Top::JumpButtonPressed() {
    Note(engine(), RunOperation::Jump);
    isJumping = true;
    // A press in mid-air changes nothing in the arc, as isJumping is already true, and stays
    // silent until Jump has finished the bounces and set this flag again.
    if (isJumpSoundOn) {
        if (_audioSource) _audioSource->PlayOneShot(jumpSFX, volumeSFX);
        isJumpSoundOn = false;
    }
}

void Top::Jump() {
    const float dt = time().deltaTime;
    // The step after the last bounce: everything goes back to full strength for the next press.
    // The bounces end only if bounciness is below 1.
    if (jumpVelocity <= minJumpVelocity) {
        isJumping = false;
        isJumpSoundOn = true;
        currentJumpVelocity = maxJumpVelocity;
        altitude = 0;
        jumpVelocity = maxJumpVelocity;
        return;
    }
    altitude += currentJumpVelocity * dt;
    currentJumpVelocity -= gravity * dt;
    // Landing relaunches the ball at a reduced speed: from 10 with a bounciness of 0.6, the
    // launches go 10, 6, 3.6 and so on until minJumpVelocity is reached.
    if (altitude <= kLandingSlack) {
        jumpVelocity *= bounciness;
        currentJumpVelocity = jumpVelocity;
    }
}

// ---- Power-ups --------------------------------------------------------------------------------

void Top::SlowDownStarted(float /*amount: unused*/, float _time) {
    slowDownTime_ = _time;
}

void Top::MagnetStarted(float _time) {
    magnetTime_ = _time;
}

Sequence Top::SlowDownTimer(float seconds) {
    co_await WaitForSeconds(seconds);
    isSlowdownOn = false;
    // FixedUpdate stops updating the factor once the flag is off, so without this the ball could
    // stay a little slow for good.
    slowDownCoef = 1;
    slowDownEffectTimer = 0;
}

Sequence Top::MagnetTimer(float seconds) {
    co_await WaitForSeconds(seconds);
    isMagnetOn = false;
}

void Top::PowerUp(const std::string& powerUpType, float /*amount*/, float /*_time*/) {
    // Each pickup starts its timer afresh, so the effect lasts its full time from the latest one.
    if (powerUpType == "Slowdown") {
        // The old timer would otherwise cut the new effect short: with 5 seconds each, pickups at
        // 0 and 3 would end at 5 instead of 8.
        if (isSlowdownOn) StopSequence(slowDownTimer_);
        slowDownEffectTimer = 0;
        isSlowdownOn = true;
        StartSlowDownTimer();
    } else if (powerUpType == "Magnet") {
        if (isMagnetOn) StopSequence(magnetTimer_);
        isMagnetOn = true;
        StartMagnetTimer();
    }
}

void Top::StartSlowDownTimer() {
    slowDownTimerStart = time().time;
    slowDownTimer_ = StartSequence(SlowDownTimer(slowDownTime_));
}

void Top::StartMagnetTimer() {
    magnetTimerStart = time().time;
    magnetTimer_ = StartSequence(MagnetTimer(magnetTime_));
}

void Top::PlaySound(const std::string& clip) {
    if (_audioSource && !clip.empty()) _audioSource->PlayOneShot(clip, volumeSFX);
}

void Top::OnTriggerEnter(GameObject& other) {
    // The three pickup tags are collected even while the ball is invulnerable. Anything else,
    // untagged objects included, counts as an obstacle, so a new harmless trigger needs its own
    // branch.
    if (other.CompareTag("Coin")) {
        if (coinScript) coinScript->AddCoin(doubleCoin ? 2 : 1);
        if (_audioSource) _audioSource->PlayOneShot(pickupCoinSFX, volumeSFX);
        scene().Destroy(other);
    } else if (other.CompareTag("SlowDown")) {
        PowerUp("Slowdown", 0, 0);
        PlaySound(pickupSlowDownSFX);
        scene().Destroy(other);
    } else if (other.CompareTag("CoinMagnet")) {
        PowerUp("Magnet", 0, 0);
        PlaySound(pickupMagnetSFX);
        scene().Destroy(other);
    } else {
        // Leaves before the Mine is destroyed, so an invulnerable ball passes through it and it
        // stays in place.
        if (invulnerable) return;
        if (_audioSource) _audioSource->PlayOneShot(explosionSFX, volumeSFX);
        Dead();
        if (other.CompareTag("Mine")) scene().Destroy(other);
    }
}

void Top::SlowDownEffect() {
    slowDownEffectTimer += time().deltaTime;
    // Speed creeps back over the effect: from a slowdownRate of 0.5 over 4 seconds, the factor is
    // 0.75 after 2. StartGame gives the timer this same length, so both end together.
    slowDownCoef = Lerp(slowdownRate, 1.0f, slowDownEffectTimer / slowDownEffectTime);
}

namespace {

bool AnyShown(const Scene& scene, const char* tag) {
    // Several objects can share a tag; one that is active along with its parents is enough.
    for (GameObject* o : scene.FindGameObjectsWithTag(tag, true))
        if (o->activeInHierarchy()) return true;
    return false;
}

}  // namespace

void RegisterTop(Registry& r) {
    // The strings are names of their own, apart from the C++ members: renaming a member leaves
    // them as they are, and changing a string breaks whatever looks it up.
    r.Class<Top>("Top")
        .Operation("StartGame", &Top::StartGame)
        .Operation("InMenuScene", &Top::InMenuScene)
        .Operation("InSettingsScene", &Top::InSettingsScene)
        .Operation("InShopScene", &Top::InShopScene)
        .Operation("InIntroScene", &Top::InIntroScene)
        .Operation("PauseGame", &Top::PauseGame)
        .Operation("ContinueGame", &Top::ContinueGame)
        .Operation("Dead", &Top::Dead)
        .Operation("Resurrect", &Top::Resurrect)
        .Operation("JumpButtonPressed", &Top::JumpButtonPressed)
        .Field("isGamePlaying", &Top::isGamePlaying)
        .Field("isSpeedingUp", &Top::isSpeedingUp)
        .Field("isDead", &Top::isDead)
        .Field("invulnerable", &Top::invulnerable)
        .Field("isRewarded", &Top::isRewarded)
        .Field("trackNo", &Top::trackNo)
        .Field("counter", &Top::counter)
        .Field("speedCoef", &Top::speedCoef)
        .Field("timeMultiplierCoef", &Top::timeMultiplierCoef)
        .Field("rotationSpeed", &Top::rotationSpeed)
        .Field("gyroInput", &Top::gyroInput)
        .Field("isGyroEnabled", &Top::isGyroEnabled)
        .Field("gyroSensitivity", &Top::gyroSensitivity)
        .Field("gyroLowerSensitivity", &Top::gyroLowerSensitivity)
        .Field("isJumping", &Top::isJumping)
        .Field("isJumpSoundOn", &Top::isJumpSoundOn)
        .Field("altitude", &Top::altitude)
        .Field("jumpVelocity", &Top::jumpVelocity)
        .Field("currentJumpVelocity", &Top::currentJumpVelocity)
        .Field("speedingUpTimer", &Top::speedingUpTimer)
        .Field("speedingUpDummyTimer", &Top::speedingUpDummyTimer)
        .Field("slowDownCoef", &Top::slowDownCoef)
        .Field("isMagnetOn", &Top::isMagnetOn)
        .Field("isSlowdownOn", &Top::isSlowdownOn)
        .Field("doubleCoin", &Top::doubleCoin)
        .Field("passedTrackCycle", &Top::passedTrackCycle)
        .Computed("ball", [](const Top& t) { return t.transform().position(); })
        .Computed("middle",
                  [](const Top& t) { return t.middle ? t.middle->transform().position() : Vec3{}; })
        .Computed(
            "middleEuler",
            [](const Top& t) { return t.middle ? t.middle->transform().eulerAngles() : Vec3{}; })
        .Snapshot([](const Top& t, JsonWriter& json) {
            const Scene& scene = t.scene();
            json.Key("screens").BeginObject();
            for (const char* tag : {"Menu", "Settings", "Shop", "HighScore", "InGamePause",
                                    "CanvasOthers", "SkorVeZıplama"})
                json.Field(tag, AnyShown(scene, tag));
            // Reached through a pointer and not by tag, so it is written apart from the loop and
            // reads false when unset.
            json.Field("Intro", t.introCanvas && t.introCanvas->activeInHierarchy());
            json.EndObject();
        });
}

}  // namespace rw
