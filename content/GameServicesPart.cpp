/*
 * Adds the leaderboard and sign-in components to the scene, builds the leaderboard screen and
 * connects its button.
 */
#include "content/LeaderboardLayout.h"
#include "content/SceneParts.h"
#include "content/Screens.h"
#include "platform/Engine.h"
#include "platform/services/GameServices.h"
#include "scoring/GPGSAuthentication.h"
#include "scoring/GPGSLeaderboards.h"

namespace rw {

void BuildGameServicesPart(Scene& scene, const ScreenObjects&) {
    GameObject& services = scene.CreateObject("GameServices");
    services.AddComponent<GPGSLeaderboards>();
    services.AddComponent<GPGSAuthentication>();
    BuildLeaderboardScreen(scene);
    // Comes after the screens are built; a scene without this button, or without a Button on it,
    // is left alone.
    if (GameObject* object = scene.Find("LeaderboardButton", true)) {
        if (auto* button = object->GetComponent<Button>()) {
            // Bound by text, so renaming the class or method means changing this too.
            button->onClick = "GPGSLeaderboards.OpenLeaderboard";
            // Without a client there is no leaderboard to open, and the button says so.
            button->interactable = scene.engine().gameServices() != nullptr;
        }
    }
}

}  // namespace rw
