// The one object of the game scene that talks to the rewarded-video service, for both offers: the
// death screen's revive and the menu's free neon-rainbow run. It keeps track of whether a video
// can be shown, dims the offers and blocks taps on them while none can, shows the video when an
// offer is pressed and hands out the reward of the offer pressed last.
#pragma once

#include <string>

#include "platform/Behaviour.h"
#include "platform/services/RewardedVideo.h"

namespace rw {

class Registry;

class Image;

class FreeTrackAdManager : public Behaviour, public RewardedVideoListener {
public:
    static constexpr const char* kPlacement = "rewardedVideo";
    static constexpr const char* kRevive = "Revive";
    static constexpr const char* kFreeTrack = "FreeTrack";
    static constexpr float kPollInterval = 0.5f;
    // How long a press waits for a video before giving up (CheckIfAdReady).
    static constexpr float kShowRetryLimit = 7;
    // Test mode, unless the configuration says otherwise.
    static constexpr bool kTestMode = false;

    // The game's identifier with the video service and its test switch; the scene sets them from
    // the configuration.
    std::string gameId;
    bool testMode = kTestMode;

    // The overlay on the offers.
    Image* adImages = nullptr;
    // A video is known to be available.
    bool adCanBeShown = false;
    // A video has been asked for or has started, and has not finished.
    bool adIsPlaying = false;
    // The reward of the offer pressed last; empty until one is pressed.
    std::string rewardType;

    void Start() override;
    void OnDestroy() override;

    void CheckDummyRevive();
    void CheckDummyFreeTrack();
    void RewardPlayer(const std::string& awardType);

    void OnAdReady(const std::string& placement) override;
    void OnAdError(const std::string& message) override;
    void OnAdStarted(const std::string& placement) override;
    void OnAdFinished(const std::string& placement, ShowResult result) override;

private:
    void ShowRewardedVideo();
    void ArrangeAdColors();
    Sequence CheckIfAdReadyIdle();
    Sequence CheckIfAdReady();
    // Whether the service's default placement can be shown now.
    bool AdReady();
    void StartIdlePolling();

    SequenceId idle_ = 0;
};

// FreeTrackAdManager's fields and operations, for the snapshot and the script.
void RegisterFreeTrackAdManager(Registry& registry);

}  // namespace rw
