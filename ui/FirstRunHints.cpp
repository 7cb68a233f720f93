/*
 * Late in the frame, LateUpdate decides whether a run is on and, if so, lets Watch pick the
 * nearest tagged object in view whose kind is not yet done; that kind's prompt is then shown.
 * Watch also remembers objects it has seen and judges them once they fall behind the ball.
 * Power-ups are credited in LateUpdate instead, when an effect begins. Both paths end in Done,
 * which updates the bits in memory and in the store together.
 */
#include "ui/FirstRunHints.h"

#include <algorithm>
#include <limits>

#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

namespace {

struct Tagged {
    const char* tag;
    FirstRunHints::Kind kind;
};
constexpr Tagged kTags[] = {{"Mine", FirstRunHints::kMine},
                            {"Obstacle", FirstRunHints::kWall},
                            {"SlowDown", FirstRunHints::kPowerUp},
                            {"CoinMagnet", FirstRunHints::kPowerUp}};

}  // namespace

std::string FirstRunHints::Prompt(Kind kind, bool tilt, bool keyboard) {
    switch (kind) {
        case kMine:
            // The keys lean the desktop's stand-in for a phone; the slider is dragged either way.
            if (!tilt) return "SLIDE TO DODGE";
            return keyboard ? "LEFT / RIGHT OR A / D TO DODGE" : "TILT TO DODGE";
        case kWall:
            return keyboard ? "UP OR W TO JUMP" : "TAP TO JUMP";
        case kPowerUp:
            return "ROLL INTO IT TO POWER UP";
        default:
            return "";
    }
}

void FirstRunHints::Start() {
    done_ = prefreads::HintsDone(prefs());
    Show(hint, false);
}

void FirstRunHints::Done(Kind kind) {
    if (done_ & Bit(kind)) return;
    done_ |= Bit(kind);
    prefs().SetInt(prefkeys::kHintsDone, done_);
}

void FirstRunHints::Watch() {
    const Vec3 at = ball->transform().position();
    const Vec3 forward = ball->middle ? ball->middle->transform().forward() : Vec3{0, 0, 1};
    // What went past the ball since the last frame: dodged, or jumped if it was a wall cleared
    // in the air.
    const bool alive = !ball->isDead;
    std::vector<Watched> still;
    for (Watched& w : ahead_) {
        GameObject* o = w.object.get();
        // Objects destroyed or switched off leave the list without credit.
        if (!o || !o->activeInHierarchy()) continue;
        const float along = Dot(o->transform().position() - at, forward);
        w.jumpedOver = w.jumpedOver || ball->isJumping;
        // Watched until a full unit behind: at -0.5 it stays, at -1.2 it is judged and dropped.
        if (along > -1.0f) {
            still.push_back(w);
            continue;
        }
        // Passing something while dead or invulnerable proves nothing, so it is dropped
        // uncredited.
        if (!alive || ball->invulnerable) continue;
        if (w.kind == kMine) Done(kMine);
        if (w.kind == kWall && w.jumpedOver) Done(kWall);
    }
    ahead_ = std::move(still);

    Kind nearestKind = kKinds;
    float nearest = std::numeric_limits<float>::max();
    for (const Tagged& t : kTags) {
        if (done_ & Bit(t.kind)) continue;
        for (GameObject* o : scene().FindGameObjectsWithTag(t.tag)) {
            if (!o->activeInHierarchy()) continue;
            const Vec3 d = o->transform().position() - at;
            const float along = Dot(d, forward);
            // Splits the offset into a part along the track and the rest. With the default limits,
            // something 20 ahead and 6 aside is in view; 20 ahead and 12 aside is not. Objects
            // just judged are behind the ball, so they cannot re-enter the list here.
            if (along <= 0 || along > sightAhead || Length(d - forward * along) > sightAside)
                continue;
            const ObjectRef ref(o);
            // An object stays in view for many frames but must be listed once.
            if (std::none_of(ahead_.begin(), ahead_.end(),
                             [&](const Watched& w) { return w.object == ref; }))
                ahead_.push_back({ref, t.kind, false});
            if (along < nearest) {
                nearest = along;
                nearestKind = t.kind;
            }
        }
    }
    shown_ = nearestKind;
}

void FirstRunHints::LateUpdate() {
    const bool running = ball && ball->isGamePlaying && !ball->isDead;
    if (ball) {
        const bool powerUp = ball->isMagnetOn || ball->isSlowdownOn;
        // Credits only the frame an effect starts; one already active when the run begins does not
        // count.
        if (powerUp && !hadPowerUp_ && running) Done(kPowerUp);
        hadPowerUp_ = powerUp;
    }
    // True once the three kind bits are set, whatever higher bits the store holds: 7 and 15 pass,
    // 5 does not.
    if (!running || done_ == (done_ | kAllDone)) {
        ahead_.clear();
        shown_ = kKinds;
    } else {
        Watch();
    }
    Show(hint, shown_ != kKinds);
    // A kind is set only by Watch, which needs a running ball, so ball is not null here.
    if (shown_ != kKinds && hintText)
        hintText->text = Prompt(shown_, ball->isGyroEnabled, keyboard);
}

void RegisterFirstRunHints(Registry& r) {
    r.Class<FirstRunHints>("FirstRunHints").Computed("shown", [](const FirstRunHints& h) {
        return static_cast<std::int32_t>(h.shown());
    });
}

}  // namespace rw
