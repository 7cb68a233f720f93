/*
 * Folds the values that decide how a run goes on into one 32-bit number, so two plays of the same
 * run can be compared cheaply. HashRunState finds the ball, the score and the coins in the scene
 * and feeds their fields to a Digest one after another. The order and type of each field are part
 * of the result: adding, removing, reordering or retyping one changes the hash, and hashes
 * recorded before then stop matching.
 */
#include "replay/StateHash.h"

#include <type_traits>

#include "pickups/Coins.h"
#include "platform/Bits.h"
#include "platform/Engine.h"
#include "run/Top.h"
#include "scoring/Score.h"

namespace rw::replay {

namespace {

// FNV-1a over the values' bytes.
class Digest {
public:
    template <class T>
    void Add(T value) {
        std::uint64_t bits;
        // Floating-point values go in by bit pattern, since a cast to an integer would drop the
        // fraction: 0.5 and 0.7 would both count as 0.
        if constexpr (std::is_same_v<T, float>)
            bits = BitCast<std::uint32_t>(value);
        else if constexpr (std::is_same_v<T, double>)
            bits = BitCast<std::uint64_t>(value);
        else
            bits = static_cast<std::uint64_t>(value);
        // Takes sizeof(T) bytes, lowest first by shifting, so the machine's byte order plays no
        // part. A bool adds one byte.
        for (std::size_t i = 0; i < sizeof(T); ++i) {
            h_ ^= (bits >> (8 * i)) & 0xFFu;
            h_ *= 0x100000001b3ULL;
        }
    }
    void Add(Vec3 v) {
        Add(v.x);
        Add(v.y);
        Add(v.z);
    }
    // Mixes the high half into the low one, so that cutting to 32 bits still lets all 64 count.
    std::uint32_t Value() const { return static_cast<std::uint32_t>(h_ ^ (h_ >> 32)); }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::uint32_t HashRunState(Engine& engine) {
    Digest d;
    Scene& scene = engine.scene();
    const Random::State random = engine.random().state();
    d.Add(random.state);
    d.Add(random.inc);
    // An absent object adds nothing at all, not a row of zeros.
    if (const Top* t = scene.FindObjectOfType<Top>(true)) {
        d.Add(t->trackNo);
        d.Add(t->counter);
        d.Add(t->speedCoef);
        d.Add(t->timeMultiplierCoef);
        d.Add(t->rotationSpeed);
        d.Add(t->passedTrackCycle);
        d.Add(t->passedTrackedCount);
        d.Add(t->gyroInput);
        d.Add(t->isGyroEnabled);
        d.Add(t->gyroSensitivity);
        d.Add(t->gyroLowerSensitivity);
        d.Add(t->isJumping);
        d.Add(t->isJumpSoundOn);
        d.Add(t->altitude);
        d.Add(t->currentJumpVelocity);
        d.Add(t->jumpVelocity);
        d.Add(t->isGamePlaying);
        d.Add(t->isSpeedingUp);
        d.Add(t->isDead);
        d.Add(t->invulnerable);
        d.Add(t->isRewarded);
        d.Add(t->speedingUpTimer);
        d.Add(t->speedingUpDummyTimer);
        d.Add(t->doubleCoin);
        d.Add(t->isMagnetOn);
        d.Add(t->isSlowdownOn);
        d.Add(t->slowDownCoef);
        d.Add(t->slowDownEffectTimer);
        d.Add(t->gameObject().transform().position());
        // As 64 bits on every build: size_t is 4 bytes in WebAssembly and 8 on the desktop.
        if (t->tracks) d.Add(static_cast<std::uint64_t>(t->tracks->size()));
    }
    if (const Score* s = scene.FindObjectOfType<Score>(true)) {
        d.Add(s->scoreFloat);
        d.Add(s->realScoreFloat);
        d.Add(s->realScore);
        d.Add(s->scorePassed);
        d.Add(s->scoreCycle);
        d.Add(s->isDead);
    }
    if (const Coins* c = scene.FindObjectOfType<Coins>(true)) d.Add(c->currentCoinCount);
    return d.Value();
}

}  // namespace rw::replay
