#include "platform/Engine.h"

#include <algorithm>

#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/render/ParticleSim.h"
#include "platform/services/GameServices.h"
#include "platform/services/RewardedVideo.h"

namespace rw {

Engine::Engine(KeyValueStore& prefs, std::uint64_t seed)
    : prefs_(&prefs),
      random_(seed),
      showRandom_(~seed),
      scene_(std::make_unique<Scene>(*this)),
      triggers_(std::make_unique<TriggerWorld>(*scene_)),
      ui_(std::make_unique<UiSystem>(*this)) {
    audio_.SetScene(scene_.get());
}

Engine::~Engine() {
    // Sequences hold frames that may point into behaviours; end them before the objects go.
    sequences_.Clear();
    scene_.reset();  // removes its colliders from the trigger world on the way
    triggers_.reset();
    // Listeners are behaviours of the scene, gone by now; the services go last.
    ads_.reset();
    gameServices_.reset();
}

void Engine::SetAds(std::unique_ptr<RewardedVideoService> ads) {
    ads_ = std::move(ads);
}

void Engine::SetGameServices(std::unique_ptr<GameServicesClient> client) {
    gameServices_ = std::move(client);
}

std::unique_ptr<GameServicesClient> Engine::TakeGameServices() {
    return std::move(gameServices_);
}

bool Engine::OpenUrl(const std::string& url) {
    if (host_) return host_->OpenUrl(url);
    log::Info("no browser to open ", url);
    return false;
}

void Engine::RegisterScene(int number, SceneBuilder builder) {
    builders_[number] = std::move(builder);
}

bool Engine::LoadSceneNow(int number) {
    auto it = builders_.find(number);
    if (it == builders_.end()) {
        log::Error("no scene number ", number);
        return false;
    }
    if (sceneLoadListener_) sceneLoadListener_(number);
    const FramePhase was = phase_;
    phase_ = FramePhase::Loading;
    scene_->Unload();
    activeScene_ = number;
    scene_->BeginBuild();
    it->second(*scene_);
    scene_->EndBuild();
    sequences_.SetClock(time_.time, time_.frameCount);
    scene_->RunPendingStarts();
    scene_->FlushDestroyed();
    phase_ = was;
    return true;
}

EngineClock Engine::clock() const {
    return {time_.time, time_.fixedTime, time_.unscaledTime, accumulator_, time_.frameCount};
}

void Engine::SetClock(const EngineClock& c) {
    time_.time = c.time;
    time_.fixedTime = c.fixedTime;
    time_.unscaledTime = c.unscaledTime;
    accumulator_ = c.accumulator;
    time_.frameCount = c.frameCount;
    sequences_.SetClock(time_.time, time_.frameCount);
}

float Engine::interpolationAlpha() const {
    return time_.fixedDeltaTime > 0 ? static_cast<float>(accumulator_ / time_.fixedDeltaTime)
                                    : 0.0f;
}

void Engine::Frame(double realDelta, FrameStages* stages) {
    double dt = std::clamp(realDelta, 0.0, static_cast<double>(time_.maximumDeltaTime));
    ++time_.frameCount;
    // Before anything of the frame runs, the taps' and the services' handlers included: the
    // simulation sees the true poses, never the ones the last frame showed between two steps.
    interpolation_.RestoreTruePoses();
    time_.unscaledDeltaTime = static_cast<float>(realDelta);
    time_.unscaledTime += realDelta;
    phase_ = FramePhase::Input;
    input_.BeginFrame();
    ui_->ProcessInput(*scene_);
    // Reports of the outside services arrive here, on the game thread, before the fixed steps.
    if (ads_) ads_->Update(*this, dt);
    if (gameServices_) gameServices_->Update(*this, dt);

    if (stages) stages->AfterInput();

    scene_->RunPendingStarts();
    phase_ = FramePhase::FixedStep;

    // Fixed steps catch up with the frame's clock.
    accumulator_ += dt;
    const double step = time_.fixedDeltaTime;
    time_.inFixedStep = true;
    time_.deltaTime = time_.fixedDeltaTime;
    while (accumulator_ + 1e-9 >= step) {
        accumulator_ -= step;
        time_.fixedTime += step;
        time_.time = time_.fixedTime;
        input_.BeginFixedStep();
        if (stages) stages->BeforeFixedStep();
        interpolation_.BeforeFixedStep();
        scene_->FixedUpdate();
        triggers_->Step();
        input_.EndFixedStep();
    }
    if (accumulator_ < 0) accumulator_ = 0;
    time_.inFixedStep = false;

    time_.time = time_.fixedTime + accumulator_;
    interpolation_.Present(interpolationAlpha());
    time_.deltaTime = static_cast<float>(dt);
    sequences_.SetClock(time_.time, time_.frameCount);

    scene_->RunPendingStarts();
    phase_ = FramePhase::Update;
    scene_->Update();
    phase_ = FramePhase::Late;
    if (stages) stages->AfterUpdate();
    sequences_.ResumeDue();
    scene_->LateUpdate();
    if (!simulationOnly_) StepParticles(*scene_, time_.time);
    scene_->FlushDestroyed();
    if (!simulationOnly_) audio_.Update(dt);
    if (stages) stages->Render(interpolationAlpha());
    if (!simulationOnly_) {
        ui_->BeginGui();
        scene_->OnGUI();
    }
    if (stages) stages->RenderInterface();
    if (stages) stages->Present();

    phase_ = FramePhase::Outside;
    if (pendingScene_ >= 0) {
        int n = pendingScene_;
        pendingScene_ = -1;
        LoadSceneNow(n);
    }
}

}  // namespace rw
