#include "replay/Recorder.h"

#include "pickups/Coins.h"
#include "replay/Quantize.h"
#include "replay/StateHash.h"
#include "run/RunOperation.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "ui/PrefKeys.h"

namespace rw::replay {

namespace {

// What the run reads again when it resumes from the pause screen.
std::vector<StoredEntry> ControlValues(const KeyValueStore& store) {
    std::vector<StoredEntry> values;
    for (std::string_view key : {prefkeys::kGyroEnabled, prefkeys::kGyroSensitivity})
        if (auto v = store.Read(key)) values.push_back({std::string(key), *v});
    return values;
}

}  // namespace

Recorder::Recorder(Engine& engine, Sink sink) : engine_(engine), sink_(std::move(sink)) {
    sceneRandom_ = engine_.random().state();
}

Recorder::~Recorder() = default;

void Recorder::OnSceneLoad(int) {
    Finish();
    sceneRandom_ = engine_.random().state();
}

void Recorder::BeforeFrame(int stepCode) {
    frameClock_ = engine_.clock();
    frameRandom_ = engine_.random().state();
    inFrame_ = true;
    if (active_) journal_.frames.push_back({static_cast<std::uint16_t>(stepCode), 0});
    pendingStep_ = stepCode;
}

void Recorder::Begin(bool inFrame) {
    journal_ = Journal();
    active_ = true;
    lastDeath_.reset();
    journal_.fixedStep = engine_.time().fixedDeltaTime;
    journal_.sceneRandom = sceneRandom_;
    journal_.startsInFrame = inFrame;
    journal_.invulnerable = invulnerable_;
    journal_.interpolated = engine_.interpolation().enabled();
    journal_.startClock = inFrame ? frameClock_ : engine_.clock();
    journal_.startRandom = inFrame ? frameRandom_ : engine_.random().state();
    journal_.values = RecordedValues(engine_.prefs());
    top_ = engine_.scene().FindObjectOfType<Top>(true);
    if (inFrame) journal_.frames.push_back({static_cast<std::uint16_t>(pendingStep_), 0});
}

void Recorder::BeforeFixedStep() {
    if (!active_ || journal_.frames.empty()) return;
    const std::size_t done = journal_.steps.size();
    if (done > 0 && done % kHashEveryFixedSteps == 0)
        journal_.hashes.push_back(HashRunState(engine_));
    const Input& in = engine_.input();
    FixedStepRecord s;
    // A step that steers reads one of the two; the other (and both while the ball stands still)
    // keeps its last value, which costs next to nothing, however the sensor trembles meanwhile.
    const bool steers = top_ && top_->isGamePlaying && !top_->isDead;
    const FixedStepRecord* last = journal_.steps.empty() ? nullptr : &journal_.steps.back();
    const bool tilts = steers && top_->isGyroEnabled, slides = steers && !top_->isGyroEnabled;
    s.slider = slides || !last ? SteeringCode(in.sliderValue(), kSliderRange) : last->slider;
    s.tilt = tilts || !last ? SteeringCode(in.acceleration().x, kTiltRange) : last->tilt;
    s.jumpKey = in.GetKeyDown(Key::Space);
    s.introKey = in.GetKeyDown(Key::P);
    journal_.steps.push_back(s);
    ++journal_.frames.back().fixedSteps;
}

void Recorder::Note(int code) {
    const auto op = static_cast<RunOperation>(code);
    const FramePhase phase = engine_.phase();
    if (op == RunOperation::Start) {
        // A second start in one scene would be a script's doing; the journal keeps the first.
        if (active_) return;
        // Started by the frame's input: the run begins with this frame. Otherwise (the scene's
        // own set-up after a restart, a driver between frames) it begins before the next one.
        Begin(phase == FramePhase::Input);
        return;
    }
    if (!active_) return;
    if (op == RunOperation::Death) lastDeath_ = engine_.time().time;
    OperationRecord r;
    switch (phase) {
        case FramePhase::Outside:
            // Between frames: it reaches the simulation with the next frame's input.
            r.frame = static_cast<std::uint32_t>(journal_.frames.size());
            r.slot = Slot::Input;
            break;
        case FramePhase::Input:
            r.frame = static_cast<std::uint32_t>(journal_.frames.size() - 1);
            r.slot = Slot::Input;
            break;
        case FramePhase::Update:
            r.frame = static_cast<std::uint32_t>(journal_.frames.size() - 1);
            r.slot = Slot::Update;
            break;
        default:
            // The simulation's own doing (a contact's death, a sequence): it happens again.
            return;
    }
    switch (op) {
        case RunOperation::Jump:
            r.operation = Operation::Jump;
            break;
        case RunOperation::Pause:
            r.operation = Operation::Pause;
            break;
        case RunOperation::Continue:
            r.operation = Operation::Continue;
            r.values = ControlValues(engine_.prefs());
            break;
        case RunOperation::Revive:
            r.operation = Operation::Revive;
            break;
        case RunOperation::Death:
            r.operation = Operation::Death;
            break;
        default:
            return;
    }
    journal_.operations.push_back(std::move(r));
}

void Recorder::Finish() {
    if (!active_) return;
    active_ = false;
    // Operations noted after the last frame never reached the simulation.
    while (!journal_.operations.empty() &&
           journal_.operations.back().frame >= journal_.frames.size())
        journal_.operations.pop_back();
    Scene& scene = engine_.scene();
    if (const Score* s = scene.FindObjectOfType<Score>(true)) journal_.score = s->realScore;
    if (const Coins* c = scene.FindObjectOfType<Coins>(true)) journal_.coins = c->currentCoinCount;
    journal_.seconds = lastDeath_.value_or(engine_.time().time) - journal_.startClock.time;
    if (journal_.seconds < 0) journal_.seconds = 0;
    journal_.finalHash = HashRunState(engine_);
    if (sink_) sink_(journal_);
}

}  // namespace rw::replay
