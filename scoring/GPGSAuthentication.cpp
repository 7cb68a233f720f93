#include "scoring/GPGSAuthentication.h"

#include "platform/Engine.h"
#include "platform/GameObject.h"
#include "platform/Log.h"
#include "platform/Registry.h"
#include "platform/Scene.h"
#include "platform/services/GameServices.h"
#include "platform/store/KeyValueStore.h"
#include "scoring/GPGSLeaderboards.h"
#include "scoring/Score.h"
#include "ui/PrefKeys.h"
#include "ui/PrefReads.h"

namespace rw {

thread_local GameServicesClient* GPGSAuthentication::platform = nullptr;

void GPGSAuthentication::Start() {
    GameServicesClient* client = engine().gameServices();
    if (!client) {
        log::Error("game services: this launch has no client; nobody signs in");
        platform = nullptr;
        ProcessAuthentication(false);
        return;
    }
    // Set up once per client: another engine's client in between (or a new one that happens to
    // sit where an old one was freed) says for itself whether it has been.
    if (!client->activated()) {
        GameServicesConfig config;
        config.debugLogging = true;
        client->Initialize(config);
        client->Activate();
    }
    platform = client;
    // The answer may come after this scene is gone (a reload before the next frame); the next
    // scene asks for its own.
    ObjectRef self(&gameObject());
    platform->Authenticate([self](bool success) {
        GameObject* object = self.get();
        if (!object) return;
        if (auto* auth = object->GetComponent<GPGSAuthentication>())
            auth->ProcessAuthentication(success);
    });
}

void GPGSAuthentication::ProcessAuthentication(bool success) {
    Score* score = scene().FindObjectOfType<Score>(true);
    if (!success) {
        log::Info("login başarısız");
        if (score) score->GetAuthectication(false);
        return;
    }
    log::Info("Log in başarılı");
    if (score) score->GetAuthectication(true);
    const std::int32_t best = prefreads::HighScore(prefs());
    if (auto* leaderboards = scene().FindObjectOfType<GPGSLeaderboards>(true)) {
        leaderboards->UpdateLeaderboardScore(best);
    } else {
        log::Error("game services: no GPGSLeaderboards in the scene; the best score ", best,
                   " is not submitted");
    }
}

void RegisterGPGSAuthentication(Registry& r) {
    r.Class<GPGSAuthentication>("GPGSAuthentication")
        .Computed("clientSetUp", [](const GPGSAuthentication& a) {
            return GPGSAuthentication::platform != nullptr &&
                   GPGSAuthentication::platform == a.engine().gameServices();
        });
}

}  // namespace rw
