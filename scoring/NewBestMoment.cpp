/*
 * Drives the death screen's celebration from two changes that Update watches for between frames.
 * When the ball starts playing, the stored best is read into previousBest; when the death screen
 * appears, Begin compares the handed-over score with it, and Animate then runs each frame while a
 * beaten best stays on show. The early reading matters because MenuSceneManager::ShowScores raises
 * the stored best at the death, after which no score would count as higher.
 */
#include "scoring/NewBestMoment.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Registry.h"
#include "platform/audio/AudioSource.h"
#include "platform/ui/Widgets.h"
#include "run/Top.h"
#include "scoring/MenuSceneManager.h"
#include "ui/PrefReads.h"

namespace rw {

void NewBestMoment::Start() {
    // A restart begins its run during the scene's set-up, so the best is read before any frame.
    previousBest = prefreads::HighScore(prefs());
    // A run already going at set-up is then not a new start to Update, which would otherwise read
    // the best again.
    wasPlaying_ = ball && ball->isGamePlaying;
    if (burst)
        if (auto* rect = burst->gameObject().GetComponent<UiRect>()) {
            // The ring's resting middle and size, from which Animate works afresh each frame so
            // that growth does not add up: offsets 10 and 110 give a middle of 60 and a size of
            // 100.
            burstCentre_ = {(rect->offsetMin.x + rect->offsetMax.x) / 2,
                            (rect->offsetMin.y + rect->offsetMax.y) / 2};
            burstSize_ = {rect->offsetMax.x - rect->offsetMin.x,
                          rect->offsetMax.y - rect->offsetMin.y};
        }
    if (banner)
        if (auto* text = banner->GetComponent<Text>()) bannerSize_ = text->fontSize;
    Show(banner, false);
}

void NewBestMoment::Begin() {
    target_ = scores ? scores->currentScore : 0;
    beaten = Beats(target_, previousBest);
    Show(banner, beaten);
    if (burst) Show(&burst->gameObject(), beaten);
    clock_ = 0;
    if (!beaten) return;
    if (sound && !newBestSFX.empty()) sound->PlayOneShot(newBestSFX, volume);
    // Sets the opening pose at once, so the finished score is not seen for a frame before the
    // count starts.
    Animate(0);
}

void NewBestMoment::Animate(float dt) {
    clock_ += dt;
    const float p = countTime > 0 ? std::clamp(clock_ / countTime, 0.0f, 1.0f) : 1.0f;
    // Fast at first, then slowing: half way, p = 0.5 gives 0.875, so a score of 800 reads 700. At
    // the end the text takes target_ itself, free of float rounding.
    const float eased = 1 - (1 - p) * (1 - p) * (1 - p);
    if (scoreText)
        scoreText->text =
            std::to_string(p >= 1 ? target_ : static_cast<std::int32_t>(target_ * eased));
    // The banner lands big and settles; the ring grows out of the score and fades.
    if (banner && bannerSize_ > 0)
        if (auto* text = banner->GetComponent<Text>()) {
            const float land = std::clamp(clock_ / 0.35f, 0.0f, 1.0f);
            text->fontSize = bannerSize_ * (1 + 0.35f * (1 - land) * (1 - land));
        }
    if (burst) {
        const float b = burstTime > 0 ? std::clamp(clock_ / burstTime, 0.0f, 1.0f) : 1.0f;
        if (auto* rect = burst->gameObject().GetComponent<UiRect>()) {
            const float grow = 0.6f + 1.0f * b;
            rect->Place(rect->anchorMin, burstCentre_, {burstSize_.x * grow, burstSize_.y * grow});
        }
        burst->color.a = 1 - b;
    }
}

void NewBestMoment::Update() {
    // A run started from the menu: the best as the menu left it (a data reset may have cleared it).
    const bool playing = ball && ball->isGamePlaying;
    if (playing && !wasPlaying_) previousBest = prefreads::HighScore(prefs());
    wasPlaying_ = playing;
    const bool showing = deathScreen && deathScreen->activeInHierarchy();
    if (showing && !shown_) {
        shown_ = true;
        Begin();
    } else if (!showing && shown_) {
        shown_ = false;
        beaten = false;
        Show(banner, false);
    } else if (showing && beaten) {
        Animate(time().deltaTime);
    }
}

void RegisterNewBestMoment(Registry& r) {
    r.Class<NewBestMoment>("NewBestMoment")
        .Field("previousBest", &NewBestMoment::previousBest)
        .Field("beaten", &NewBestMoment::beaten);
}

}  // namespace rw
