// The engine: one scene, its clocks, the random generator, the store, the sequences, and the frame
// that drives them. The host loop (app/Host.h) polls the platform before each Frame() and draws
// through the stages it hands to it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "platform/Config.h"
#include "platform/Input.h"
#include "platform/Interpolation.h"
#include "platform/Random.h"
#include "platform/Scene.h"
#include "platform/Sequence.h"
#include "platform/Time.h"
#include "platform/audio/Mixer.h"
#include "platform/physics/TriggerWorld.h"
#include "platform/render/Materials.h"
#include "platform/ui/UiSystem.h"

namespace rw {

class Host;
class KeyValueStore;
class RewardedVideoService;
class GameServicesClient;

using SceneBuilder = std::function<void(Scene&)>;

// The parts of a frame that belong to the host loop, called by Engine::Frame in this order.
class FrameStages {
public:
    virtual ~FrameStages() = default;
    // Before each fixed step, once its input is complete: the one place where every input
    // reaches the simulation, in order, with its step.
    virtual void BeforeFixedStep() {}
    // Once the frame's input, interface and services have been handled, before the fixed steps.
    virtual void AfterInput() {}
    // After the behaviours' Update, before the timed sequences resume.
    virtual void AfterUpdate() {}
    virtual void Render(float alpha) {}
    // After the behaviours' OnGUI: the interface over the drawn scene.
    virtual void RenderInterface() {}
    virtual void Present() {}
};

// Where the engine stands in its frame, so a journal can place what it is told of.
enum class FramePhase : std::uint8_t { Outside, Input, FixedStep, Update, Late, Loading };

// Told of the operations a game counts as its run's (a replay's journal listens); the codes are
// the game's own.
class OperationJournal {
public:
    virtual ~OperationJournal() = default;
    virtual void Note(int operation) = 0;
};

// The engine's clocks and its fixed-step accumulator: with the generator's state, what a frame's
// outcome depends on besides the scene.
struct EngineClock {
    double time = 0, fixedTime = 0, unscaledTime = 0, accumulator = 0;
    std::int64_t frameCount = 0;
};

struct DisplaySettings {
    int vSyncCount = 1;
    int targetFrameRate = -1;  // -1: as fast as the display or the loop allows
};

class Engine {
public:
    explicit Engine(KeyValueStore& prefs, std::uint64_t seed = 1);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    Scene& scene() { return *scene_; }
    const Time& time() const { return time_; }
    Time& mutableTime() { return time_; }
    Random& random() { return random_; }
    // For what only shows (a showcase's turns): never the simulation's generator, so looking at
    // the game a while longer cannot change the track a run is dealt.
    Random& showRandom() { return showRandom_; }
    KeyValueStore& prefs() { return *prefs_; }
    // Another store in the place of the player's (a replay watched plays on a copy of its own);
    // returns the one it replaces.
    KeyValueStore& SwapPrefs(KeyValueStore& prefs) {
        KeyValueStore& old = *prefs_;
        prefs_ = &prefs;
        return old;
    }
    SequenceScheduler& sequences() { return sequences_; }
    DisplaySettings& display() { return display_; }
    Input& input() { return input_; }
    TriggerWorld& triggers() { return *triggers_; }
    MaterialLibrary& materials() { return materials_; }
    Mixer& audio() { return audio_; }
    InterpolationSystem& interpolation() { return interpolation_; }
    UiSystem& ui() { return *ui_; }
    Config& config() { return config_; }
    // The outside services, or null when the app runs without them.
    RewardedVideoService* ads() { return ads_.get(); }
    GameServicesClient* gameServices() { return gameServices_.get(); }
    void SetAds(std::unique_ptr<RewardedVideoService> ads);
    void SetGameServices(std::unique_ptr<GameServicesClient> client);
    // The services in place now, handed over (null when there were none).
    std::unique_ptr<GameServicesClient> TakeGameServices();

    void RegisterScene(int number, SceneBuilder builder);
    bool HasScene(int number) const { return builders_.count(number) != 0; }
    // Loads at once: tears down the current scene, builds the new one and runs its set-up, up to
    // and including the before-first-frame hooks. False for a scene number nobody registered.
    bool LoadSceneNow(int number);
    // Loads at the end of the current frame.
    void LoadScene(int number) { pendingScene_ = number; }
    int activeScene() const { return activeScene_; }

    // One frame of realDelta seconds (clamped to the time's maximumDeltaTime); stages may be null
    // (nothing drawn), as in tests that drive the engine alone.
    void Frame(double realDelta, FrameStages* stages = nullptr);

    // The platform the engine runs on, set by the host loop; null without one.
    void SetHost(Host* host) { host_ = host; }
    // Opens an address in the browser, without a shell; false when it could not. Without a host
    // the address is only logged.
    bool OpenUrl(const std::string& url);

    // Fraction of a fixed step that the clock has moved past the last one, for interpolation.
    float interpolationAlpha() const;
    EngineClock clock() const;
    // Puts the clocks where a recorded run found them (the sequences' clock follows).
    void SetClock(const EngineClock& clock);
    FramePhase phase() const { return phase_; }
    // Null: nobody listens.
    OperationJournal* journal() const { return journal_; }
    void SetJournal(OperationJournal* journal) { journal_ = journal; }
    // Told of each scene load just before the old scene goes (null: nobody).
    void SetSceneLoadListener(std::function<void(int)> listener) {
        sceneLoadListener_ = std::move(listener);
    }
    // Leaves out what only a player sees or hears (particles, the mixer, the immediate-mode
    // interface): for re-simulating a recorded run as fast as it goes.
    void SetSimulationOnly(bool on) { simulationOnly_ = on; }
    bool simulationOnly() const { return simulationOnly_; }
    bool quitRequested() const { return quitRequested_; }
    void Quit() { quitRequested_ = true; }

private:
    KeyValueStore* prefs_;
    Host* host_ = nullptr;
    Random random_;
    Random showRandom_;
    Time time_;
    SequenceScheduler sequences_;
    std::unique_ptr<Scene> scene_;
    std::unique_ptr<TriggerWorld> triggers_;
    std::map<int, SceneBuilder> builders_;
    DisplaySettings display_;
    Input input_;
    MaterialLibrary materials_;
    Mixer audio_;
    InterpolationSystem interpolation_;
    std::unique_ptr<UiSystem> ui_;
    Config config_;
    std::unique_ptr<RewardedVideoService> ads_;
    std::unique_ptr<GameServicesClient> gameServices_;
    double accumulator_ = 0;
    OperationJournal* journal_ = nullptr;
    std::function<void(int)> sceneLoadListener_;
    FramePhase phase_ = FramePhase::Outside;
    bool simulationOnly_ = false;
    int activeScene_ = -1;
    int pendingScene_ = -1;
    bool quitRequested_ = false;
};

}  // namespace rw
