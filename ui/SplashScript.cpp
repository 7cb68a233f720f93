#include "ui/SplashScript.h"

#include <algorithm>
#include <cmath>

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Time.h"
#include "platform/ui/Widgets.h"
#include "ui/SceneNumbers.h"

namespace rw {

void SplashScript::Awake() {
    engine().display().vSyncCount = 0;
    engine().display().targetFrameRate = 60;
}

void SplashScript::Update() {
    counter += time().deltaTime;

    // The fade runs from the first second to counterTime; with no time left after that second
    // there is nothing to fade over, so the image stays opaque until the load.
    float opacity = 1;
    if (counterTime > 1) {
        opacity = std::clamp((counterTime - counter) / (counterTime - 1), 0.0f, 1.0f);
    } else if (!reportedBadTime_) {
        log::Error("splash counterTime ", counterTime,
                   " leaves no time to fade after the first second; the image stays opaque");
        reportedBadTime_ = true;
    }
    if (textImage) textImage->color = {1, 1, 1, opacity};

    if (!loading_ && (counter >= counterTime || std::isnan(counterTime))) {
        loading_ = true;
        if (loadingText) loadingText->SetActive(true);
        engine().LoadScene(scene_numbers::kGame);
    }
}

void RegisterSplashScript(Registry& r) {
    r.Class<SplashScript>("SplashScript")
        .Field("counter", &SplashScript::counter)
        .Field("counterTime", &SplashScript::counterTime)
        .Computed("textImageAlpha",
                  [](const SplashScript& s) { return s.textImage ? s.textImage->color.a : 0.0f; })
        .Computed("loadingText", [](const SplashScript& s) { return IsShown(s.loadingText); });
}

}  // namespace rw
