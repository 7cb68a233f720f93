#include "ads/DateTimer.h"
#include "ads/FreeTrackAdManager.h"
#include "ads/OfferPulse.h"
#include "ads/OverlayMirror.h"
#include "ads/ReviveAdsManager.h"
#include "ads/ReviveCountDown.h"
#include "content/Configuration.h"
#include "content/HouseClip.h"
#include "content/SceneParts.h"
#include "content/SceneValues.h"
#include "content/Screens.h"
#include "platform/Config.h"
#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/ui/Widgets.h"

namespace rw {

namespace sv = scene_values;

namespace {

bool Shown(const GameObject* object) {
    return object && object->activeInHierarchy();
}

bool Shown(const Image* image) {
    return image && Shown(&image->gameObject());
}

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
    mirror.copies = {screens.reviveOfferOverlay};

    BuildHouseClip(scene);
}

void RegisterAdsClasses(Registry& r) {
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
    r.Class<ReviveAdsManager>("ReviveAdsManager");
    r.Class<ReviveCountDown>("ReviveCountDown")
        .Operation("StartCountdown", &ReviveCountDown::StartCountdown)
        .Operation("StopCountdown", &ReviveCountDown::StopCountdown)
        .Field("isCountdown", &ReviveCountDown::isCountdown)
        .Field("counter", &ReviveCountDown::counter)
        .Field("countTime", &ReviveCountDown::countTime)
        .Computed("fill",
                  [](const ReviveCountDown& c) {
                      return c.countdownImage ? c.countdownImage->fillAmount : 0.0f;
                  })
        .Computed("countdownImage",
                  [](const ReviveCountDown& c) { return Shown(c.countdownImage); })
        .Computed("againText", [](const ReviveCountDown& c) { return Shown(c.againText); });
    r.Class<DateTimer>("DateTimer")
        .Operation("AdFreeTrackWatched", &DateTimer::AdFreeTrackWatched)
        .Field("isRainbowOn", &DateTimer::isRainbowOn)
        .Computed("text", [](const DateTimer& d) { return d.text ? d.text->text : std::string(); })
        .Computed("buttonInteractable",
                  [](const DateTimer& d) { return d._button && d._button->interactable; })
        .Computed("animation",
                  [](const DateTimer& d) { return d._animation && d._animation->enabled(); })
        .Computed("watchAdImages", [](const DateTimer& d) {
            return Shown(d.watchAdImages[0]) && Shown(d.watchAdImages[1]);
        });
    r.Class<HouseClip>("HouseClip")
        .Operation("Skip", &HouseClip::Skip)
        .Operation("Close", &HouseClip::Close)
        .Field("showing", &HouseClip::showing)
        .Field("secondsLeft", &HouseClip::secondsLeft)
        .Field("rewardEarned", &HouseClip::rewardEarned)
        .Field("shownBall", &HouseClip::shownBall)
        .Computed("countdown",
                  [](const HouseClip& c) {
                      return c.countdownText ? c.countdownText->text : std::string();
                  })
        .Computed("skipButton", [](const HouseClip& c) { return Shown(c.skipButton); })
        .Computed("closeButton", [](const HouseClip& c) { return Shown(c.closeButton); });
}

}  // namespace rw
