#include "ads/DateTimer.h"
#include "ads/FreeTrackAdManager.h"
#include "ads/OfferPulse.h"
#include "ads/OverlayMirror.h"
#include "ads/ReviveAdsManager.h"
#include "ads/ReviveCountDown.h"
#include "content/Configuration.h"
#include "content/HouseClipLayout.h"
#include "content/SceneParts.h"
#include "content/SceneValues.h"
#include "content/Screens.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/ui/Widgets.h"

namespace rw {

namespace sv = scene_values;

namespace {

void WireReviveOffer(const ScreenObjects& s) {
    GameObject& offer = *s.reviveOffer;
    offer.AddComponent<ReviveAdsManager>();
    offer.GetComponent<Button>()->onClick = "FreeTrackAdManager.CheckDummyRevive";
    auto& countdown = offer.AddComponent<ReviveCountDown>();
    countdown.countdownImage = s.reviveCountdownImage;
    countdown.blockImages.assign(s.reviveBlockImages.begin(), s.reviveBlockImages.end());
    countdown.againText = s.againText;
    countdown.countTime = sv::countTime;
}

void WireFreeRunPanel(const ScreenObjects& s) {
    s.freeRunButton->onClick = "FreeTrackAdManager.CheckDummyFreeTrack";
    // The offer's button and its two arrows pulse while the offer can be taken.
    auto& pulse = s.freeRunPanel->AddComponent<OfferPulse>();
    pulse.images = {s.freeRunButton->gameObject().GetComponent<Image>()};
    pulse.images.insert(pulse.images.end(), s.freeRunWatchImages.begin(),
                        s.freeRunWatchImages.end());
    pulse.rate = sv::kOfferPulseRate;
    pulse.depth = sv::kOfferPulseDepth;

    auto& panel = s.freeRunPanel->AddComponent<DateTimer>();
    panel.text = s.freeRunActiveText;
    panel.trackImage = s.freeRunTrackImages;
    panel._button = s.freeRunButton;
    panel._animation = &pulse;
    panel.watchAdImages = s.freeRunWatchImages;
}

}  // namespace

void BuildAdsPart(Scene& scene, const ScreenObjects& screens) {
    WireReviveOffer(screens);
    WireFreeRunPanel(screens);

    // One manager serves both offers. Its overlay is the free-run card's; the revive offer, on
    // a screen never shown with the menu, is dimmed by a copy of it, so both offers always say
    // the same about whether a video can be shown.
    GameObject& videos = scene.CreateObject("RewardedVideos");
    auto& manager = videos.AddComponent<FreeTrackAdManager>();
    const Config& config = scene.engine().config();
    manager.gameId = config.Get(config_keys::kAdsGameId);
    manager.testMode = config.GetBool(config_keys::kAdsTestMode, FreeTrackAdManager::kTestMode);
    screens.freeRunOverlay->SetActive(true);
    manager.adImages = screens.freeRunOverlay->GetComponent<Image>();
    auto& mirror = videos.AddComponent<OverlayMirror>();
    mirror.source = manager.adImages;
    mirror.copies = {{screens.reviveOfferOverlay, screens.reviveOffer}};

    BuildHouseClip(scene);
}

}  // namespace rw
