/*
 * Replays a journal by sitting between the engine and the caller's stages. Begin must succeed
 * first; it restores the recorded starting state and starts the run, unless the start belongs to
 * the first frame. Each PlayFrame then runs one engine frame, during which the engine calls back
 * into the hooks here. They feed in operations and fixed-step inputs, then pass the call on to the
 * stages, if there are some. Three cursors, for frames, fixed steps and operations, only move
 * forward, and the first error stops playback for good. The journal is held by reference and must
 * outlive the player.
 */
#include "replay/Player.h"

#include "pickups/Coins.h"
#include "platform/store/KeyValueStore.h"
#include "replay/Quantize.h"
#include "replay/StateHash.h"
#include "run/RunOperation.h"
#include "run/Top.h"
#include "scoring/Score.h"
#include "ui/CoreButtonHandler.h"
#include "ui/PrefKeys.h"

namespace rw::replay {

Player::Player(Engine& engine, const Journal& journal) : engine_(engine), journal_(journal) {}

Player::~Player() {
    // Detaches only itself: if another journal has been set on the engine since, that one stays.
    if (engine_.journal() == this) engine_.SetJournal(nullptr);
}

bool Player::Begin(int gameScene, std::string& error) {
    KeyValueStore& store = engine_.prefs();
    // The store, the fixed step and the generator are set before the scene loads, because building
    // the scene may read them. Clearing first keeps a key the journal lacks from showing an older
    // value.
    store.DeleteAll();
    for (const StoredEntry& e : journal_.values) store.Write(e.key, e.value);
    engine_.mutableTime().fixedDeltaTime = journal_.fixedStep;
    engine_.random().SetState(journal_.sceneRandom);
    // What the behaviours' per-frame steps saw of the ball (a magnet's coins fly at it).
    engine_.interpolation().SetEnabled(journal_.interpolated);
    if (!engine_.LoadSceneNow(gameScene)) {
        error = "the game has no scene " + std::to_string(gameScene);
        return false;
    }
    Scene& scene = engine_.scene();
    top_ = scene.FindObjectOfType<Top>(true);
    auto* handler = scene.FindObjectOfType<CoreButtonHandler>(true);
    if (!top_ || !handler) {
        error = "the game scene has no run to play";
        return false;
    }
    engine_.SetJournal(this);
    engine_.SetClock(journal_.startClock);
    if (journal_.startsInFrame) {
        // Started by a tap on the menu: nothing the menu does draws from the generator (the
        // shop's showcase neither), so the run begins where the scene's set-up left it.
        const Random::State reached = engine_.random().state();
        // The recorded increment is compared with its lowest bit set, so a recorded 6 matches a
        // generator holding 7. A mismatch doesn't stop the run: it only clears the flag, and the
        // recorded state is set either way.
        startFollowsSetUp_ = reached.state == journal_.startRandom.state &&
                             reached.inc == (journal_.startRandom.inc | 1u);
        engine_.random().SetState(journal_.startRandom);
    } else {
        handler->StartGameButton();
        const Random::State reached = engine_.random().state();
        startFollowsSetUp_ = reached.state == journal_.startRandom.state &&
                             reached.inc == (journal_.startRandom.inc | 1u);
        engine_.random().SetState(journal_.startRandom);
    }
    return true;
}

bool Player::PlayFrame(FrameStages* stages) {
    if (finished() || !error_.empty()) return false;
    stages_ = stages;
    stepsInFrame_ = 0;
    const FrameRecord& f = journal_.frames[frame_];
    // As the test switch did it, before each frame.
    if (journal_.invulnerable) top_->invulnerable = true;
    engine_.Frame(FrameStepGrid::Seconds(f.step), this);
    // Catches a frame that ran too few steps, such as 1 where 2 were recorded; BeforeFixedStep has
    // already reported one that ran too many.
    if (error_.empty() && stepsInFrame_ != f.fixedSteps)
        error_ = "frame " + std::to_string(frame_) + " ran " + std::to_string(stepsInFrame_) +
                 " fixed steps, its inputs hold " + std::to_string(f.fixedSteps);
    // The hooks called inside Frame look up their records by frame_, so it may advance only after
    // Frame returns.
    ++frame_;
    return error_.empty();
}

void Player::Apply(Slot slot) {
    if (slot == Slot::Input && frame_ == 0 && journal_.startsInFrame)
        if (auto* handler = engine_.scene().FindObjectOfType<CoreButtonHandler>(true))
            handler->StartGameButton();
    const auto& ops = journal_.operations;
    // A frame's operations with its input all come before those of its update.
    for (;
         operation_ < ops.size() && ops[operation_].frame == frame_ && ops[operation_].slot == slot;
         ++operation_) {
        const OperationRecord& o = ops[operation_];
        switch (o.operation) {
            case Operation::Jump:
                top_->JumpButtonPressed();
                break;
            case Operation::Pause:
                top_->PauseGame();
                break;
            case Operation::Continue: {
                // The control settings as the pause screen left them.
                KeyValueStore& store = engine_.prefs();
                // Both keys go first, so that one missing from the recorded values reads as absent
                // instead of keeping its earlier setting.
                store.DeleteKey(prefkeys::kGyroEnabled);
                store.DeleteKey(prefkeys::kGyroSensitivity);
                for (const StoredEntry& e : o.values) store.Write(e.key, e.value);
                top_->ContinueGame();
                break;
            }
            case Operation::Revive:
                top_->Resurrect();
                break;
            case Operation::Death:
                top_->Dead();
                break;
        }
    }
}

void Player::AfterInput() {
    Apply(Slot::Input);
    if (stages_) stages_->AfterInput();
}

void Player::BeforeFixedStep() {
    const FrameRecord& f = journal_.frames[frame_];
    if (stepsInFrame_ >= f.fixedSteps || step_ >= journal_.steps.size()) {
        // More fixed steps than were recorded: the inputs hold nothing for this one.
        if (error_.empty())
            error_ =
                "frame " + std::to_string(frame_) + " ran more fixed steps than its inputs hold";
        // Still counted, though no inputs are set and the stages aren't told, so the total in
        // PlayFrame is the number of steps the engine really ran.
        ++stepsInFrame_;
        return;
    }
    // step_ counts the steps already played, so the state is hashed before this step's inputs
    // touch it. At step_ 50 the index is 0 and a mismatch is stored as 1; at 100 they are 1 and 2.
    // Only the first mismatch is kept.
    if (step_ > 0 && step_ % kHashEveryFixedSteps == 0) {
        const std::size_t index = step_ / kHashEveryFixedSteps - 1;
        if (!firstDiverging_ && index < journal_.hashes.size() &&
            HashRunState(engine_) != journal_.hashes[index])
            firstDiverging_ = static_cast<std::uint32_t>(index + 1);
    }
    const FixedStepRecord& s = journal_.steps[step_];
    Input& in = engine_.input();
    in.SetSliderValue(SteeringValue(s.slider));
    Vec3 g = in.acceleration();
    // Only the sideways part comes from the journal; the other two keep what the engine's input
    // holds. A code of 128 becomes 0.5.
    g.x = SteeringValue(s.tilt);
    in.SetAcceleration(g);
    in.SetFixedKeyDown(Key::Space, s.jumpKey);
    in.SetFixedKeyDown(Key::P, s.introKey);
    ++step_;
    ++stepsInFrame_;
    if (stages_) stages_->BeforeFixedStep();
}

void Player::AfterUpdate() {
    Apply(Slot::Update);
    if (stages_) stages_->AfterUpdate();
}

void Player::Render(float alpha) {
    if (stages_) stages_->Render(alpha);
}

void Player::RenderInterface() {
    if (stages_) stages_->RenderInterface();
}

void Player::Present() {
    if (stages_) stages_->Present();
}

void Player::Note(int operation) {
    // Each death overwrites the one before, so after a revival the later death counts.
    if (static_cast<RunOperation>(operation) == RunOperation::Death)
        lastDeath_ = engine_.time().time;
}

bool Player::finalHashMatches() const {
    // Hashes the engine as it stands now, so the answer means something only after the last frame
    // has played and before the engine moves on.
    return HashRunState(engine_) == journal_.finalHash;
}

std::int32_t Player::score() const {
    const Score* s = engine_.scene().FindObjectOfType<Score>(true);
    return s ? s->realScore : 0;
}

std::int32_t Player::coins() const {
    const Coins* c = engine_.scene().FindObjectOfType<Coins>(true);
    return c ? c->currentCoinCount : 0;
}

double Player::seconds() const {
    // With a start clock of 12 s and deaths at 30 s and 47.5 s this gives 35.5 s. Without a death
    // it runs up to the engine's present time.
    const double s = lastDeath_.value_or(engine_.time().time) - journal_.startClock.time;
    return s < 0 ? 0 : s;
}

}  // namespace rw::replay
