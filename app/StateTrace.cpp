/*
 * Writes the simulation's state as one text line of label=value pairs, floating-point values as
 * the hex of their bits, so a difference in the last bit still shows. AfterFrame decides when a
 * line is due and calls Line, which reads the engine's clock, generator and scene, builds the text
 * through LineWriter and folds lists of varying length into Hash. Labels and hashed values go in a
 * fixed order, and changing that order changes the output even when the simulation is the same.
 */
#include "app/StateTrace.h"

#include <cstdio>
#include <ostream>

#include "pickups/Coin.h"
#include "pickups/Coins.h"
#include "platform/Bits.h"
#include "platform/Engine.h"
#include "platform/physics/Colliders.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "track/TrackManager2.h"

namespace rw {

namespace {

// Comparing bits keeps apart values that == or rounded decimals would merge, such as 0.0 and -0.0.
// For example, 1.0f gives 3f800000.
std::uint32_t BitsOf(float v) {
    return BitCast<std::uint32_t>(v);
}

std::uint64_t BitsOf(double v) {
    return BitCast<std::uint64_t>(v);
}

class LineWriter {
public:
    void Text(const char* label) { (line_ += ' ') += label; }
    // The cast is needed because std::int64_t may be long on one platform and long long on
    // another, while %lld takes only long long.
    void Int(const char* label, std::int64_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%lld", static_cast<long long>(v));
        Field(label, buf);
    }
    void Hex(const char* label, std::uint64_t v) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
        Field(label, buf);
    }
    void Bits(const char* label, float v) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%08x", static_cast<unsigned>(BitsOf(v)));
        Field(label, buf);
    }
    void Bits(const char* label, Vec3 v) {
        char buf[40];
        std::snprintf(buf, sizeof buf, "%08x,%08x,%08x", Of(v.x), Of(v.y), Of(v.z));
        Field(label, buf);
    }
    // Four groups of eight digits, three commas and the terminator take 36 bytes, within the
    // buffer.
    void Bits(const char* label, Quat q) {
        char buf[48];
        std::snprintf(buf, sizeof buf, "%08x,%08x,%08x,%08x", Of(q.x), Of(q.y), Of(q.z), Of(q.w));
        Field(label, buf);
    }
    const std::string& str() const { return line_; }

private:
    static unsigned Of(float v) { return static_cast<unsigned>(BitsOf(v)); }
    // The nested parentheses make each append act on line_ itself, from left to right. Each field
    // brings its own leading space, so nothing needs trimming.
    void Field(const char* label, const char* value) {
        ((((line_ += ' ') += label) += '=') += value);
    }
    std::string line_ = "state";
};

// FNV-1a over the bits fed to it.
class Hash {
public:
    // Takes the bytes lowest first by shifting, so the result doesn't depend on the machine's byte
    // order. The multiplication wraps modulo 2^64, as unsigned arithmetic does.
    void Add(std::uint64_t v) {
        for (int k = 0; k < 8; ++k) {
            h_ ^= (v >> (8 * k)) & 0xff;
            h_ *= 0x100000001b3ULL;
        }
    }
    // Widened to 64 bits, so a float also feeds eight bytes, the upper four of them zero.
    void Add(float v) { Add(std::uint64_t{BitsOf(v)}); }
    // The comma operator fixes the order x, y, z, which the hash depends on.
    void Add(Vec3 v) { Add(v.x), Add(v.y), Add(v.z); }
    void Add(Quat q) { Add(q.x), Add(q.y), Add(q.z), Add(q.w); }
    std::uint64_t value() const { return h_; }

private:
    std::uint64_t h_ = 0xcbf29ce484222325ULL;
};

}  // namespace

