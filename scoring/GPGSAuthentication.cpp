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

void GPGSAuthentication::Start() {
    GameServicesClient* client = engine().gameServices();
    if (!client) {
        log::Error("game services: this launch has no client; nobody signs in");
        ProcessAuthentication(false);
        return;
    }
    // The client is set up once for the launch, whichever scene load comes first; it is the
    // engine's own, so engines side by side (verifiers on threads) share nothing here.
    if (!client->activated()) {
        GameServicesConfig config;
        config.debugLogging = true;
        client->Initialize(config);
        client->Activate();
    }
    // The answer may come after this scene is gone (a reload before the next frame); the next
    // scene asks for its own.
    ObjectRef self(&gameObject());
    client->Authenticate([self](bool success) {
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
            const GameServicesClient* client = a.engine().gameServices();
            return client != nullptr && client->activated();
        });
}

}  // namespace rw
