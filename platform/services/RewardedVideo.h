// The rewarded-video service the game talks to: initialise it, listen to its reports, ask whether
// its default placement is ready, show a placement. Providers live beside this header; the app
// picks one by name ("house", "never", "fail", "instant"). Reports reach listeners on the game
// thread, from Update, never from inside the call that caused them; a listener may add or remove
// listeners (itself included) while it is being called.
#pragma once

#include <memory>
#include <string>

namespace rw {

class Config;
class Engine;

enum class ShowResult { Finished, Skipped, Failed };

class RewardedVideoListener {
public:
    virtual ~RewardedVideoListener() = default;
    virtual void OnAdReady(const std::string& placement) = 0;
    virtual void OnAdError(const std::string& message) = 0;
    virtual void OnAdStarted(const std::string& placement) = 0;
    virtual void OnAdFinished(const std::string& placement, ShowResult result) = 0;
};

class RewardedVideoService {
public:
    virtual ~RewardedVideoService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode) = 0;
    virtual void AddListener(RewardedVideoListener* listener) = 0;
    virtual void RemoveListener(RewardedVideoListener* listener) = 0;
    // Whether the default placement can be shown now.
    virtual bool IsReady() = 0;
    virtual void Show(const std::string& placement) = 0;
    // Once a frame on the game thread, before the fixed steps: advances the provider's clocks and
    // delivers its reports.
    virtual void Update(Engine& engine, double dt) = 0;
};

// The provider named `name` ("house" when empty), configured from `config`: "ads.defaultPlacement"
// names the placement that IsReady answers for and ready reports name; the house provider's
// "ads.house.loadDelay" is the seconds it takes to have a clip ready (from Initialize, and again
// after each clip) and "ads.house.rewardAfter" the seconds of the clip that earn the reward. Null,
// with a message naming the providers there are, for an unknown name.
std::unique_ptr<RewardedVideoService> MakeRewardedVideoService(const std::string& name,
                                                               const Config& config,
                                                               std::string& error);

}  // namespace rw