std::string StateTrace::Line(Engine& engine) {
    Scene& scene = engine.scene();
    LineWriter w;
    w.Int("frame", engine.time().frameCount);
    w.Hex("time", BitsOf(engine.time().fixedTime));
    Random next = engine.random();  // a copy: what the generator would give next
    w.Hex("random", next.NextU32());
    // Without a Top in the scene its fields are left out of the line, not written as zeros; the
    // track, score and coins below do the same.
    if (const Top* top = scene.FindObjectOfType<Top>(true)) {
        // The true poses: a windowed frame shows the ball part way between two steps.
        const InterpolationSystem& shown = engine.interpolation();
        w.Bits("ball", shown.TruePosition(top->transform()));
        w.Bits("spin", shown.TrueRotation(top->transform()));
        if (top->middle) w.Bits("middle", shown.TruePosition(top->middle->transform()));
        w.Int("piece", top->trackNo);
        w.Bits("counter", top->counter);
        w.Bits("steer", top->gyroInput);
        w.Bits("altitude", top->altitude);
        w.Bits("jump", top->jumpVelocity);
        w.Bits("rise", top->currentJumpVelocity);
        w.Bits("ramp", top->speedingUpTimer);
        w.Bits("rampClock", top->speedingUpDummyTimer);
        w.Bits("slow", top->slowDownCoef);
        w.Bits("slowClock", top->slowDownEffectTimer);
        w.Bits("level", top->timeMultiplierCoef);
        w.Bits("roll", top->rotationSpeed);
        const bool flags[] = {top->isGamePlaying, top->isSpeedingUp, top->isDead,
                              top->invulnerable,  top->isJumping,    top->isMagnetOn,
                              top->isSlowdownOn,  top->doubleCoin};
        std::int64_t packed = 0;
        // The first flag ends up in the highest bit: isGamePlaying is worth 128 and doubleCoin 1.
        // Playing while jumping gives 128 + 8 = 136.
        for (bool f : flags) packed = packed * 2 + (f ? 1 : 0);
        w.Int("flags", packed);
    }
    if (const TrackManager2* track = scene.FindObjectOfType<TrackManager2>(true)) {
        w.Int("pieces", static_cast<std::int64_t>(track->trackPiecesList.size()));
        w.Int("built", track->i);
        // One hash covers both lists, the towards values first and then the directions.
        Hash kinds;
        for (Towards t : track->towardsList) kinds.Add(static_cast<std::uint64_t>(t));
        for (Direction d : track->directionList) kinds.Add(static_cast<std::uint64_t>(d));
        w.Hex("kinds", kinds.value());
        Hash placed;
        // An entry whose get() gives null adds nothing to this hash, though the pieces count above
        // includes it.
        for (const ObjectRef& piece : track->trackPiecesList)
            if (const GameObject* p = piece.get()) {
                placed.Add(p->transform().position());
                placed.Add(p->transform().rotation());
            }
        w.Hex("placed", placed.value());
    }
    if (const Score* score = scene.FindObjectOfType<Score>(true)) {
        w.Int("score", score->realScore);
        w.Bits("points", score->realScoreFloat);
        w.Bits("second", score->scoreFloat);
        w.Int("cycle", score->scoreCycle);
    }
    if (const Coins* coins = scene.FindObjectOfType<Coins>(true))
        w.Int("coins", coins->currentCoinCount);
    // Every object the simulation moves or touches, where it stands: the pieces, the coins (drawn
    // by the magnet), mines, power-ups, the ball and the magnet volume. The camera, the sky and
    // the screens are drawing's business and may use any maths.
    Hash poses;
    std::int64_t counted = 0;
    // Objects are hashed in the scene's own order, so the same poses in another order give another
    // value.
    for (const auto& o : scene.objects()) {
        if (o->isDestroyed()) continue;
        bool simulated = o->CompareTag("Player");
        // The cast matches any class derived from Collider. The player's object counts by its tag
        // even without one.
        for (const auto& c : o->components())
            simulated |= dynamic_cast<const Collider*>(c.get()) != nullptr;
        if (!simulated) continue;
        ++counted;
        // The braces select the 64-bit overload; a bare bool would convert equally well to float,
        // and the call would be ambiguous.
        poses.Add(std::uint64_t{o->activeInHierarchy()});
        poses.Add(engine.interpolation().TruePosition(o->transform()));
        poses.Add(engine.interpolation().TrueRotation(o->transform()));
        poses.Add(o->transform().localScale());
    }
    w.Int("objects", counted);
    std::int64_t flying = 0;
    for (const Coin* coin : scene.EachOfType<Coin>()) flying += coin->isMagnetOn ? 1 : 0;
    w.Int("flying", flying);
    w.Hex("poses", poses.value());
    w.Int("contacts", static_cast<std::int64_t>(engine.triggers().contactCount()));
    return w.str();
}

void StateTrace::AfterFrame(Engine& engine, std::ostream& out) {
    // The small tolerance lets a clock summed from steps count as having reached a second it
    // misses by rounding, such as 0.9999999999 for 1. A frame that passes several seconds writes a
    // line for each, all with the state after that frame.
    while (engine.time().fixedTime + 1e-9 >= static_cast<double>(nextSecond_)) {
        out << "second " << nextSecond_ << " " << Line(engine) << "\n";
        ++nextSecond_;
    }
}

}  // namespace rw
