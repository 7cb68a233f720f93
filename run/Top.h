// The ball controller: the run's lifecycle and screen modes, following the track piece by piece,
// steering, the acceleration ramp, the spin and the jump.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/Behaviour.h"
#include "platform/GameObject.h"
#include "platform/Math.h"
#include "platform/Sequence.h"
#include "track/Towards.h"

namespace rw {

class Registry;

class Animator;
class AudioSource;
class Coins;
class CounterText;
class Image;
class MeshRenderer;
class ParticleSystem;
class Score;
class Slider;
class TrackManager2;

class Top : public Behaviour {
public:
    // ---- Scene links and screen groups
    GameObject* jumpButton = nullptr;
    GameObject* canvasSettings = nullptr;
    GameObject* canvasHighScore = nullptr;
    std::vector<GameObject*> canvasOthers;
    std::vector<GameObject*> canvasMenu;
    GameObject* canvasShop = nullptr;
    GameObject* canvasInGamePause = nullptr;
    GameObject* introCanvas = nullptr;
    Coins* coinScript = nullptr;
    Score* _score = nullptr;
    TrackManager2* trackManager = nullptr;
    CounterText* counterText = nullptr;
    Animator* animations = nullptr;
    AudioSource* _audioSource = nullptr;
    MeshRenderer* meshRenderer = nullptr;
    ParticleSystem* explosionParticles = nullptr;
    GameObject* adsManager = nullptr;
    Image* adBlockImage = nullptr;
    Slider* controlSlider = nullptr;
    GameObject* coinMagnet = nullptr;
    std::string jumpSFX, pickupCoinSFX, explosionSFX;
    // Sounds the player hears for the two power-ups and a revive (none when empty).
    std::string pickupSlowDownSFX, pickupMagnetSFX, reviveSFX;
    float volumeSFX = 1;

    // ---- Track following
    GameObject* right = nullptr;
    GameObject* middle = nullptr;
    GameObject* left = nullptr;
    // References to the generator's lists, which it extends in place.
    std::vector<ObjectRef>* tracks = nullptr;
    std::vector<Towards>* towards = nullptr;
    std::vector<Direction>* direction = nullptr;
    std::int32_t trackNo = 0;
    float counter = 0;
    float speedCoef = 1;
    float virajHizi = 1;
    float timeMultiplierCoef = 0;
    float rotationSpeed = 15;
    std::int32_t continueTrackCount = 50;
    std::int32_t passedTrackCycle = 0;
    std::int32_t passedTrackedCount = 0;
    Vec3 target{};
    float xTarget = 0, yTarget = 0, zTarget = 0;
    float dummy = 0;

    // ---- Steering
    float gyroInput = 0;
    bool isGyroEnabled = false;
    float gyroSensitivity = 0;
    float gyroLowerSensitivity = 1;
    float incrementCoef = 1.2f;
    float smoothSpeed = 5;
    float yumusatma = 0.01f;

    // ---- Jump
    bool isJumping = false;
    bool isJumpSoundOn = true;
    float altitude = 0;
    float currentJumpVelocity = 0;
    float jumpVelocity = 0;
    float maxJumpVelocity = 10;
    float minJumpVelocity = 1;
    float gravity = 10;
    float bounciness = 0.6f;

    // ---- Run state
    bool isGamePlaying = false;
    bool isSpeedingUp = false;
    bool isDead = false;
    bool invulnerable = false;
    bool isRewarded = false;
    float speedingUpTimer = 0;
    float speedingUpDummyTimer = 0;

    // ---- Power-ups
    bool doubleCoin = false;
    bool isMagnetOn = false;
    bool isSlowdownOn = false;
    float magnetEffectTime = 4;
    float slowDownEffectTime = 4;
    float slowDownCoef = 1;
    float slowDownEffectTimer = 0;
    float slowdownRate = 0.5f;
    // Game time at which each power-up's timer last started, for the display of the time left;
    // nothing in the run reads them.
    double slowDownTimerStart = 0;
    double magnetTimerStart = 0;

    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
    // What the ball's trigger volume touches: coins, power-ups, or death.
    void OnTriggerEnter(GameObject& other) override;

    // Screen modes and the run's lifecycle.
    void StartGame();
    void InMenuScene();
    void InSettingsScene();
    void InShopScene();
    void InIntroScene();
    void PauseGame();
    void ContinueGame();
    void Dead();
    void Resurrect();

    // Track following.
    void Movement();
    void DoSwitch();
    void ArrangeCameraAnim();
    void NextTrackPieces();
    void GetTrack(std::vector<ObjectRef>& _tracks, std::vector<Towards>& _towards,
                  std::vector<Direction>& _directions);
    void SetSpeed(float _speedCoef, float _rotation);
    // How much track time a piece of that kind lasts at the current speed; known is false (and
    // the result infinite) for a kind the ball cannot follow.
    float Duration(Towards kind, bool& known) const;

    // Steering, ramp and jump.
    void SetGyroSettings();
    void SpeedingUp(float seconds);
    void Buttons();
    void Jump();
    void JumpButtonPressed();

    // Power-ups.
    void PowerUp(const std::string& powerUpType, float amount, float _time);
    void SlowDownStarted(float amount, float _time);
    void MagnetStarted(float _time);
    void SlowDownEffect();
    void IsDoubleCoinEnabled(bool isEnabled) { doubleCoin = isEnabled; }

    // Where the parked magnet volume waits while the magnet is off.
    static constexpr Vec3 kMagnetParking{100, 100, 100};

private:
    void TurnOffAllCanvas();
    Sequence GameStartProcess();
    Sequence DeadMenuDelay(float seconds);
    Sequence StartCooldown();
    Sequence SlowDownTimer(float seconds);
    Sequence MagnetTimer(float seconds);
    void StartSlowDownTimer();
    void StartMagnetTimer();
    void PlaySound(const std::string& clip);

    // Places middle on piece n at the current counter.
    void PlaceMiddle(int n);
    // Piece n's camera bools, then either leaving it (true: the counter reached its duration and
    // the excess carries on) or placing middle on it.
    bool StepOnPiece(int n);
    void PlaceBall();
    void SetStraightAnim();
    void SpinBall(float degrees);
    void UpdateSteering(float dt);
    // Whether the lists reach piece n + 1; logs once when they do not.
    bool TrackReaches(int n);

    float magnetTime_ = 4;
    float slowDownTime_ = 4;
    SequenceId magnetTimer_ = 0;
    SequenceId slowDownTimer_ = 0;
    bool reportedShortTrack_ = false;
};

// Top's fields and operations, for the snapshot and the script.
void RegisterTop(Registry& registry);

}  // namespace rw
