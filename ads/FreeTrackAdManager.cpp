/*
 * Runs a loop around the flag adCanBeShown. Start registers for the service's callbacks and begins
 * polling, and the poll sets the flag once a video is ready. A press records its reward and, if
 * the flag is set, starts the sequence that shows the video. OnAdFinished pays the recorded reward
 * if the video was watched to its end, clears the flag and polls again.
 */
#include "ads/FreeTrackAdManager.h"

#include "ads/DateTimer.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/store/KeyValueStore.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "ui/PrefKeys.h"

namespace rw {

void FreeTrackAdManager::Start() {
    // Done before the service is looked up, so the overlay is right even when there is none and
    // Start returns early.
    ArrangeAdColors();
    RewardedVideoService* ads = engine().ads();
    if (!ads) {
        log::Error("no rewarded-video service: the video offers stay dimmed");
        return;
    }
    // Listening comes before Initialize, so a callback made during initialization is not missed.
    ads->AddListener(this);
    ads->Initialize(gameId, testMode);
    StartIdlePolling();
}

void FreeTrackAdManager::OnDestroy() {
    // The service is reached through the engine and holds a pointer to this object, so it must
    // drop that pointer before the object goes.
    if (RewardedVideoService* ads = engine().ads()) ads->RemoveListener(this);
}

void FreeTrackAdManager::StartIdlePolling() {
    // One poller is enough; a finished video that finds one still polling replaces it.
    StopSequence(idle_);
    idle_ = StartSequence(CheckIfAdReadyIdle());
}

bool FreeTrackAdManager::AdReady() {
    RewardedVideoService* ads = engine().ads();
    return ads && ads->IsReady();
}

void FreeTrackAdManager::ArrangeAdColors() {
    if (adImages) {
        if (adCanBeShown) {
            // Clear, and letting taps through to the offer beneath.
            adImages->color = {0, 0, 0, 0};
            adImages->raycastTarget = false;
        } else {
            adImages->color = {0, 0, 0, 0.5f};
            adImages->raycastTarget = true;
        }
    }
    // The panel lives in the menu, which is hidden during a run; it is asked all the same.
    if (auto* panel = scene().FindObjectOfType<DateTimer>(true))
        panel->GetAdAvailibilityColor(adCanBeShown);
}

Sequence FreeTrackAdManager::CheckIfAdReadyIdle() {
    ArrangeAdColors();
    if (adCanBeShown) co_return;
    while (!AdReady()) {
        ArrangeAdColors();
        co_await WaitForSeconds(kPollInterval);
    }
    // The flag stays set after the poll ends here; OnAdFinished clears it and starts the next
    // poll.
    adCanBeShown = true;
    ArrangeAdColors();
}

Sequence FreeTrackAdManager::CheckIfAdReady() {
    ArrangeAdColors();
    if (!adCanBeShown) {
        ArrangeAdColors();
        // Counts only the waits. With 0.5 s steps and a limit of 7, readiness is asked 14 times,
        // at 0 to 6.5 s, and the sequence gives up after the 14th wait without asking again.
        float waited = 0;
        while (true) {
            if (AdReady()) {
                adCanBeShown = true;
                ArrangeAdColors();
                break;
            }
            co_await WaitForSeconds(kPollInterval);
            waited += kPollInterval;
            if (waited >= kShowRetryLimit) {
                ArrangeAdColors();
                break;
            }
        }
    }
    if (adCanBeShown) ShowRewardedVideo();
}

void FreeTrackAdManager::CheckDummyRevive() {
    // Recorded before the sequence starts, because OnAdFinished pays whatever this holds when the
    // video ends.
    rewardType = kRevive;
    if (adCanBeShown) StartSequence(CheckIfAdReady());
}

void FreeTrackAdManager::CheckDummyFreeTrack() {
    rewardType = kFreeTrack;
    if (adCanBeShown) StartSequence(CheckIfAdReady());
}

void FreeTrackAdManager::ShowRewardedVideo() {
    // Stops a second press from asking for another video while one is pending or playing.
    if (adIsPlaying) return;
    RewardedVideoService* ads = engine().ads();
    if (!ads) return;
    // Set before Show, so that a finish reported from inside the call leaves it false instead of
    // being overwritten.
    adIsPlaying = true;
    ads->Show(kPlacement);
}

void FreeTrackAdManager::RewardPlayer(const std::string& awardType) {
    // Only kFreeTrack is tested for; any other type falls through to the revive below.
    if (awardType == kFreeTrack) {
        auto* panel = scene().FindObjectOfType<DateTimer>(true);
        if (panel) panel->IsRainbowOn(true);
        // Must be stored before the panel reloads the scene: the flag set on the present panel
        // does not carry over, and DateTimer::Start reads this value.
        prefs().SetInt(prefkeys::kNeonRainbow, 1);
        if (panel)
            panel->AdFreeTrackWatched();
        else
            log::Error("the free run was earned, but the scene has no free-run panel to reload it");
        return;
    }
    if (auto* top = scene().FindObjectOfType<Top>(true))
        top->Resurrect();
    else
        log::Error("a revive was earned, but the scene has no ball");
}

void FreeTrackAdManager::OnAdReady(const std::string& placement) {
    // Only redraws the overlay. The flag itself is raised by the polling, so the offers may stay
    // dimmed until the next poll.
    if (placement == kPlacement) ArrangeAdColors();
}

void FreeTrackAdManager::OnAdError(const std::string& message) {
    log::Error("rewarded video: ", message);
}

void FreeTrackAdManager::OnAdStarted(const std::string&) {
    adIsPlaying = true;
}

void FreeTrackAdManager::OnAdFinished(const std::string&, ShowResult result) {
    adIsPlaying = false;
    if (result == ShowResult::Finished) RewardPlayer(rewardType);
    ArrangeAdColors();
    if (RewardedVideoService* ads = engine().ads()) {
        ads->RemoveListener(this);
        ads->AddListener(this);
    }
    // Must be cleared before polling restarts: CheckIfAdReadyIdle returns at once while the flag
    // is set, which would leave the offers lit with nothing checking for the next video.
    adCanBeShown = false;
    StartIdlePolling();
    ArrangeAdColors();
}

void RegisterFreeTrackAdManager(Registry& r) {
    r.Class<FreeTrackAdManager>("FreeTrackAdManager")
        .Operation("CheckDummyRevive", &FreeTrackAdManager::CheckDummyRevive)
        .Operation("CheckDummyFreeTrack", &FreeTrackAdManager::CheckDummyFreeTrack)
        .Field("adCanBeShown", &FreeTrackAdManager::adCanBeShown)
        .Field("adIsPlaying", &FreeTrackAdManager::adIsPlaying)
        .Field("rewardType", &FreeTrackAdManager::rewardType)
        .Computed(
            "overlayAlpha",
            [](const FreeTrackAdManager& m) { return m.adImages ? m.adImages->color.a : 0.0f; })
        .Computed("overlayCatchesTaps", [](const FreeTrackAdManager& m) {
            return m.adImages && m.adImages->raycastTarget;
        });
}

}  // namespace rw
